// The panes of the window: the sidebar's card and tree, the toolbar and status bar for
// read-only archives, the tab strip, the welcome screen's recents and the notice capsule.
#include <gtest/gtest.h>

#include <QTest>

#include "RecordingDesktopServices.hpp"
#include "support/TemporaryFolder.hpp"
#include "WindowTestSupport.hpp"
#include "window/ArchiveSummaryCard.hpp"
#include "window/ArchiveTabStrip.hpp"
#include "window/EntryListPane.hpp"
#include "window/FolderTreeSidebar.hpp"
#include "window/FolderTreeView.hpp"
#include "window/MainWindow.hpp"
#include "window/NoticeCapsule.hpp"
#include "window/SearchField.hpp"
#include "window/PillButton.hpp"
#include "window/WelcomeView.hpp"
#include "window/WorkspaceStatusBar.hpp"
#include "window/WorkspaceToolbar.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::FolderTreeView;
using app::MainWindow;

// Each test gets a freshly built, shown main window over a view model whose desktop calls are
// recorded rather than carried out. Members are destroyed in reverse order, so the window goes
// before the view model and the desktop services it was built on.
class PanesTest : public ::testing::Test {
protected:
    // Showing the window at a fixed size gives its widgets real geometry, which visualRect,
    // chevron hit tests and childAt below rely on.
    void SetUp() override {
        windowTestApplication();
        window.resize(1240, 780);
        window.show();
    }

    // findChild searches all descendants by object name and returns nullptr when no widget of type
    // T has that name.
    template <class T = QWidget>
    T* find(const char* name) const {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    // First: every widget below needs the application.
    QApplication& application = windowTestApplication();
    // A per-test folder for any real files a test writes to disk.
    TemporaryFolder folder;
    // Records what the window asks of the desktop; the view model below is built on it.
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    // The window is built over the view model with no parent widget, so the view model must
    // outlive it, which the member order guarantees.
    MainWindow window{viewModel, nullptr};
};

// The values fit 4 + 12 × depth: depth 0 gives 4, depth 1 gives 16 and depth 6 gives 4 + 72 = 76;
// depth 9 is capped to the depth-6 value.
TEST(FolderTreeViewTest, IndentationStopsAtSixLevels) {
    EXPECT_EQ(FolderTreeView::indentation(0), 4);
    EXPECT_EQ(FolderTreeView::indentation(1), 16);
    EXPECT_EQ(FolderTreeView::indentation(6), 76);
    EXPECT_EQ(FolderTreeView::indentation(9), FolderTreeView::indentation(6));
}

// Builds a chain of nine nested folders with one file at the bottom, then opens the deepest folder
// so the tree must expand every ancestor.
TEST_F(PanesTest, DeepFoldersIndentLikeTheSixthLevelAndChevronsToggle) {
    std::vector<ArchiveEntry> entries;
    std::string path;
    for (int level = 1; level <= 9; ++level) {
        // The first pass gives "level1", the second "level1/level2", and so on down to level9.
        path += (path.empty() ? "" : "/") + std::string("level") + std::to_string(level);
        entries.push_back(folderEntry(path));
    }
    entries.push_back(fileEntry(path + "/leaf.txt", 10, 5));
    viewModel.showListing(syntheticListing("/nowhere/deep.zip", entries));
    // Navigating to the deepest folder expands the whole chain in the tree, which the row count
    // below depends on.
    viewModel.navigateToFolder(QString::fromStdString(path));
    FolderTreeView& tree = window.sidebar().tree();
    ASSERT_EQ(tree.model()->rowCount(), 10);  // root and nine levels, all open on the way
    // The left edge of a row's chevron comes from the row's rectangle and the node's depth, so it
    // shows where the drawn chevron actually sits.
    const auto chevronX = [&](int row) {
        return FolderTreeView::chevronRect(tree.visualRect(tree.model()->index(row, 0)),
                                           tree.nodeAt(row)->depth)
            .left();
    };
    // Row index equals depth here because the root is row 0 and each later row is one level
    // deeper.
    EXPECT_EQ(tree.nodeAt(9)->depth, 9);
    // Rows 9 and 6 share a chevron position, showing the cap, while rows 6 and 5 still differ,
    // showing levels up to the cap keep stepping.
    EXPECT_EQ(chevronX(9), chevronX(6));
    EXPECT_GT(chevronX(6), chevronX(5));

    // The chevron closes a branch, the name opens the folder.
    const QRect row1 = tree.visualRect(tree.model()->index(1, 0));
    // Clicking row 1's chevron collapses level1, leaving only the root and level1: two rows.
    const QRect chevron = FolderTreeView::chevronRect(row1, tree.nodeAt(1)->depth);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, chevron.center());
    EXPECT_EQ(tree.model()->rowCount(), 2);
    // A point 30 px in from the row's right end hits the name, not the indented chevron on the
    // left, so this opens level1 instead of toggling it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(row1.right() - 30, row1.center().y()));
    EXPECT_EQ(viewModel.currentFolderPath(), QStringLiteral("level1"));
}

// With 40 MB packed out of 100 MB, savedPercent is 1 − 40/100 = 60 %, and barWidth(200, 60) is 200
// × 0.4 = 80, the share that remains.
TEST(ArchiveSummaryCardTest, SavedShareAndBar) {
    ArchiveInfo info;
    info.totalUncompressedSize = 100'000'000;
    info.totalCompressedSize = 40'000'000;
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::savedPercent(info), 60.0);
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::barWidth(200, 60.0), 80.0);
    info.totalCompressedSize = 0;
    info.physicalSize = 50'000'000;  // no packed sizes: the file's size stands in
    // With no packed size, the physical size is used instead: 50 MB of 100 MB gives 50 %.
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::savedPercent(info), 50.0);
    info.physicalSize = 150'000'000;
    // A physical size larger than the unpacked size gives 0 rather than a negative share.
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::savedPercent(info), 0.0);
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::barWidth(200, 0.0), 200.0);
    // 200 × 0.001 would be 0.2 px, but the bar never drops below 6 px.
    EXPECT_DOUBLE_EQ(app::ArchiveSummaryCard::barWidth(200, 99.9), 6.0);
    const QColor purple = QColor::fromRgbF(0.56F, 0.22F, 0.88F);
    // "RAR5" and "rar" getting the same colour shows the match ignores case and the trailing
    // version digit.
    EXPECT_EQ(app::ArchiveSummaryCard::formatBadgeColor("RAR5"), purple);
    EXPECT_EQ(app::ArchiveSummaryCard::formatBadgeColor("rar"), purple);
    EXPECT_EQ(app::ArchiveSummaryCard::formatBadgeColor("7z"), QColor::fromRgbF(0.14F, 0.58F, 0.42F));
    EXPECT_EQ(app::ArchiveSummaryCard::formatBadgeColor("Zip"), QColor::fromRgbF(0.14F, 0.48F, 0.94F));
    EXPECT_EQ(app::ArchiveSummaryCard::formatBadgeColor("TAR.GZ"), QColor::fromRgbF(0.85F, 0.45F, 0.12F));
}

TEST(ArchiveSummaryCardTest, ADamagedArchiveSaysSoFirstWithTheToolsWords) {
    windowTestApplication();
    app::ArchiveSummaryCard card;
    card.resize(260, 120);
    ArchiveInfo info;
    info.formatName = "zip";
    info.hasEncryptedEntries = true;
    // Encryption alone gives one tag and no damage wording in the tooltip.
    card.setInfo(info);
    EXPECT_FALSE(card.toolTip().contains(QStringLiteral("Damaged")));
    ASSERT_EQ(card.layout().tags.size(), 1U);

    // Marking the same info damaged adds a second tag. The tooltip then leads with "Damaged" and
    // carries the tool's report text word for word.
    info.isDamaged = true;
    info.damageReport = "Unexpected end of archive";
    card.setInfo(info);
    EXPECT_TRUE(card.toolTip().startsWith(QStringLiteral("Damaged")));
    EXPECT_TRUE(card.toolTip().contains(QStringLiteral("Unexpected end of archive")));
    const auto parts = card.layout();
    ASSERT_EQ(parts.tags.size(), 2U);
    // The first tag is flagged in tagTitles, so the damage tag leads the card.
    EXPECT_TRUE(parts.tagTitles.front());
}

// The third argument to syntheticListing is false here and true below; with false the toolbar
// hides the editing buttons and the status bar notes the archive is read-only.
TEST_F(PanesTest, ReadOnlyArchiveHidesChangesAndSaysSo) {
    viewModel.showListing(syntheticListing("/nowhere/disc.iso", {fileEntry("a.txt", 1, 1)}, false));
    // isVisibleTo checks visibility relative to the window, independent of whether the window
    // itself is on screen.
    EXPECT_FALSE(find("toolbarAddFiles")->isVisibleTo(&window));
    EXPECT_FALSE(find("toolbarDelete")->isVisibleTo(&window));
    EXPECT_TRUE(find("toolbarTest")->isVisibleTo(&window));
    EXPECT_TRUE(window.statusBarView().archiveText().contains(QStringLiteral("(Read-Only)")));

    // A second listing opens another tab, and the toolbar and status bar follow the newly active,
    // writable archive.
    viewModel.showListing(syntheticListing("/nowhere/open.zip",
                                           {folderEntry("docs"), fileEntry("docs/a.txt", 1, 1),
                                            fileEntry("b.txt", 1, 1)},
                                           true));
    EXPECT_TRUE(find("toolbarAddFiles")->isVisibleTo(&window));
    EXPECT_TRUE(find("toolbarDelete")->isVisibleTo(&window));
    EXPECT_FALSE(window.statusBarView().archiveText().contains(QStringLiteral("(Read-Only)")));
    // Nothing selected: extract-selected and delete are off; a folder keeps quick look off.
    viewModel.setSelection({});
    EXPECT_FALSE(find("toolbarExtractSelected")->isEnabled());
    EXPECT_FALSE(find("toolbarDelete")->isEnabled());
    // Row 0 is the "docs" folder: selecting it enables extraction but not quick look.
    viewModel.selectDisplayedRows({{0, 0}});
    EXPECT_TRUE(find("toolbarExtractSelected")->isEnabled());
    EXPECT_FALSE(find("toolbarQuickLook")->isEnabled());
    viewModel.selectDisplayedRows({{1, 1}});
    EXPECT_TRUE(find("toolbarQuickLook")->isEnabled());
    EXPECT_TRUE(window.statusBarView().selectionText().contains(QStringLiteral("1 selected")));
    // "2 shown" counts the root's docs folder and b.txt; docs/a.txt lives inside the folder and is
    // not shown.
    EXPECT_TRUE(window.statusBarView().countsText().contains(QStringLiteral("2 shown")));
}

// The strip stays hidden with zero or one tab and appears only from the second.
TEST_F(PanesTest, TabStripShowsWithTwoTabsOnly) {
    EXPECT_FALSE(window.isTabStripShown());
    viewModel.showListing(syntheticListing("/nowhere/one.zip", {fileEntry("a.txt", 1, 1)}));
    EXPECT_FALSE(window.isTabStripShown());
    viewModel.showListing(syntheticListing("/nowhere/two.zip", {fileEntry("b.txt", 1, 1)}));
    EXPECT_TRUE(window.isTabStripShown());
    EXPECT_EQ(window.tabStrip().chipCount(), 2);
    // The second archive is active, so nextTab wraps around to the first.
    window.action(QStringLiteral("nextTab"))->trigger();
    EXPECT_EQ(viewModel.archivePath(), QStringLiteral("/nowhere/one.zip"));
    // Closing the active tab leaves one, and the strip hides again.
    viewModel.closeTab(*viewModel.activeTabID());
    EXPECT_FALSE(window.isTabStripShown());
}

// ptBR and zhHans show bare codes while ptPT and zhHant carry a region suffix.
TEST_F(PanesTest, LanguageChipShortCodes) {
    const std::pair<AppLanguage, const char*> cases[] = {
        {AppLanguage::ptBR, "PT"}, {AppLanguage::ptPT, "PT-PT"}, {AppLanguage::zhHans, "ZH"},
        {AppLanguage::zhHant, "ZH-TW"}, {AppLanguage::en, "EN"}};
    for (const auto& [language, code] : cases) {
        viewModel.chooseLanguage(language);
        EXPECT_EQ(window.toolbar().languageCode(), QString::fromLatin1(code));
    }
    // After choosing Turkish, both an action's text and a child widget's placeholder are
    // retranslated.
    viewModel.chooseLanguage(AppLanguage::tr);
    EXPECT_EQ(window.action(QStringLiteral("closeTab"))->text(), QStringLiteral("Sekmeyi Kapat"));
    EXPECT_EQ(window.entryList().searchField().placeholderText(),
              QStringLiteral("Arşiv içinde ara (Ctrl+F)…"));
    // Switching back restores the English text, so the strings are rebuilt on every change, not
    // only the first.
    viewModel.chooseLanguage(AppLanguage::en);
    EXPECT_EQ(window.entryList().searchField().placeholderText(),
              QStringLiteral("Search inside archive (Ctrl+F)…"));
}

// Seven real files are remembered, more than the welcome screen shows, so the count must stop at
// kRecentShown.
TEST_F(PanesTest, WelcomeOffersAtMostFourRecents) {
    for (int i = 0; i < 7; ++i) {
        const auto recent = folder.write("r" + std::to_string(i) + ".zip", "zip");
        viewModel.rememberRecent(QString::fromStdString(recent.string()));
    }
    // No archive is open, so the welcome screen is the one showing.
    EXPECT_TRUE(window.isWelcomeShown());
    EXPECT_EQ(window.welcome().recentButtonCount(), app::WelcomeView::kRecentShown);
}

TEST_F(PanesTest, EmptyFolderShowsTheMessageAndTheUpButtonFollowsTheFolder) {
    viewModel.showListing(syntheticListing("/nowhere/empty.zip",
                                           {folderEntry("empty"), fileEntry("a.txt", 1, 1)}));
    // At the root the up button is off, and the root has entries, so there is no empty message.
    EXPECT_FALSE(window.entryList().upButton().isEnabled());
    EXPECT_FALSE(window.entryList().showsEmptyMessage());
    // Inside the empty folder the up button turns on and the empty message appears.
    viewModel.navigateToFolder(QStringLiteral("empty"));
    EXPECT_TRUE(window.entryList().upButton().isEnabled());
    EXPECT_TRUE(window.entryList().showsEmptyMessage());
}

TEST_F(PanesTest, NoticeLetsClicksThroughAndShowsTheMessage) {
    viewModel.showToast(QStringLiteral("Something failed"), true);
    ASSERT_TRUE(window.notice().isVisible());
    EXPECT_EQ(window.notice().message(), QStringLiteral("Something failed"));
    // The capsule ignores the mouse, so clicks under it reach the widgets below.
    EXPECT_TRUE(window.notice().testAttribute(Qt::WA_TransparentForMouseEvents));
    // The capsule's top sits 8 px above kTopOffset.
    EXPECT_EQ(window.notice().geometry().top() + 8, app::NoticeCapsule::kTopOffset);
    // Qt's childAt skips widgets that are transparent for mouse events, so the widget found under
    // the capsule's centre is not the capsule.
    QWidget* under = window.centralWidget()->childAt(window.notice().geometry().center());
    EXPECT_NE(under, &window.notice());
}

}  // namespace
}  // namespace kelvane::testing
