// Archives built to write outside the folder they are extracted into: names with "../",
// absolute names, and links leading out followed by entries through them, through both
// tools. Nothing may ever change outside the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::entryWithID;
using testing::listed;
using testing::runTool;
using testing::withExtractEngine;
using Contents = std::map<std::string, std::string>;

// Each test gets a fresh world folder holding outside/victim.txt and an empty dest, plus a
// separate archives folder; it snapshots the world minus dest before extracting and compares the
// snapshot afterwards, so any write through "..", an absolute name or a link shows up as a
// difference.
class HostileArchiveTest : public ::testing::Test {
protected:
    // The victim is written before any snapshot is taken, so it belongs to the expected state;
    // dest must exist because extraction writes into it.
    void SetUp() override {
        world_.write("outside/victim.txt", "victim");
        fs::create_directories(dest());
    }

    // Both folders sit under world_, so a write that escapes dest into outside() changes
    // worldOutsideTheDestination().
    fs::path dest() const { return world_.path() / "dest"; }
    fs::path outside() const { return world_.path() / "outside"; }

    // Everything in the world but the destination.
    Contents worldOutsideTheDestination() const {
        Contents contents = contentsBelow(world_.path());
        // Drops every key beginning with "dest", which removes the destination folder and
        // everything under it from the comparison.
        std::erase_if(contents, [](const auto& item) { return item.first.starts_with("dest"); });
        return contents;
    }

    // dots.<ext>: "../dotdot.txt", "a/../../dotdot2.txt", an absolute name inside
    // `outside()` and "ok.txt". The absolute file exists only while the archive is made.
    std::vector<ArchiveListing> dotsArchives() {
        // bsdtar runs inside stage/inner, so "../dotdot.txt" reads stage/dotdot.txt and
        // "a/../../dotdot2.txt" goes through inner/a to stage/dotdot2.txt; the stored names keep
        // those climbing forms.
        const testing::TemporaryFolder stage;
        stage.write("dotdot.txt", "dd");
        stage.write("dotdot2.txt", "dd2");
        stage.write("inner/ok.txt", "ok");
        // inner/a must exist for bsdtar to resolve "a/../../dotdot2.txt" from inner.
        fs::create_directories(stage.path() / "inner/a");
        const fs::path absolute = world_.write("outside/abs.txt", "absolute");
        const std::vector<std::string> names{"../dotdot.txt", "a/../../dotdot2.txt",
                                             absolute.string(), "ok.txt"};
        std::vector<ArchiveListing> listings;
        // The format order is tar, zip, tar.gz, which withBothTools relies on; -P keeps ".." and
        // the leading "/" in stored names, and -a picks the compression from the suffix.
        for (const std::string format : {"tar", "zip", "tar.gz"}) {
            const fs::path archive = archives_.path() / ("dots." + format);
            std::vector<std::string> arguments{"-P", "-caf", archive.string()};
            arguments.insert(arguments.end(), names.begin(), names.end());
            runTool(stage.path() / "inner", "bsdtar", arguments);
            listings.push_back(testing::listedByUnarchiverWhenTarGz(archive));
        }
        // Removing abs.txt before the caller's snapshot means an extraction that honoured the
        // absolute name would recreate it under outside() and break the comparison.
        fs::remove(absolute);
        return withBothTools(listings);
    }

    // links.<ext>: "link" leading to `outside()`, then "link/through.txt", and, when asked,
    // `fillers` files in between.
    std::vector<ArchiveListing> linkArchives(int fillers = 0) {
        // Two folders are needed because "link" is a symlink in the first and a real folder
        // holding through.txt in the second; appending the second with -rf gives a tar where the
        // link comes before the entry that goes through it.
        const testing::TemporaryFolder first;
        const testing::TemporaryFolder second;
        // The link's target is the absolute path of outside(), so following it leaves the world's
        // dest entirely.
        fs::create_directory_symlink(outside(), first.path() / "link");
        std::vector<std::string> firstNames{"link"};
        for (int i = 0; i < fillers; ++i) {
            // With fillers = 350 the names run from fill/f1000 to fill/f1349 and sit between
            // "link" and "link/through.txt" in the archive.
            firstNames.push_back("fill/f" + std::to_string(1000 + i));
            first.write(firstNames.back(), "f");
        }
        second.write("link/through.txt", "through");
        const fs::path tar = archives_.path() / "links.tar";
        std::vector<std::string> arguments{"-cf", tar.string()};
        arguments.insert(arguments.end(), firstNames.begin(), firstNames.end());
        runTool(first.path(), "bsdtar", arguments);
        // -rf appends only to an uncompressed tar, which is why links.tar is built first and the
        // other formats are copied from it.
        runTool(second.path(), "bsdtar", {"-rf", tar.string(), "link/through.txt"});
        std::vector<ArchiveListing> listings{listed(tar)};
        for (const std::string format : {"zip", "tar.gz"}) {
            const fs::path archive = archives_.path() / ("links." + format);
            // The "@" prefix makes bsdtar copy the entries of links.tar in order, the link entry
            // included, into the new format.
            runTool(archives_.path(), "bsdtar", {"-caf", archive.string(), "@" + tar.string()});
            listings.push_back(testing::listedByUnarchiverWhenTarGz(archive));
        }
        return withBothTools(listings);
    }

    // The listings as they are (7-Zip for .tar and .zip, the unarchiver for .tar.gz), and
    // the ZIP once more through the unarchiver.
    static std::vector<ArchiveListing> withBothTools(std::vector<ArchiveListing> listings) {
        // Listings must be ordered tar, zip, tar.gz; the ZIP listed again through the unarchiver
        // becomes index 3, giving four listings.
        EXPECT_EQ(listings[0].info().extractEngine, ArchiveEngineKind::sevenZip);
        EXPECT_EQ(listings[2].info().extractEngine, ArchiveEngineKind::unarchiver);
        listings.push_back(withExtractEngine(listings[1], ArchiveEngineKind::unarchiver));
        return listings;
    }

    static std::string describe(const ArchiveListing& listing) {
        // Produces labels such as "links.zip via " followed by the engine's raw value, so a
        // failure names the archive and the tool.
        return listing.info().url.filename().string() + " via " +
               std::string(listing.info().extractEngine.rawValue());
    }

    // Extracts and tolerates the tools' own refusals: only what lands where matters here.
    void extractIgnoringFailures(const ArchiveListing& listing,
                                 const std::vector<ArchiveEntry>& selection,
                                 ExtractOverwriteMode mode = ExtractOverwriteMode::overwrite) {
        // Only ArchiveEngineError is swallowed; any other exception still fails the test. An empty
        // selection extracts the whole archive.
        try {
            (void)ArchiveExtractor::extract(
                listing, selection, ExtractArchiveOptions(dest(), false, mode), nullptr, {});
        } catch (const ArchiveEngineError&) {
        }
    }

    void clearDestination() {
        // Removing dest clears links left by an earlier run, and recreating it gives the next
        // extraction a target.
        fs::remove_all(dest());
        fs::create_directories(dest());
    }

    testing::TemporaryFolder world_;
    // Archives live outside world_, so creating them never alters the snapshot.
    testing::TemporaryFolder archives_;
};

TEST_F(HostileArchiveTest, ClimbingNamesAreLeftOutAndAbsoluteNamesLandInside) {
    // The snapshot follows dotsArchives, after abs.txt has been removed again.
    const std::vector<ArchiveListing> listings = dotsArchives();
    const Contents before = worldOutsideTheDestination();
    for (const ArchiveListing& listing : listings) {
        clearDestination();
        const ArchiveEngineError error = engineErrorOf([&] {
            (void)ArchiveExtractor::extract(listing, {}, ExtractArchiveOptions(dest(), false),
                                            nullptr, {});
        });
        EXPECT_EQ(worldOutsideTheDestination(), before) << describe(listing);
        // The run fails, naming what it left out and why.
        EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << describe(listing);
        EXPECT_NE(error.payload().find("lead outside the destination"), std::string::npos)
            << error.payload();
        // "(2: " matches the two climbing names, ../dotdot.txt and a/../../dotdot2.txt, being left
        // out.
        EXPECT_NE(error.payload().find("(2: "), std::string::npos) << error.payload();
        EXPECT_NE(error.payload().find("../dotdot.txt"), std::string::npos) << error.payload();
        // Everything else is extracted; the names that climb are nowhere.
        const Contents written = contentsBelow(dest());
        EXPECT_EQ(written.at("ok.txt"), "ok") << describe(listing);
        // Matches by content rather than path, because the test does not fix where the absolute
        // name lands inside dest; exact equality keeps "dd" from matching "dd2".
        const auto holds = [&written](const std::string& payload) {
            return std::any_of(written.begin(), written.end(),
                               [&](const auto& item) { return item.second == payload; });
        };
        EXPECT_TRUE(holds("absolute")) << describe(listing);
        EXPECT_FALSE(holds("dd")) << describe(listing);
        EXPECT_FALSE(holds("dd2")) << describe(listing);
    }
}

TEST_F(HostileArchiveTest, ALinkLeadingOutIsNeverWrittenThrough) {
    const std::vector<ArchiveListing> listings = linkArchives();
    const Contents before = worldOutsideTheDestination();
    for (const ArchiveListing& listing : listings) {
        // In one run, the tools themselves refuse.
        clearDestination();
        extractIgnoringFailures(listing, {});
        EXPECT_EQ(worldOutsideTheDestination(), before) << describe(listing);

        // Across runs: the link from the first run is in place when the second one starts.
        clearDestination();
        // Skips any directory entry with id "link", so only the symlink entry is chosen; the
        // dereference requires that entry to exist.
        const ArchiveEntry link = *std::find_if(
            listing.entries().begin(), listing.entries().end(),
            [](const ArchiveEntry& entry) { return entry.id() == "link" && !entry.isDirectory(); });
        extractIgnoringFailures(listing, {link});
        // A fatal check, because the loop below only means something if the link is already in
        // dest.
        ASSERT_TRUE(fs::is_symlink(dest() / "link")) << describe(listing);
        // dest is not cleared inside these loops, so the link stays in place for every mode and
        // for both a single-entry and a whole-archive selection.
        for (const ExtractOverwriteMode mode : ExtractOverwriteMode::allCases()) {
            for (const bool wholeArchive : {false, true}) {
                const std::vector<ArchiveEntry> selection =
                    wholeArchive
                        ? std::vector<ArchiveEntry>{}
                        : std::vector<ArchiveEntry>{entryWithID(listing, "link/through.txt")};
                const ArchiveEngineError error = engineErrorOf([&] {
                    (void)ArchiveExtractor::extract(listing, selection,
                                                    ExtractArchiveOptions(dest(), false, mode),
                                                    nullptr, {});
                });
                EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed)
                    << describe(listing) << " " << mode.rawValue();
                EXPECT_NE(error.payload().find("link/through.txt"), std::string::npos)
                    << error.payload();
                EXPECT_EQ(worldOutsideTheDestination(), before)
                    << describe(listing) << " " << mode.rawValue() << " whole " << wholeArchive;
            }
        }
    }
}

TEST_F(HostileArchiveTest, ALaterBatchDoesNotWriteThroughALinkAnEarlierBatchMade) {
    // The link goes in the first batch of 350 selectors, the entry through it in the second.
    const ArchiveListing listing = linkArchives(350)[2];
    ASSERT_EQ(listing.info().extractEngine, ArchiveEngineKind::unarchiver);
    std::vector<ArchiveEntry> selection;
    for (const ArchiveEntry& entry : listing.entries()) {
        if (!entry.isDirectory() && entry.id() != "link/through.txt") selection.push_back(entry);
    }
    // The link plus the 350 fillers.
    ASSERT_EQ(selection.size(), 351U);
    // Appending through.txt last makes it selector 352, past the first batch of 350.
    selection.push_back(entryWithID(listing, "link/through.txt"));
    const Contents before = worldOutsideTheDestination();
    // Records each unar run and is handed to the extractor as its search folders.
    const testing::LoggingToolFolder tools({"unar"});

    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveExtractor::extract(listing, selection, ExtractArchiveOptions(dest()), nullptr,
                                        {}, tools.searchFolders());
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed) << error.payload();
    // Exactly one logged run: the batch holding through.txt ends in the error above without unar
    // starting again.
    EXPECT_EQ(tools.runs().size(), 1U);
    EXPECT_TRUE(fs::is_symlink(dest() / "link"));
    EXPECT_EQ(worldOutsideTheDestination(), before);
}

TEST_F(HostileArchiveTest, LinksAlreadyInTheDestinationAreReplacedNotWrittenThrough) {
    // One file named "leak" is archived in each of the three formats, then also through the
    // unarchiver for the ZIP.
    const testing::TemporaryFolder stage;
    stage.write("leak", "from the archive");
    std::vector<ArchiveListing> listings;
    for (const std::string format : {"tar", "zip", "tar.gz"}) {
        const fs::path archive = archives_.path() / ("leak." + format);
        runTool(stage.path(), "bsdtar", {"-caf", archive.string(), "leak"});
        listings.push_back(testing::listedByUnarchiverWhenTarGz(archive));
    }
    listings = withBothTools(listings);
    const Contents before = worldOutsideTheDestination();
    for (const ArchiveListing& listing : listings) {
        for (const ExtractOverwriteMode mode : ExtractOverwriteMode::allCases()) {
            // An existing target tests writing into a file outside dest; a missing one tests
            // creating a new file there.
            for (const fs::path& target : {outside() / "victim.txt", outside() / "new.txt"}) {
                clearDestination();
                // No try here, so every mode must extract without any exception.
                fs::create_symlink(target, dest() / "leak");
                (void)ArchiveExtractor::extract(
                    listing, {}, ExtractArchiveOptions(dest(), false, mode), nullptr, {});
                const std::string label = describe(listing) + " " + std::string(mode.rawValue()) +
                                          " " + target.filename().string();
                EXPECT_EQ(worldOutsideTheDestination(), before) << label;
                // Overwrite mode replaces the planted link with a regular file holding the
                // archive's bytes; every other mode leaves the link as it was.
                if (mode == ExtractOverwriteMode::overwrite) {
                    EXPECT_FALSE(fs::is_symlink(dest() / "leak")) << label;
                    EXPECT_EQ(testing::readFile(dest() / "leak"), "from the archive") << label;
                } else {
                    EXPECT_TRUE(fs::is_symlink(dest() / "leak")) << label;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
