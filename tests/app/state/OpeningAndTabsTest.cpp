// Opening archives into tabs, switching and closing them, with real archives.
#include <QDir>

#include "StateTestSupport.hpp"
#include "index/ArchiveDirectoryIndex.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;

// Fixture over StateTest's model_ and folder_, adding one archive builder that several tests
// share.
class OpeningAndTabsTest : public StateTest {
protected:
    // The root of this archive holds two folders, docs and src, and one file, zz-top.txt, with
    // docs/guide one level deeper, so it exercises folder-first ordering, nested sidebar nodes and
    // a text preview at once.
    std::filesystem::path nested() {
        return makeArchive(folder_.path() / "nested.zip", {{"docs/readme.txt", "hello"},
                                                           {"docs/guide/intro.md", "# intro"},
                                                           {"src/main.cpp", "int main() {}"},
                                                           {"zz-top.txt", "top"}});
    }
};

TEST_F(OpeningAndTabsTest, OpeningInstallsATabSelectsTheFirstFileAndPreviewsIt) {
    const std::filesystem::path archive = nested();
    // Opening sets the busy title and detail before it returns, so they are checked before any
    // waiting; an empty busyProgress means no progress value is shown while headers are read.
    QSignalSpy busy(model_.get(), &ArchiveViewModel::isBusyChanged);
    model_->openArchive(QString::fromStdString(archive.string()));
    EXPECT_TRUE(model_->isBusy());
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Reading archive headers…"));
    EXPECT_EQ(model_->busyDetail(), QStringLiteral("nested.zip"));
    EXPECT_FALSE(model_->busyProgress().has_value());
    // Both conditions are awaited because the tab, the selection and the preview are all read from
    // the installed listing below.
    ASSERT_TRUE(waitFor([&] { return model_->listing().has_value() && !model_->isBusy(); }));

    ASSERT_EQ(model_->tabs().size(), 1U);
    EXPECT_EQ(model_->tabs()[0].title, QStringLiteral("nested.zip"));
    EXPECT_EQ(model_->activeTabID(), model_->tabs()[0].id);
    // Only the top level of the current folder is displayed, so docs/guide/intro.md and the files
    // under src do not appear.
    EXPECT_EQ(displayedIDs(), (std::vector<std::string>{"docs", "src", "zz-top.txt"}));
    // Folders come first, so the first file is the top-level text file.
    const auto selected = model_->primarySelectedEntry();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->id(), "zz-top.txt");
    // The preview arrives later than the listing; when the wait times out, the preview error is
    // printed so a failed preview can be told apart from a slow one.
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }))
        << model_->previewErrorText().value_or(QStringLiteral("(no error)")).toStdString();
    EXPECT_EQ(*model_->previewText(), QStringLiteral("top"));
    // Three bytes is the length of the selected file's content, "top".
    EXPECT_EQ(model_->selectedTotalBytes(), 3);
    // Once an archive is open, the extract destination is the archive's own folder; a fresh model
    // uses ~/Downloads instead, as the last test checks.
    EXPECT_EQ(model_->extractDestination(), QString::fromStdString(folder_.path().string()));
    EXPECT_EQ(model_->recentArchiveURLs(), QStringList{QString::fromStdString(archive.string())});
    EXPECT_FALSE(model_->isBusy());
}

// When every entry lies under one top folder, the archive opens inside that folder, while the root
// stays expanded too.
TEST_F(OpeningAndTabsTest, ASingleTopFolderOpensInsideIt) {
    const auto archive = makeArchive(folder_.path() / "project.zip",
                                     {{"project/a.txt", "a"}, {"project/lib/b.txt", "b"}});
    openAndWait(archive);
    EXPECT_EQ(model_->currentFolderPath(), QStringLiteral("project"));
    EXPECT_TRUE(model_->expandedFolders().contains(QStringLiteral("project")));
    EXPECT_TRUE(model_->expandedFolders().contains(QString()));
    // The size check guards the three indexed reads; the sidebar lists folders parent first: root
    // (empty id), then project, then project/lib.
    ASSERT_GE(model_->sidebarFolders().size(), 3U);
    EXPECT_EQ(model_->sidebarFolders()[0].id, "");
    EXPECT_EQ(model_->sidebarFolders()[1].id, "project");
    EXPECT_EQ(model_->sidebarFolders()[2].id, "project/lib");
}

TEST_F(OpeningAndTabsTest, ReopeningAnOpenArchiveSwitchesWithoutReadingIt) {
    const auto first = nested();
    const auto second = makeArchive(folder_.path() / "other.zip", {{"x.txt", "x"}});
    openAndWait(first);
    openAndWait(second);
    ASSERT_EQ(model_->tabs().size(), 2U);
    const QUuid firstID = model_->tabs()[0].id;
    QSignalSpy busy(model_.get(), &ArchiveViewModel::isBusyChanged);
    // The path names the same file through "sub/..", so the match must not depend on how the path
    // is spelled; no busy signal shows that nothing was read again.
    model_->openArchive(
        QString::fromStdString((folder_.path() / "sub" / ".." / "nested.zip").string()));
    EXPECT_EQ(model_->activeTabID(), firstID);
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(model_->tabs().size(), 2U);
}

TEST_F(OpeningAndTabsTest, ReloadingReadsTheArchiveAgainWithoutAPassword) {
    const auto archive =
        makeArchive(folder_.path() / "changing.zip", {{"a.txt", "a"}, {"docs/one.txt", "1"}});
    openAndWait(archive);
    const QUuid tab = *model_->activeTabID();
    // Yields the recursive file count of the docs sidebar node, or -1 when no such node exists.
    const auto docsFileCount = [&]() -> std::int64_t {
        for (const auto& node : model_->sidebarFolders()) {
            if (node.id == "docs") return node.recursiveFileCount;
        }
        return -1;
    };
    EXPECT_EQ(docsFileCount(), 1);
    // Changed behind the window's back.
    makeArchive(archive, {{"b.txt", "b"}, {"docs/one.txt", "1"}, {"docs/two.txt", "2"}});
    model_->reloadArchive();
    EXPECT_TRUE(model_->isBusy());
    // b.txt exists only in the new contents, so this waits for the second reading rather than
    // passing on the first listing.
    ASSERT_TRUE(waitFor(
        [&] { return !model_->isBusy() && model_->listing()->tree()->entry("b.txt") != nullptr; }));
    EXPECT_EQ(model_->activeTabID(), tab);
    EXPECT_EQ(model_->tabs().size(), 1U);
    // The sidebar shows the new reading, not the nodes of the old one.
    EXPECT_EQ(docsFileCount(), 2);
}

TEST_F(OpeningAndTabsTest, AMissingFileIsANoticeWithoutBusyState) {
    // A missing file is detected before any work starts: no busy change is signalled and the error
    // notice is already set when openArchive returns.
    QSignalSpy busy(model_.get(), &ArchiveViewModel::isBusyChanged);
    model_->openArchive(QString::fromStdString((folder_.path() / "gone.zip").string()));
    EXPECT_EQ(busy.count(), 0);
    ASSERT_TRUE(model_->toastMessage());
    EXPECT_EQ(*model_->toastMessage(), QStringLiteral("Archive file not found."));
    EXPECT_TRUE(model_->toastIsError());
}

// An archive of which only part could be read opens with what could be read, and says it is
// damaged; a whole one does not.
TEST_F(OpeningAndTabsTest, AnArchiveReadOnlyInPartOpensMarkedDamaged) {
    std::map<std::string, std::string> files;
    // Four files of 3000 bytes each, filled with 'b' through 'e', so no file's data can contain
    // the local header signature searched for below.
    for (int i = 1; i <= 4; ++i) files["f" + std::to_string(i) + ".bin"] = std::string(3000, static_cast<char>('a' + i));
    const std::filesystem::path whole = makeArchive(folder_.path() / "whole.zip", files, {"-mx=0"});
    openAndWait(whole);
    EXPECT_FALSE(model_->isShownArchiveDamaged());
    EXPECT_TRUE(model_->shownArchiveDamageReport().isEmpty());

    // Cut where the third file's local header begins.
    const std::string bytes = readWholeFile(whole);
    const std::string header("PK\x03\x04", 4);
    // Each find starts four bytes past the previous match: the first find gives the first header,
    // the second the next, the third the third header. Keeping bytes [0, third) leaves two whole
    // entries and no central directory.
    const std::size_t third = bytes.find(header, bytes.find(header, bytes.find(header) + 4) + 4);
    writeFile(folder_.path() / "cut.zip", bytes.substr(0, third));
    openAndWait(folder_.path() / "cut.zip");
    EXPECT_TRUE(model_->isShownArchiveDamaged());
    EXPECT_TRUE(model_->shownArchiveDamageReport().contains(QStringLiteral("cut.zip")));
    // The two entries before the cut are what could be read, so the listing counts exactly two
    // files.
    EXPECT_EQ(model_->listing()->info().fileCount, 2);
}

TEST_F(OpeningAndTabsTest, AFileThatIsNoArchiveEndsInAnErrorNoticeAndNoTab) {
    writeFile(folder_.path() / "fake.zip", "this is not a zip file at all");
    model_->openArchive(QString::fromStdString((folder_.path() / "fake.zip").string()));
    // Reading fails later rather than at once, so the wait needs both the end of the busy state
    // and the notice.
    ASSERT_TRUE(waitFor([&] { return !model_->isBusy() && model_->toastMessage(); }));
    EXPECT_TRUE(model_->toastIsError());
    EXPECT_TRUE(model_->tabs().empty());
}

TEST_F(OpeningAndTabsTest, SwitchingRestoresEveryBrowsingValueOfTheTabLeft) {
    const auto first = nested();
    // The second archive is encrypted with the password secret, so the session password can be
    // shown to be held per tab.
    const auto second = makeArchive(folder_.path() / "other.zip",
                                    {{"photos/a.png", "png"}, {"notes.txt", "n"}}, {"-psecret"});
    openAndWait(first);
    model_->navigateToFolder(QStringLiteral("docs"));
    model_->updateFilterKind(ArchiveFilterKind::codeText);
    model_->changeSort(ArchiveSortField::size, false);
    model_->updateSearchQuery(QStringLiteral("read"));
    // The search filter runs asynchronously; the selection is set only after it has finished,
    // against the filtered list.
    ASSERT_TRUE(waitFor([&] { return !model_->isFilteringAsync(); }));
    model_->setSelectionIDs({"docs/readme.txt"});
    model_->toggleFolderExpanded(QStringLiteral("src"));
    const QUuid firstID = *model_->activeTabID();
    const QSet<QString> expanded = model_->expandedFolders();

    openAndWait(second, std::string("secret"));
    // A newly opened tab starts at the root with an empty search, whatever the previous tab was
    // showing.
    EXPECT_EQ(model_->currentFolderPath(), QString());
    EXPECT_EQ(model_->searchQuery(), QString());
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("secret"));
    EXPECT_EQ(model_->extractDestination(), QString::fromStdString(folder_.path().string()));
    const QUuid secondID = *model_->activeTabID();

    model_->switchToTab(firstID);
    EXPECT_EQ(model_->currentFolderPath(), QStringLiteral("docs"));
    EXPECT_EQ(model_->filterKind(), ArchiveFilterKind::codeText);
    EXPECT_EQ(model_->sortField(), ArchiveSortField::size);
    EXPECT_FALSE(model_->sortAscending());
    EXPECT_EQ(model_->searchQuery(), QStringLiteral("read"));
    EXPECT_EQ(model_->expandedFolders(), expanded);
    // The first archive was opened without a password, so restoring its tab also clears the one
    // held for the second.
    EXPECT_FALSE(model_->sessionPassword().has_value());
    ASSERT_TRUE(model_->primarySelectedEntry());
    EXPECT_EQ(model_->primarySelectedEntry()->id(), "docs/readme.txt");
    // Five bytes is the length of "hello", the content of docs/readme.txt.
    EXPECT_EQ(model_->selectedTotalBytes(), 5);
    // Inside docs, the code-text filter together with the search "read" leaves only readme.txt.
    EXPECT_EQ(displayedIDs(), std::vector<std::string>{"docs/readme.txt"});
    // The single selected entry is previewed again.
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    EXPECT_EQ(*model_->previewText(), QStringLiteral("hello"));

    model_->switchToTab(secondID);
    EXPECT_EQ(model_->sessionPassword(), std::optional<std::string>("secret"));
    // Switching to the active tab saves nothing and changes nothing.
    QSignalSpy listing(model_.get(), &ArchiveViewModel::listingChanged);
    model_->switchToTab(secondID);
    EXPECT_EQ(listing.count(), 0);
}

TEST_F(OpeningAndTabsTest, ClosingTabsActivatesTheFollowingOneAndEmptiesTheWorkspaceLast) {
    std::vector<std::filesystem::path> archives;
    for (const char* name : {"a.zip", "b.zip", "c.zip"}) {
        archives.push_back(makeArchive(folder_.path() / name, {{"f.txt", name}}));
        // Each opening makes its new tab active, so c is active once the loop ends.
        openAndWait(archives.back());
    }
    ASSERT_EQ(model_->tabs().size(), 3U);
    const QUuid a = model_->tabs()[0].id;
    const QUuid b = model_->tabs()[1].id;
    const QUuid c = model_->tabs()[2].id;
    // Each tab's cache folder is made by its first preview.
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    // The cache folder path is read from c's tab entry so that its removal can be checked after c
    // closes.
    const QString cCache = model_->tabs()[2].cacheDir;
    EXPECT_TRUE(QDir(cCache).exists());

    model_->switchToTab(b);
    // Closing the active tab activates the tab that followed it, here c.
    model_->closeTab(b);  // the middle, active one
    EXPECT_EQ(model_->activeTabID(), c);
    EXPECT_EQ(model_->tabs().size(), 2U);

    model_->closeTab(a);  // not active: nothing else changes
    EXPECT_EQ(model_->activeTabID(), c);
    EXPECT_TRUE(QDir(cCache).exists());

    // The sort is set just before the last tab closes to show which values survive an empty
    // workspace: the sort field and direction are kept, while search, filter, selection, listing
    // and sidebar are reset.
    model_->changeSort(ArchiveSortField::kind, false);
    model_->updateSearchQuery(QStringLiteral("f"));
    model_->closeTab(c);  // the only one
    EXPECT_TRUE(model_->tabs().empty());
    EXPECT_FALSE(model_->activeTabID());
    EXPECT_FALSE(model_->listing());
    EXPECT_TRUE(model_->searchQuery().isEmpty());
    EXPECT_EQ(model_->filterKind(), ArchiveFilterKind::all);
    EXPECT_EQ(model_->selectedTotalBytes(), 0);
    EXPECT_TRUE(model_->displayedEntries().empty());
    EXPECT_TRUE(model_->sidebarFolders().empty());
    EXPECT_EQ(model_->expandedFolders(), QSet<QString>{QString()});
    EXPECT_EQ(model_->sortField(), ArchiveSortField::kind);
    EXPECT_FALSE(model_->sortAscending());
    // Closing a tab removes its cache folder; c's folder survived the closing of a and b and goes
    // only with c.
    EXPECT_FALSE(QDir(cCache).exists());
    // Unknown ids change nothing.
    model_->closeTab(QUuid::createUuid());
    model_->switchToTab(QUuid::createUuid());
    EXPECT_TRUE(model_->tabs().empty());
}

TEST_F(OpeningAndTabsTest, ClosingTheActiveLastTabActivatesTheNewLastTab) {
    const auto a = makeArchive(folder_.path() / "a.zip", {{"f.txt", "a"}});
    const auto b = makeArchive(folder_.path() / "b.zip", {{"f.txt", "b"}});
    openAndWait(a);
    openAndWait(b);
    const QUuid first = model_->tabs()[0].id;
    // The closed tab was active and last, with none after it, so the tab before it, a, becomes
    // active.
    model_->closeTab(model_->tabs()[1].id);
    EXPECT_EQ(model_->activeTabID(), first);
    EXPECT_EQ(model_->listing()->info().url, a);
}

TEST_F(OpeningAndTabsTest, TwoOpeningsAtOnceKeepTheBusyDisplayUntilBothEndAndCancelStopsBoth) {
    const auto a = makeArchive(folder_.path() / "a.zip", {{"f.txt", "a"}});
    const auto b = makeArchive(folder_.path() / "b.zip", {{"g.txt", "b"}});
    // Dropping two files starts two openings at the same time.
    model_->handleDroppedURLs({QUrl::fromLocalFile(QString::fromStdString(a.string())),
                               QUrl::fromLocalFile(QString::fromStdString(b.string()))});
    // The busy display goes away only when the second listing is back: at that moment the
    // first one is installed and the second is about to be.
    std::vector<std::size_t> tabsWhenIdle;
    // Records the tab count each time the busy state turns off; the expected vector of a single 1
    // means it turned off exactly once, while only the first tab was installed.
    QObject::connect(model_.get(), &ArchiveViewModel::isBusyChanged, [&] {
        if (!model_->isBusy()) tabsWhenIdle.push_back(model_->tabs().size());
    });
    ASSERT_TRUE(waitFor([&] { return model_->tabs().size() == 2 && !model_->isBusy(); }));
    EXPECT_EQ(tabsWhenIdle, std::vector<std::size_t>{1});

    // Cancel reaches every opening, not only the last one started.
    const auto c = makeArchive(folder_.path() / "c.zip", {{"h.txt", "c"}});
    const auto d = makeArchive(folder_.path() / "d.zip", {{"i.txt", "d"}});
    model_->openArchive(QString::fromStdString(c.string()));
    model_->openArchive(QString::fromStdString(d.string()));
    // Both c and d are still being read; cancelling must stop both.
    model_->cancelActiveOperation();
    ASSERT_TRUE(waitFor([&] { return !model_->isBusy(); }));
    // Every listing has ended and whatever it handed back has been delivered.
    drainBackgroundWork();
    // Neither cancelled opening added a tab, and cancellation left no error notice.
    EXPECT_EQ(model_->tabs().size(), 2U);
    EXPECT_FALSE(model_->toastMessage() && model_->toastIsError());
}

TEST_F(OpeningAndTabsTest, RecentsKeepTenMostRecentFirstAndHideVanishedFiles) {
    std::vector<std::filesystem::path> archives;
    for (int i = 0; i < 12; ++i) {
        archives.push_back(
            makeArchive(folder_.path() / ("r" + std::to_string(i) + ".zip"), {{"f.txt", "x"}}));
        // Twelve are remembered, two more than the list keeps, so the oldest two drop out and r11
        // is first.
        model_->rememberRecent(QString::fromStdString(archives.back().string()));
    }
    ASSERT_EQ(model_->recentArchiveURLs().size(), ArchiveViewModel::kMaxRecentArchives);
    EXPECT_EQ(model_->recentArchiveURLs().front(), QString::fromStdString(archives[11].string()));
    // Remembering an entry already in the list moves it to the front rather than adding a second
    // copy.
    model_->rememberRecent(QString::fromStdString(archives[5].string()));
    EXPECT_EQ(model_->recentArchiveURLs().front(), QString::fromStdString(archives[5].string()));
    EXPECT_EQ(model_->recentArchiveURLs().count(QString::fromStdString(archives[5].string())), 1);

    const std::filesystem::path moved = folder_.path() / "moved.zip";
    std::filesystem::rename(archives[11], moved);
    // A file that no longer exists is left out when recents are loaded; it shows again once the
    // file is back, so it was left out, not forgotten.
    model_->loadRecents();
    EXPECT_FALSE(
        model_->recentArchiveURLs().contains(QString::fromStdString(archives[11].string())));
    std::filesystem::rename(moved, archives[11]);
    model_->loadRecents();
    EXPECT_TRUE(
        model_->recentArchiveURLs().contains(QString::fromStdString(archives[11].string())));
}

TEST_F(OpeningAndTabsTest, CleanupRemovesTheWholeCacheRoot) {
    openAndWait(nested());
    // The preview file lives under the session cache root, which must exist before cleanup is
    // checked.
    ASSERT_TRUE(waitFor([&] { return model_->previewLocalFileURL().has_value(); }));
    const QString root = model_->sessionCacheRoot();
    ASSERT_TRUE(QDir(root).exists());
    EXPECT_TRUE(model_->previewLocalFileURL()->startsWith(root));
    const QFileInfo info(root);
    // The cache root must not be readable by group or others, nor writable by others.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    model_->cleanupPreviewCache();
    EXPECT_FALSE(QDir(root).exists());
}

TEST_F(OpeningAndTabsTest, ALinkPlantedAtTheCacheRootsNameIsNeverUsed) {
    const std::filesystem::path elsewhere = folder_.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::filesystem::path root = model_->sessionCacheRoot().toStdString();
    std::filesystem::remove_all(root);
    // Replaces the cache root with a directory symlink to another folder before anything is
    // opened.
    std::filesystem::create_directory_symlink(elsewhere, root);
    openAndWait(nested());
    // The preview fails rather than following the link, and nothing lands in the linked folder.
    ASSERT_TRUE(waitFor([&] { return model_->previewErrorText().has_value(); }));
    EXPECT_FALSE(model_->previewText());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // Removes only the symlink itself; the folder it pointed to is left as is.
    std::filesystem::remove(root);
}

TEST_F(OpeningAndTabsTest, ANewObjectStartsEmptyWithTheRootExpanded) {
    EXPECT_EQ(model_->expandedFolders(), QSet<QString>{QString()});
    EXPECT_TRUE(model_->tabs().empty());
    EXPECT_FALSE(model_->listing());
    // Without an open archive, extraction goes to the Downloads folder in the home directory.
    EXPECT_EQ(model_->extractDestination(), QDir::home().filePath(QStringLiteral("Downloads")));
    EXPECT_TRUE(model_->sessionCacheRoot().contains(QStringLiteral("KelvanePreview-")));
    EXPECT_EQ(model_->createOptions().format, ArchiveCreateFormat::zip);
}

}  // namespace
}  // namespace kelvane::testing
