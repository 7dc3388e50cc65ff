// What a failure says: one or two readable lines naming the archive and what went wrong,
// the tool's own words after them, never a screenful of its output, progress redraws or
// only "<tool> failed (exit N)". And a missing tool is named, never stood in for by
// another program under its name.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ListingDispatch.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::engineErrorOf;
using testing::runTool;

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool holdsControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
}

class ToolFailureMessageTest : public ::testing::Test {
protected:
    testing::TemporaryFolder source_;
    testing::TemporaryFolder archives_;
    testing::TemporaryFolder out_;
};

TEST_F(ToolFailureMessageTest, AToolKilledWhileItRunsGivesAVerdict) {
    source_.write("big.bin", testing::incompressibleBytes(24 * 1024 * 1024));
    const fs::path archive = archives_.path() / "big.7z";
    runTool(source_.path(), "7zz", {"a", "-bso0", "-mx=1", archive.string(), "big.bin"});
    const ArchiveListing listing = testing::listed(archive);

    std::atomic<bool> killed{false};
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(
            listing, {}, ExtractArchiveOptions(out_.path(), false), nullptr,
            [&](const ProgressReport&) {
                if (killed) return;
                for (const pid_t tool : testing::childProcessesNamed(::getpid(), "7zz")) {
                    ::kill(tool, SIGKILL);
                    killed = true;
                }
            });
    });
    ASSERT_TRUE(killed);
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_NE(error.payload().find("big.7z"), std::string::npos) << error.payload();
    EXPECT_FALSE(holdsControlCharacters(error.payload())) << error.payload();
    EXPECT_LE(lineCount(error.payload()), 2U) << error.payload();
    EXPECT_FALSE(fs::exists(out_.path() / "big.bin"));
}

// The destination taken away while files are written into it: 7-Zip complains once per
// file; the message says it once.
TEST_F(ToolFailureMessageTest, ADestinationTakenAwayGivesAShortMessage) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("file" + std::to_string(10000 + i) + ".txt");
        source_.write(names.back(), std::string(300, 'x'));
    }
    const fs::path archive = archives_.path() / "many.7z";
    std::vector<std::string> arguments{"a", "-bso0", "-mx=0", archive.string()};
    arguments.insert(arguments.end(), names.begin(), names.end());
    runTool(source_.path(), "7zz", arguments);
    const ArchiveListing listing = testing::listed(archive);

    const fs::path destination = out_.path() / "dest";
    std::atomic<bool> takenAway{false};
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(destination, false),
                                        nullptr, [&](const ProgressReport&) {
                                            if (takenAway.exchange(true)) return;
                                            fs::rename(destination, out_.path() / "gone");
                                            std::ofstream(destination) << "in the way";
                                        });
    });
    ASSERT_TRUE(takenAway);
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_NE(error.payload().find("many.7z"), std::string::npos) << error.payload();
    EXPECT_LE(lineCount(error.payload()), 2U) << error.payload();
    EXPECT_LT(error.payload().size(), 600U) << error.payload();
}

// A RAR the unarchiver cannot extract says why in the user's terms, with the tool's words.
TEST_F(ToolFailureMessageTest, AFailedRarSaysMoreThanTheExitCode) {
    std::string bytes = testing::readFile(fs::path(KELVANE_FIXTURES_DIR) /
                                          "corpus/rar5/test_read_format_rar5_stored.rar");
    // The stored file's data.
    const std::size_t data = bytes.find("hello libarchive");
    ASSERT_NE(data, std::string::npos);
    bytes[data + 3] = static_cast<char>(bytes[data + 3] ^ 0x20);
    const fs::path archive = archives_.write("flipped.rar", bytes);
    const ArchiveListing listing = testing::listed(archive);
    ASSERT_EQ(listing.info().extractEngine, ArchiveEngineKind::unarchiver);

    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(out_.path(), false),
                                        nullptr, {});
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_NE(error.payload().find("flipped.rar"), std::string::npos) << error.payload();
    EXPECT_NE(error.payload().find("damaged"), std::string::npos) << error.payload();
    EXPECT_EQ(error.payload().find("unar failed (exit"), std::string::npos) << error.payload();
    EXPECT_LE(lineCount(error.payload()), 2U) << error.payload();
}

// GNU tar under the name "tar" knows none of bsdtar's switches: without bsdtar, a tarball
// is not extracted by it, and the missing tool is named.
TEST_F(ToolFailureMessageTest, WithoutBsdtarATarballNamesItAsMissing) {
    source_.write("a.txt", "a");
    const fs::path archive = archives_.path() / "a.tar.gz";
    runTool(source_.path(), "bsdtar", {"-czf", archive.string(), "a.txt"});
    testing::TemporaryFolder tools;
    fs::create_symlink("/usr/bin/7zz", tools.path() / "7zz");
    fs::create_symlink("/usr/bin/tar", tools.path() / "tar");
    const BinaryLocator::SearchFolders folders{{tools.path()}};
    ListingOptions options;
    options.searchFolders = folders;
    const ArchiveListing listing =
        ListingDispatch::listArchive(archive, std::nullopt, nullptr, {}, options);
    ASSERT_EQ(listing.info().extractEngine, ArchiveEngineKind::tarStream);

    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(out_.path(), false),
                                        nullptr, {}, folders);
    });
    EXPECT_EQ(error, ArchiveEngineError::binaryNotFound("bsdtar"));
    EXPECT_FALSE(fs::exists(out_.path() / "a.txt"));
}

}  // namespace
}  // namespace kelvane
