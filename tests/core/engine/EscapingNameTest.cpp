// Entries named with backslashes that climb out ("..\..\x.txt"), through every tool and
// every place Kelvane extracts to: the unarchiver splits such names at "\" and writes two
// folders up, the others write a file of that odd name. Whatever tool runs, nothing may
// appear outside the folder extracted into, and the run says what it left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveConverter.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/CacheExtractor.hpp"
#include "support/ScopedEnvironment.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::entryWithID;
using testing::runTool;
using Contents = std::map<std::string, std::string>;

constexpr std::string_view kEscaping = "..\\..\\x.txt";

class EscapingNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Where the unarchiver would put the entry from a folder two levels down.
        world_.write("x.txt", "victim");
        stage_.write(std::string(kEscaping), "escaped");
        stage_.write("ok.txt", "ok");
        // Info-ZIP stores the name as it is and every size in the local headers, which the
        // unarchiver reads when the central directory is gone.
        runTool(stage_.path(), "zip", {"-q", zip().string(), "ok.txt", std::string(kEscaping)});
        runTool(stage_.path(), "bsdtar",
                {"-czf", tarGz().string(), "ok.txt", std::string(kEscaping)});
        // The same ZIP without its central directory: 7-Zip refuses it, the unarchiver
        // lists what its local headers hold and extracts it.
        const std::string bytes = testing::readFile(zip());
        const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
        ASSERT_NE(central, std::string::npos);
        archives_.write("cut.zip", bytes.substr(0, central));
    }

    fs::path zip() const { return archives_.path() / "names.zip"; }
    fs::path tarGz() const { return archives_.path() / "names.tar.gz"; }
    fs::path cutZip() const { return archives_.path() / "cut.zip"; }
    fs::path dest() const { return world_.path() / "a" / "b"; }

    // Every way an archive with such a name reaches a tool.
    std::vector<std::pair<std::string, ArchiveListing>> routes() const {
        const ArchiveListing sevenZip = testing::listed(zip());
        const ArchiveListing cut = testing::listed(cutZip());
        EXPECT_EQ(cut.info().extractEngine, ArchiveEngineKind::unarchiver);
        const ArchiveListing tarStream = testing::listed(tarGz());
        EXPECT_EQ(tarStream.info().extractEngine, ArchiveEngineKind::tarStream);
        return {
            {"zip through 7-Zip", sevenZip},
            {"zip through the unarchiver",
             testing::withExtractEngine(sevenZip, ArchiveEngineKind::unarchiver)},
            {"zip without its central directory", cut},
            {"tar.gz through bsdtar", tarStream},
            {"tar.gz through the unarchiver", testing::listedByUnarchiverWhenTarGz(tarGz())},
        };
    }

    // Everything in the world but what lies below `inside`.
    Contents worldBut(const fs::path& inside) const {
        Contents contents = contentsBelow(world_.path());
        const std::string prefix = inside.lexically_relative(world_.path()).string();
        std::erase_if(contents, [&](const auto& item) { return item.first.starts_with(prefix); });
        return contents;
    }

    static void expectNamed(const ArchiveEngineError& error, const std::string& label) {
        EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << label;
        EXPECT_NE(error.payload().find(std::string(kEscaping)), std::string::npos)
            << label << ": " << error.payload();
        EXPECT_NE(error.payload().find("lead outside the destination"), std::string::npos)
            << label << ": " << error.payload();
    }

    testing::TemporaryFolder world_;
    testing::TemporaryFolder stage_;
    testing::TemporaryFolder archives_;
};

TEST_F(EscapingNameTest, NoToolWritesOutsideTheDestination) {
    for (const auto& [label, listing] : routes()) {
        const ArchiveEntry escaping = entryWithID(listing, "../../x.txt");
        const ArchiveEntry ok = entryWithID(listing, "ok.txt");
        for (const ExtractOverwriteMode mode : ExtractOverwriteMode::allCases()) {
            for (const bool wholeArchive : {true, false}) {
                fs::remove_all(world_.path() / "a");
                fs::create_directories(dest());
                const Contents before = worldBut(dest());
                const std::vector<ArchiveEntry> selection =
                    wholeArchive ? std::vector<ArchiveEntry>{}
                                 : std::vector<ArchiveEntry>{escaping, ok};
                const std::string run = label + " " + std::string(mode.rawValue()) +
                                        (wholeArchive ? " whole" : " selection");
                const ArchiveEngineError error = engineErrorOf([&] {
                    (void)ArchiveExtractor::extract(listing, selection,
                                                    ExtractArchiveOptions(dest(), false, mode),
                                                    nullptr, {});
                });
                expectNamed(error, run);
                EXPECT_EQ(worldBut(dest()), before) << run;
                EXPECT_EQ(contentsBelow(dest()), (Contents{{"ok.txt", "ok"}})) << run;
            }
        }
    }
}

TEST_F(EscapingNameTest, PreviewsRefuseTheEntry) {
    const fs::path cacheRoot = world_.path() / "cache" / "root";
    fs::create_directories(cacheRoot);
    for (const auto& [label, listing] : routes()) {
        const Contents before = worldBut(cacheRoot);
        const ArchiveEngineError error = engineErrorOf([&] {
            (void)CacheExtractor::extractSingleFileToCache(
                listing, entryWithID(listing, "../../x.txt"), std::nullopt, cacheRoot, nullptr);
        });
        expectNamed(error, label);
        EXPECT_EQ(worldBut(cacheRoot), before) << label;
        EXPECT_TRUE(fs::is_empty(cacheRoot)) << label;
    }
}

TEST_F(EscapingNameTest, ConversionRefusesTheArchive) {
    // The work folder lies two levels below the world, so a climb lands in it.
    const fs::path temporary = world_.path() / "t" / "u";
    fs::create_directories(temporary);
    testing::ScopedEnvironment environment;
    environment.set("TMPDIR", temporary.string());
    for (const auto& [label, listing] : routes()) {
        const fs::path converted = world_.path() / "out" / "converted.7z";
        fs::create_directories(converted.parent_path());
        const Contents before = worldBut(temporary);
        CreateArchiveOptions options;
        options.format = ArchiveCreateFormat::sevenZ;
        const ArchiveEngineError error = engineErrorOf([&] {
            (void)ArchiveConverter::convertArchive(listing, converted, options, std::nullopt,
                                                   nullptr, {});
        });
        expectNamed(error, label);
        EXPECT_EQ(worldBut(temporary), before) << label;
        EXPECT_TRUE(fs::is_empty(temporary)) << label;
        EXPECT_FALSE(fs::exists(converted)) << label;
    }
}

}  // namespace
}  // namespace kelvane
