// Comparing two archives other tools made, and an archive with a folder: added, removed,
// changed in size, changed in content at the same size, and a file that became a folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "OperationTestSupport.hpp"
#include "engine/ArchiveComparison.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "platform/Crc32.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::runSystemTool;
using Kind = ArchiveDifference::Kind;

// Reduces a difference to path and kind, so whole result lists compare with the defaulted == and
// gtest can print both sides.
struct Seen {
    std::string path;
    Kind kind;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Keeps the order of result.differences, so comparing against kExpected also checks the order the
// comparison reports in.
std::vector<Seen> seen(const ArchiveComparisonResult& result) {
    std::vector<Seen> all;
    for (const ArchiveDifference& difference : result.differences) {
        all.push_back({difference.path, difference.kind});
    }
    return all;
}

class ArchiveComparisonTest : public ::testing::Test {
protected:
    // The two trees differ once in each way: gone.txt only in the first, docs/new.md only in the
    // second, grows.txt in size (6 vs 16 bytes), and edited.txt in content at 5 bytes each.
    // "turns" is a folder in the first and a file in the second.
    void SetUp() override {
        first_.write("same.txt", "same\n");
        first_.write("gone.txt", "gone\n");
        first_.write("grows.txt", "short\n");
        first_.write("edited.txt", "AAAA\n");
        first_.write("turns/into-file.txt", "x\n");
        first_.write("docs/keep.md", "keep\n");
        second_.write("same.txt", "same\n");
        second_.write("grows.txt", "much longer now\n");
        second_.write("edited.txt", "BBBB\n");
        second_.write("turns", "now a file\n");
        second_.write("docs/keep.md", "keep\n");
        second_.write("docs/new.md", "new\n");
    }

    // Runs 7zz from inside the folder with each top-level name as a relative argument, so entry
    // names carry no folder prefix. The extension of name picks the format. A failed pack is only
    // an EXPECT, so the path is returned either way.
    fs::path pack(const testing::TemporaryFolder& folder, const std::string& name) const {
        const fs::path path = out_.path() / name;
        std::vector<std::string> arguments{"a", path.string()};
        for (const auto& item : fs::directory_iterator(folder.path())) {
            arguments.push_back(item.path().filename().string());
        }
        EXPECT_EQ(runSystemTool("7zz", arguments, folder.path()).exitCode, 0);
        return path;
    }

    testing::TemporaryFolder first_;
    testing::TemporaryFolder second_;
    testing::TemporaryFolder out_;
};

// The folder that became a file is reported as changedKind at "turns", and its old child
// separately as removed.
const std::vector<Seen> kExpected{{"docs/new.md", Kind::added},
                                  {"edited.txt", Kind::changedContent},
                                  {"gone.txt", Kind::removed},
                                  {"grows.txt", Kind::changedSize},
                                  {"turns", Kind::changedKind},
                                  {"turns/into-file.txt", Kind::removed}};

// ZIP and 7z both store CRCs, so edited.txt is caught as changedContent and nothing is left
// unverified.
TEST_F(ArchiveComparisonTest, TwoArchivesOfDifferentFormats) {
    const ArchiveListing first = testing::listWithEngine(pack(first_, "first.zip"));
    const ArchiveListing second = testing::listWithEngine(pack(second_, "second.7z"));
    const ArchiveComparisonResult result = ArchiveComparison::compare(first, second);
    EXPECT_EQ(seen(result), kExpected);
    // same.txt, docs/keep.md and the folder docs.
    EXPECT_EQ(result.sameCount, 3);
    EXPECT_TRUE(result.sameSizeUnverified.empty());
    // An archive compared with its own listing has no differences.
    EXPECT_TRUE(ArchiveComparison::compare(first, first).isSame());
}

TEST_F(ArchiveComparisonTest, AnArchiveAndAFolder) {
    const ArchiveListing first = testing::listWithEngine(pack(first_, "first.zip"));
    // The folder side must yield exactly the differences the archive-to-archive comparison gives.
    const ArchiveComparisonResult result = ArchiveComparison::compare(first, second_.path(), nullptr);
    EXPECT_EQ(seen(result), kExpected);
    EXPECT_TRUE(ArchiveComparison::compare(first, first_.path(), nullptr).isSame());
}

// A tar stores no CRC: equal sizes cannot tell the content apart, and say so.
TEST_F(ArchiveComparisonTest, SizesAloneAreReportedAsNotCompared) {
    // Both tar entries are 5 bytes on each side ("same\n", "AAAA\n" vs "BBBB\n"), so both land in
    // sameSizeUnverified, even though only edited.txt really differs.
    const fs::path tar = out_.path() / "first.tar";
    ASSERT_EQ(runSystemTool("tar", {"-cf", tar.string(), "edited.txt", "same.txt"}, first_.path()).exitCode, 0);
    const ArchiveComparisonResult result =
        ArchiveComparison::compare(testing::listWithEngine(tar), second_.path(), nullptr);
    EXPECT_EQ(result.sameSizeUnverified, (std::vector<std::string>{"edited.txt", "same.txt"}));
}

TEST_F(ArchiveComparisonTest, ACancelledFolderComparisonStops) {
    const ArchiveListing first = testing::listWithEngine(pack(first_, "first.zip"));
    // The token is cancelled before the call, so compare must raise the cancelled error rather
    // than return any result.
    const auto token = std::make_shared<ProcessCancellationToken>();
    token->cancel();
    const auto error = testing::engineErrorOf([&] { (void)ArchiveComparison::compare(first, second_.path(), token); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), ArchiveEngineError::Case::cancelled);
}

TEST(Crc32Test, KnownValues) {
    // "123456789" is the usual CRC-32 check input; chained updates over pieces must match one
    // update over the whole, and an empty update from 0 stays 0.
    EXPECT_EQ(Crc32::text(Crc32::update(0, "123456789")), "CBF43926");
    EXPECT_EQ(Crc32::update(Crc32::update(0, "1234"), "56789"), Crc32::update(0, "123456789"));
    EXPECT_EQ(Crc32::text(Crc32::update(0, "")), "00000000");
}

}  // namespace
}  // namespace kelvane
