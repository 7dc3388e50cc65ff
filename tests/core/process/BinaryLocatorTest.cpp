// Tool lookup order over temporary folders standing in for the real search folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "process/BinaryLocator.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Builds five empty folders in a temporary root and uses them, in this order, as the search list,
// so tests control which tool each folder holds.
class BinaryLocatorTest : public ::testing::Test {
protected:
    BinaryLocatorTest() {
        // The list order is the search order: "resources/bin" is searched first and "usr" last.
        for (const char* name : {"resources/bin", "program", "homebrew", "usr-local", "usr"}) {
            fs::create_directories(root_.path() / name);
            folders_.folders.push_back(root_.path() / name);
        }
    }

    // Writes a small shell script into the given folder with its executable flag set and returns
    // its full path.
    fs::path install(const std::string& folder, const std::string& name) const {
        return root_.write(fs::path(folder) / name, "#!/bin/sh\n", true);
    }

    testing::TemporaryFolder root_;
    BinaryLocator::SearchFolders folders_;
};

// Only the alternative names exist (7z, tar), each in a single folder, so those are returned.
TEST_F(BinaryLocatorTest, FindsTheAlternativeNameWhenTheFirstIsMissing) {
    const fs::path sevenZ = install("usr-local", "7z");
    const fs::path tar = install("usr", "tar");
    EXPECT_EQ(BinaryLocator::sevenZipURL(folders_), sevenZ);
    EXPECT_EQ(BinaryLocator::bsdtarURL(folders_), tar);
}

// The preferred 7zz in the last folder beats 7z in the first: each name is tried through all
// folders before the next name, and likewise bsdtar beats an earlier tar.
TEST_F(BinaryLocatorTest, FirstNameWinsOverTheAlternativeInAnEarlierFolder) {
    install("resources/bin", "7z");
    const fs::path sevenZz = install("usr", "7zz");
    install("program", "tar");
    const fs::path bsdtar = install("usr-local", "bsdtar");
    EXPECT_EQ(BinaryLocator::sevenZipURL(folders_), sevenZz);
    EXPECT_EQ(BinaryLocator::bsdtarURL(folders_), bsdtar);
}

TEST_F(BinaryLocatorTest, ReadingTakesOnlyLibarchivesTarUnderTheNameTar) {
    // GNU tar knows none of bsdtar's switches; only a "tar" that is bsdtar stands in for it.
    fs::create_symlink("/usr/bin/tar", root_.path() / "usr" / "tar");
    EXPECT_EQ(BinaryLocator::libarchiveTarURL(folders_), std::nullopt);
    // Writing a compressed tar is what any tar does.
    EXPECT_EQ(BinaryLocator::bsdtarURL(folders_), root_.path() / "usr" / "tar");

    // A tar linked to /usr/bin/bsdtar is accepted for reading.
    fs::create_symlink("/usr/bin/bsdtar", root_.path() / "program" / "tar");
    EXPECT_EQ(BinaryLocator::libarchiveTarURL(folders_), root_.path() / "program" / "tar");
    // bsdtar in a later folder still wins over that tar, since the name bsdtar is tried first.
    const fs::path bsdtar = install("usr-local", "bsdtar");
    EXPECT_EQ(BinaryLocator::libarchiveTarURL(folders_), bsdtar);
}

TEST_F(BinaryLocatorTest, EarlierFolderWins) {
    // Folders are filled from last to first, so each new install lies in an earlier folder than
    // all before it and must take over.
    for (const char* folder : {"usr", "usr-local", "homebrew", "program", "resources/bin"}) {
        const fs::path lsar = install(folder, "lsar");
        EXPECT_EQ(BinaryLocator::lsarURL(folders_), lsar) << folder;
    }
}

TEST_F(BinaryLocatorTest, SkipsWhatIsNotAnExecutableFile) {
    root_.write("resources/bin/unar", "#!/bin/sh\n", false);
    fs::create_directories(root_.path() / "program" / "unar");
    // A directory with every permission bit still is not a file, so an execute bit alone is not
    // enough.
    fs::permissions(root_.path() / "program" / "unar", fs::perms::all);
    // A dangling link points at nothing, so it is skipped as well.
    fs::create_symlink(root_.path() / "nowhere", root_.path() / "homebrew" / "unar");
    EXPECT_EQ(BinaryLocator::unarURL(folders_), std::nullopt);

    const fs::path unar = install("usr", "unar");
    EXPECT_EQ(BinaryLocator::unarURL(folders_), unar);
}

TEST_F(BinaryLocatorTest, FollowsLinksToExecutables) {
    const fs::path target = install("usr", "7zz-real");
    fs::create_symlink(target, root_.path() / "usr-local" / "7zz");
    // The link's own path is returned, not the target it resolves to.
    EXPECT_EQ(BinaryLocator::sevenZipURL(folders_), root_.path() / "usr-local" / "7zz");
}

// locate reads the folders anew on every call: a tool that appears or vanishes changes the next
// answer.
TEST_F(BinaryLocatorTest, NothingIsCached) {
    EXPECT_EQ(BinaryLocator::locate("lsar", folders_), std::nullopt);
    const fs::path lsar = install("homebrew", "lsar");
    EXPECT_EQ(BinaryLocator::locate("lsar", folders_), lsar);
    fs::remove(lsar);
    EXPECT_EQ(BinaryLocator::locate("lsar", folders_), std::nullopt);
}

TEST_F(BinaryLocatorTest, RefusesNamesThatAreNotASingleComponent) {
    install("usr", "tool");
    // "../usr/tool" seen from "usr-local" would reach the installed tool, so only refusing
    // multi-part names keeps it unfound.
    for (const char* name : {"", ".", "..", "usr/tool", "../usr/tool"}) {
        EXPECT_EQ(BinaryLocator::locate(name, folders_), std::nullopt) << name;
    }
}

TEST(BinaryLocatorStandardFoldersTest, SystemFoldersInOrderThenTheAbsoluteFoldersOfPath) {
    testing::ScopedEnvironment environment;
    // Of these entries, /usr/bin and /usr/local/bin/ (trailing slash) repeat system folders,
    // relative/bin, the empty entry and "." are relative, leaving /opt/tools/bin and /opt/more.
    environment.set("PATH", "/usr/bin:relative/bin::.:/opt/tools/bin:/usr/local/bin/:/opt/more");
    const auto folders = BinaryLocator::SearchFolders::standard().folders;
    // Six expected: the program folder, three system folders and two PATH folders; checked first
    // so the indexing below stays in range.
    ASSERT_EQ(folders.size(), 6u);
    // The running test's own folder comes first (no resources folder here).
    EXPECT_EQ(folders[0], fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(folders[1], "/opt/homebrew/bin");
    EXPECT_EQ(folders[2], "/usr/local/bin");
    EXPECT_EQ(folders[3], "/usr/bin");
    // Relative entries and the folders already named are left out.
    EXPECT_EQ(folders[4], "/opt/tools/bin");
    EXPECT_EQ(folders[5], "/opt/more");
}

TEST(BinaryLocatorStandardFoldersTest, FindsAToolThatLivesOnlyInAFolderOfPath) {
    const testing::TemporaryFolder elsewhere;
    const fs::path tool = elsewhere.write("kelvane-path-probe", "#!/bin/sh\n", true);
    testing::ScopedEnvironment environment;
    environment.set("PATH", "/usr/bin");
    // locate without folders reads PATH when called, so the probe is found only after its folder
    // is added.
    EXPECT_EQ(BinaryLocator::locate("kelvane-path-probe"), std::nullopt);
    environment.set("PATH", "/usr/bin:" + elsewhere.path().string());
    EXPECT_EQ(BinaryLocator::locate("kelvane-path-probe"), tool);
}

// Depends on the host having all four archivers installed in the standard folders.
TEST(BinaryLocatorStandardFoldersTest, FindsTheInstalledArchivers) {
    for (const auto& found : {BinaryLocator::sevenZipURL(), BinaryLocator::lsarURL(),
                              BinaryLocator::unarURL(), BinaryLocator::bsdtarURL()}) {
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(BinaryLocator::isExecutableFile(*found)) << *found;
    }
    // Where both exist, 7zz is the name found.
    EXPECT_EQ(BinaryLocator::sevenZipURL()->filename(), "7zz");
}

}  // namespace
}  // namespace kelvane
