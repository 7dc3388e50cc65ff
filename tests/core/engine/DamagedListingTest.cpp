// A listing that only the second tool could read, after the first refused the archive as
// damaged, holds only part of the archive: it is marked damaged, its test fails, and
// extracting the whole of it is no success, even where the tool passes the part it saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveTester.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::runTool;
using Contents = std::map<std::string, std::string>;

class DamagedListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            originals_[name] = testing::incompressibleBytes(3000, static_cast<std::uint64_t>(i));
            source_.write(name, originals_[name]);
        }
    }

    // A ZIP of four files cut where the third one's local header begins: the two files
    // before it are whole, the rest of the archive is gone.
    fs::path zipCutAfterTwoFiles() {
        const fs::path whole = archives_.path() / "whole.zip";
        runTool(source_.path(), "zip", {"-q", "-0", whole.string(), "f1.bin", "f2.bin", "f3.bin",
                                        "f4.bin"});
        const std::string bytes = testing::readFile(whole);
        const std::string header("PK\x03\x04", 4);
        const std::size_t third = bytes.find(header, bytes.find(header, bytes.find(header) + 4) + 4);
        EXPECT_NE(third, std::string::npos);
        return archives_.write("cut.zip", bytes.substr(0, third));
    }

    // A xar whose header fields are zeroed.
    fs::path xarWithZeroedHeader() {
        const fs::path whole = archives_.path() / "whole.xar";
        runTool(source_.path(), "bsdtar",
                {"--format", "xar", "-cf", whole.string(), "f1.bin", "f2.bin", "f3.bin"});
        std::string bytes = testing::readFile(whole);
        for (std::size_t i = 4; i < 28; ++i) bytes[i] = '\0';
        return archives_.write("zeroed.xar", bytes);
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder archives_;
    testing::TemporaryFolder out_;
    std::map<std::string, std::string> originals_;
};

TEST_F(DamagedListingTest, APartListedByTheFallbackIsDamagedAndFailsItsTest) {
    for (const fs::path& archive : {zipCutAfterTwoFiles(), xarWithZeroedHeader()}) {
        const std::string label = archive.filename().string();
        const ArchiveListing listing = testing::listed(archive);
        EXPECT_TRUE(listing.info().isDamaged) << label;
        EXPECT_NE(listing.info().damageReport.find(label), std::string::npos)
            << listing.info().damageReport;
        const ArchiveTestResult result =
            ArchiveTester::testArchive(listing, std::nullopt, nullptr, {});
        EXPECT_FALSE(result.passed) << label << ": " << result.summary;
        EXPECT_NE(result.summary.find(label), std::string::npos) << result.summary;
    }
}

TEST_F(DamagedListingTest, ExtractingTheWholeOfAPartIsNoSuccessButKeepsWhatIsWhole) {
    const ArchiveListing listing = testing::listed(zipCutAfterTwoFiles());
    ASSERT_TRUE(listing.info().isDamaged);
    ASSERT_EQ(listing.info().fileCount, 2);
    const fs::path whole = out_.path() / "whole";
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(whole, false), nullptr,
                                        {});
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
    EXPECT_NE(error.payload().find("damaged"), std::string::npos) << error.payload();
    EXPECT_NE(error.payload().find("cut.zip"), std::string::npos) << error.payload();
    EXPECT_EQ(contentsBelow(whole),
              (Contents{{"f1.bin", originals_["f1.bin"]}, {"f2.bin", originals_["f2.bin"]}}));

    // A file picked from what could be read is extracted as asked.
    const fs::path picked = out_.path() / "picked";
    (void)ArchiveExtractor::extract(listing, {testing::entryWithID(listing, "f2.bin")},
                                    ExtractArchiveOptions(picked, false), nullptr, {});
    EXPECT_EQ(contentsBelow(picked), (Contents{{"f2.bin", originals_["f2.bin"]}}));
}

TEST_F(DamagedListingTest, AnArchiveReadWholeIsNotDamaged) {
    const fs::path archive = archives_.path() / "fine.zip";
    runTool(source_.path(), "zip", {"-q", archive.string(), "f1.bin", "f2.bin"});
    const ArchiveListing listing = testing::listed(archive);
    EXPECT_FALSE(listing.info().isDamaged);
    EXPECT_TRUE(listing.info().damageReport.empty());
    EXPECT_TRUE(ArchiveTester::testArchive(listing, std::nullopt, nullptr, {}).passed);
}

}  // namespace
}  // namespace kelvane
