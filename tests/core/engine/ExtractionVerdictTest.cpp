// A failed extraction keeps every file the tool wrote correctly and removes every file it
// did not: decided file by file from what the tool said (its error lines name the entries
// that failed) and what it wrote, never from sizes alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::runTool;
using Contents = std::map<std::string, std::string>;

class ExtractionVerdictTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            originals_[name] = testing::incompressibleBytes(20000, static_cast<std::uint64_t>(i));
            source_.write(name, originals_[name]);
        }
    }

    fs::path destination(const std::string& name) const { return out_.path() / name; }

    // The archive with one byte of its second file's stored data flipped: the checksum of
    // that one file no longer matches.
    fs::path withDamagedSecondFile(const std::string& name) {
        const fs::path archive = archives_.path() / name;
        const std::vector<std::string> files{"f1.bin", "f2.bin", "f3.bin", "f4.bin"};
        std::vector<std::string> arguments;
        if (name.ends_with(".zip")) {
            arguments = {"-q", "-0", archive.string()};
            arguments.insert(arguments.end(), files.begin(), files.end());
            runTool(source_.path(), "zip", arguments);
        } else {
            arguments = {"a", "-t7z", "-mx=0", "-ms=off", archive.string()};
            arguments.insert(arguments.end(), files.begin(), files.end());
            runTool(source_.path(), "7zz", arguments);
        }
        std::string bytes = testing::readFile(archive);
        const std::size_t start = bytes.find(originals_["f2.bin"].substr(0, 64));
        EXPECT_NE(start, std::string::npos) << name;
        bytes[start + 10000] = static_cast<char>(bytes[start + 10000] ^ 0x5A);
        archives_.write(name, bytes);
        return archive;
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder archives_;
    testing::TemporaryFolder out_;
    std::map<std::string, std::string> originals_;
};

TEST_F(ExtractionVerdictTest, AFileTheToolFlaggedGoesAndEveryWholeFileStays) {
    Contents whole = originals_;
    whole.erase("f2.bin");
    for (const std::string name : {"crc.zip", "crc.7z"}) {
        const ArchiveListing listing = testing::listed(withDamagedSecondFile(name));
        for (const ArchiveEngineKind engine :
             {ArchiveEngineKind::sevenZip, ArchiveEngineKind::unarchiver}) {
            const std::string label = name + " via " + std::string(engine.rawValue());
            const fs::path into = destination(label);
            const ArchiveEngineError error = engineErrorOf([&] {
                (void)ArchiveExtractor::extract(testing::withExtractEngine(listing, engine), {},
                                                ExtractArchiveOptions(into, false), nullptr, {});
            });
            EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << label;
            // The damage is named, and so is the file that was taken back.
            EXPECT_NE(error.payload().find(name), std::string::npos) << error.payload();
            EXPECT_NE(error.payload().find("f2.bin"), std::string::npos) << error.payload();
            EXPECT_EQ(contentsBelow(into), whole) << label;
        }
    }
}

// A tool that stops writing (here at a file size limit, as on a full disk) leaves the file
// it was writing cut short; that one goes. A hard link it made before is as whole as its
// target, whatever size the listing gives the link, and a sparse file is whole at its
// full size: both stay.
TEST_F(ExtractionVerdictTest, AToolThatStopsLosesOnlyTheFileItWasWriting) {
    const testing::TemporaryFolder stage;
    stage.write("a.txt", "hello");
    fs::create_hard_link(stage.path() / "a.txt", stage.path() / "b.txt");
    {
        std::ofstream sparse(stage.path() / "sparse.bin", std::ios::binary);
        sparse << "start";
        sparse.seekp(4000000);
        sparse << "end";
    }
    fs::resize_file(stage.path() / "sparse.bin", 4 * 1024 * 1024);
    stage.write("z.bin", testing::incompressibleBytes(6 * 1024 * 1024, 11));
    const fs::path archive = archives_.path() / "links.tar";
    runTool(stage.path(), "tar",
            {"--sparse", "-cf", archive.string(), "a.txt", "b.txt", "sparse.bin", "z.bin"});

    // 7-Zip that may write no file larger than 4.5 MiB.
    testing::TemporaryFolder tools;
    tools.write("7zz",
                "#!/bin/sh\nulimit -f 9216\ntrap '' XFSZ\nexec /usr/bin/7zz \"$@\"\n", true);
    const BinaryLocator::SearchFolders limited{{tools.path()}};
    const ArchiveListing listing =
        testing::withExtractEngine(testing::listed(archive), ArchiveEngineKind::sevenZip);

    const fs::path into = destination("links");
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(into, false), nullptr,
                                        {}, limited);
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << error.payload();
    EXPECT_EQ(testing::readFile(into / "a.txt"), "hello");
    EXPECT_EQ(testing::readFile(into / "b.txt"), "hello");
    EXPECT_EQ(testing::readFile(into / "sparse.bin"), testing::readFile(stage.path() / "sparse.bin"));
    EXPECT_FALSE(fs::exists(into / "z.bin"));
    EXPECT_NE(error.payload().find("z.bin"), std::string::npos) << error.payload();
}

}  // namespace
}  // namespace kelvane
