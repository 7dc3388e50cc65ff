// The entry table over the state object: a million rows, selection kept in step both ways
// without echo, sorting by header click, the context menu and relative-path rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/EntryTableModel.hpp"
#include "window/EntryTableView.hpp"
#include "window/FolderTreeView.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::EntryTableModel;
using app::EntryTableView;

// Shows a table bound straight to a view model, without a main window; tests feed it synthetic
// listings or open real archives. Members are built in declaration order: the application, the
// recording desktop services, the view model that keeps them, and the table that reads that model.
class EntryTableTest : public ::testing::Test {
protected:
    void SetUp() override { windowTestApplication(); }

    // The listing is given to the view model before the table is shown, so the first layout
    // already has the rows.
    void show(const ArchiveListing& listing) {
        viewModel.showListing(listing);
        table.resize(700, 400);
        table.show();
    }

    // Pixel position of a header section's middle, in the header's viewport.
    QPoint headerPoint(int column) const {
        // sectionViewportPosition takes the header's horizontal scroll into account, so the point
        // lands in the column as currently placed.
        QHeaderView* header = table.horizontalHeader();
        return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2};
    }

    // First: every widget below needs the application.
    QApplication& application = windowTestApplication();
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    EntryTableView table{viewModel};
};

// Makes count root files named file0.bin, file1.bin and so on; sizes repeat every 977 files, with
// size i % 977 times 100 and packed size times 40, so file978.bin has 100 and 40. Reserving first
// avoids reallocating while a million entries are added.
std::vector<ArchiveEntry> flatFiles(std::size_t count) {
    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back(fileEntry("file" + std::to_string(i) + ".bin",
                                    static_cast<std::int64_t>(i % 977) * 100,
                                    static_cast<std::int64_t>(i % 977) * 40));
    }
    return entries;
}

TEST_F(EntryTableTest, MillionRowsScrollAndKeepSelectionInStepWithoutEcho) {
    // One million rows, used both for the row count and for the last row index, 999999.
    constexpr std::size_t kRows = 1'000'000;
    show(syntheticListing("/nowhere/million.zip", flatFiles(kRows)));
    ASSERT_EQ(table.model()->rowCount(), static_cast<int>(kRows));
    ASSERT_EQ(viewModel.displayedEntries().size(), kRows);

    // The scroll takes effect after events run; the row two pixels above the viewport's bottom
    // must then be the last row.
    table.scrollToBottom();
    QCoreApplication::processEvents();
    const int lastVisible = table.rowAt(table.viewport()->height() - 2);
    EXPECT_EQ(lastVisible, static_cast<int>(kRows) - 1);
    EXPECT_EQ(table.verticalScrollBar()->value(), table.verticalScrollBar()->maximum());

    // From the state object: every row selected, and nothing sent back.
    QSignalSpy selectionChanges(&viewModel, &ArchiveViewModel::selectedEntryIDsChanged);
    viewModel.selectAllVisible();
    EXPECT_EQ(selectionChanges.count(), 1);
    // Row ranges are inclusive, so the whole list is the one range {0, 999999}.
    EXPECT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{0, kRows - 1}}));
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), kRows);

    // From the table: a user's range reaches the state object once, and it is not pushed
    // back as a second change.
    selectionChanges.clear();
    // Rows 10 to 19 across all five columns; ClearAndSelect drops the earlier select-all, leaving
    // ten ids.
    const QItemSelection range(table.model()->index(10, 0), table.model()->index(19, 4));
    table.selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(selectionChanges.count(), 1);
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), 10U);
    EXPECT_TRUE(viewModel.selectedEntryIDs().contains(viewModel.displayedEntries()[10]));
    EXPECT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{10, 19}}));

    // The last row, reached by scrolling, selects like any other.
    selectionChanges.clear();
    const int last = static_cast<int>(kRows) - 1;
    // The last row's whole line, with the same ClearAndSelect, becomes the primary selection.
    table.selectionModel()->select(
        QItemSelection(table.model()->index(last, 0), table.model()->index(last, 4)),
        QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(viewModel.primarySelectedEntry().has_value());
    EXPECT_EQ(viewModel.primarySelectedEntry()->id(), viewModel.displayedEntries()[kRows - 1].id());
}

TEST_F(EntryTableTest, HeaderClickReachesTheStateObjectOncePerClick) {
    // Sizes are 300, 100 and 200, so ascending order puts a.txt first and descending puts b.txt
    // first.
    show(syntheticListing(
        "/nowhere/sizes.zip",
        {fileEntry("b.txt", 300, 100), fileEntry("a.txt", 100, 90), fileEntry("c.txt", 200, 50)}));
    QSignalSpy rebuilds(&viewModel, &ArchiveViewModel::displayedEntriesChanged);
    QHeaderView* header = table.horizontalHeader();

    // The first click on the size header sorts ascending and rebuilds the displayed entries once.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(EntryTableModel::size));
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(viewModel.sortField(), ArchiveSortField(ArchiveSortField::size));
    EXPECT_TRUE(viewModel.sortAscending());
    EXPECT_EQ(viewModel.displayedEntries()[0].name(), "a.txt");

    // A second click on the same header flips the order, rebuilds once more, and the header's
    // indicator follows.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(EntryTableModel::size));
    EXPECT_EQ(rebuilds.count(), 2);
    EXPECT_FALSE(viewModel.sortAscending());
    EXPECT_EQ(viewModel.displayedEntries()[0].name(), "b.txt");
    EXPECT_EQ(header->sortIndicatorSection(), EntryTableModel::size);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The ratio column does not sort, and the indicator stays where the order is.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(EntryTableModel::ratio));
    EXPECT_EQ(rebuilds.count(), 2);
    EXPECT_EQ(header->sortIndicatorSection(), EntryTableModel::size);

    // An order chosen elsewhere moves the indicator without a second rebuild; the kind
    // order shows on the name column.
    viewModel.changeSort(ArchiveSortField::kind, true);
    EXPECT_EQ(rebuilds.count(), 3);
    EXPECT_EQ(header->sortIndicatorSection(), EntryTableModel::name);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(viewModel.sortField(), ArchiveSortField(ArchiveSortField::kind));
}

TEST_F(EntryTableTest, ContextMenuSelectsAnUnselectedRowAndNothingOpensBelowTheRows) {
    show(syntheticListing("/nowhere/menu.zip",
                          {fileEntry("one.txt", 10, 5), fileEntry("two.txt", 10, 5),
                           folderEntry("docs"), fileEntry("docs/three.txt", 10, 5)},
                          true));
    // Row 0 is the docs folder, and it starts selected, so the right click below lands on a row
    // outside the selection.
    viewModel.selectDisplayedRows({{0, 0}});  // "docs" (folders first)
    const int row = 2;
    // The event carries the cell's centre both in viewport coordinates and mapped to global
    // coordinates.
    const QRect cell = table.visualRect(table.model()->index(row, 0));
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, cell.center(),
                            table.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table.viewport(), &onRow);
    // lastContextMenu holds the menu the table built for the latest event; nullptr means none was
    // opened.
    ASSERT_NE(table.lastContextMenu(), nullptr);
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), 1U);
    EXPECT_TRUE(viewModel.selectedEntryIDs().contains(viewModel.displayedEntries()[row]));
    EXPECT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{2, 2}}));
    QStringList items;
    // Separators are skipped so only the entries' texts are compared; the ellipsis in two entries
    // is a single character, hence fromUtf8.
    for (QAction* action : table.lastContextMenu()->actions()) {
        if (!action->isSeparator()) items << action->text();
    }
    // A writable ZIP: the row can be renamed and a folder made beside it.
    EXPECT_EQ(items, (QStringList{"Open File", "Quick Look (Space)", "Extract Selected",
                                  "Extract Here", "Copy Path", QString::fromUtf8("Rename…"),
                                  QString::fromUtf8("New Folder…"), "Delete"}))
        << items.join(QLatin1Char('|')).toStdString();
    table.lastContextMenu()->close();

    // Copy Path copies the clicked row's id and says so.
    QMenu* menu = table.contextMenuForRow(row);
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Copy Path")) action->trigger();
    }
    // The recording desktop services keep the copied text, which must be the row's full id.
    EXPECT_EQ(desktop.clipboard, QString::fromUtf8(viewModel.displayedEntries()[row].id()));
    EXPECT_EQ(viewModel.toastMessage().value_or(QString()), QStringLiteral("Copied to clipboard"));
    delete menu;

    // Three pixels above the viewport's bottom, well past the three root rows at 26 pixels each,
    // so rowAt answers -1 there.
    const QPoint below(20, table.viewport()->height() - 3);
    ASSERT_EQ(table.rowAt(below.y()), -1);
    QContextMenuEvent offRows(QContextMenuEvent::Mouse, below,
                              table.viewport()->mapToGlobal(below));
    QApplication::sendEvent(table.viewport(), &offRows);
    // A click below the rows opens no menu and leaves the selection as it was.
    EXPECT_EQ(table.lastContextMenu(), nullptr);
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), 1U);
}

TEST_F(EntryTableTest, SearchRowsAre36HighWithTheParentPathAndComeBackTo26) {
    show(syntheticListing(
        "/nowhere/search.zip",
        {folderEntry("src"), folderEntry("src/deep"), fileEntry("src/deep/alpha.cpp", 10, 5),
         fileEntry("alpha.txt", 10, 5), fileEntry("beta.txt", 10, 5)}));
    EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), 26);
    // Filtering runs in the background, so the row count is checked only after it ends.
    viewModel.updateSearchQuery(QStringLiteral("alpha"));
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isFilteringAsync(); }));
    ASSERT_EQ(table.model()->rowCount(), 2);
    EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), 36);
    EXPECT_EQ(table.rowHeight(0), 36);
    QStringList subtitles;
    for (int row = 0; row < 2; ++row) {
        // The subtitle is the entry's parent path; a root entry gives a null string. The order of
        // the two results is not fixed by this test, so they are sorted before comparing.
        subtitles << table.model()->index(row, 0).data(EntryTableModel::kSubtitleRole).toString();
    }
    subtitles.sort();
    EXPECT_EQ(subtitles, (QStringList{QString(), QStringLiteral("src/deep")}));

    // Clearing the query brings back the 26-pixel rows, and no row keeps a subtitle.
    viewModel.updateSearchQuery(QString());
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isFilteringAsync(); }));
    EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), 26);
    for (int row = 0; row < table.model()->rowCount(); ++row) {
        EXPECT_TRUE(table.model()->index(row, 0).data(EntryTableModel::kSubtitleRole).isNull());
    }
}

// The file selected when an archive opens or is read again is where a Shift selection starts,
// with the mouse and with the keyboard; it is not row 0.
TEST_F(EntryTableTest, ShiftSelectionStartsFromTheFileSelectedOnOpening) {
    // A real archive is used, because the first file is selected only when an archive is opened or
    // read again.
    TemporaryFolder folder;
    const std::filesystem::path archive = makeZip(
        folder.path(), "rows.zip",
        {{"docs/readme.txt", "r"}, {"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}});
    ASSERT_FALSE(archive.empty());
    table.resize(700, 400);
    table.show();
    ASSERT_TRUE(openAndWait(viewModel, archive));
    // Rows: docs, a.txt, b.txt, c.txt, d.txt; the first file is selected.
    ASSERT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{1, 1}}));

    // Shift-click on row 3 extends from row 1: a.txt, b.txt and c.txt, three ids, with the docs
    // folder left out.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table.visualRect(table.model()->index(3, 0)).center());
    EXPECT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{1, 3}}));
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), 3U);
    EXPECT_FALSE(viewModel.selectedEntryIDs().contains("docs"));

    // Reading the archive again selects row 1 once more; Shift+Down from there extends to rows 1
    // and 2.
    viewModel.reloadArchive();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isBusy(); }));
    ASSERT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{1, 1}}));
    QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(table.selectedRowRanges(), (EntryTableView::RowRanges{{1, 2}}));
    EXPECT_EQ(viewModel.selectedEntryIDs().size(), 2U);
}

// Both item models of the window keep Qt's rules for models while the state object changes
// what they show: folders, searches in the background, orders, tabs coming and going.
QStringList* modelTesterFailures = nullptr;

// Keeps only messages of the qt.modeltest category, and only while the list pointer is set; every
// other message is dropped, not passed on to the previous handler.
void recordModelTesterFailure(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (modelTesterFailures != nullptr && context.category != nullptr &&
        QLatin1String(context.category) == QLatin1String("qt.modeltest")) {
        modelTesterFailures->push_back(text);
    }
}

TEST_F(EntryTableTest, BothItemModelsKeepQtsRulesThroughBrowsingAndTabs) {
    QStringList failures;
    // The pointer is set before the handler is installed, and the handler is restored only after
    // the inner block, so every tester has already been destroyed by the time messages stop being
    // collected.
    modelTesterFailures = &failures;
    const QtMessageHandler previous = qInstallMessageHandler(recordModelTesterFailure);
    {
        // Lives in the inner block, so the tree view and the testers watching its model are
        // destroyed before the handler is restored.
        app::FolderTreeView tree(viewModel);
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        // Watch every change from the start, and check everything the models hold at each
        // step (a tester checks its model's contents when it is made).
        QAbstractItemModelTester tableWatcher(table.model(), Mode::Warning);
        QAbstractItemModelTester treeWatcher(tree.model(), Mode::Warning);
        // Fresh testers check everything each model holds when they are made, then are destroyed
        // when the lambda returns; the two long-lived testers watch the changes between these
        // checks.
        const auto checkBoth = [&] {
            QAbstractItemModelTester tableNow(table.model(), Mode::Warning);
            QAbstractItemModelTester treeNow(tree.model(), Mode::Warning);
        };
        TemporaryFolder folder;
        const std::filesystem::path first =
            makeZip(folder.path(), "first.zip",
                    {{"docs/a.txt", "a"}, {"docs/deep/b.txt", "bb"}, {"top.txt", "t"}});
        const std::filesystem::path second = makeZip(folder.path(), "second.zip", {{"x.txt", "x"}});
        ASSERT_TRUE(openAndWait(viewModel, first));
        checkBoth();
        viewModel.navigateToFolder(QStringLiteral("docs/deep"));
        checkBoth();
        // Toggling docs twice leaves it as it was, after the expanded state has been checked once.
        viewModel.toggleFolderExpanded(QStringLiteral("docs"));
        checkBoth();
        viewModel.toggleFolderExpanded(QStringLiteral("docs"));
        viewModel.updateSearchQuery(QStringLiteral("txt"));
        ASSERT_TRUE(waitUntil([&] { return !viewModel.isFilteringAsync(); }));
        checkBoth();
        viewModel.changeSort(ArchiveSortField::size, false);
        viewModel.selectAllVisible();
        checkBoth();
        viewModel.updateSearchQuery(QString());
        // The second archive opens in a new tab; tabs()[0] is first.zip, and closing tabs()[0]
        // twice closes both tabs, leaving both models empty.
        ASSERT_TRUE(openAndWait(viewModel, second));
        checkBoth();
        viewModel.switchToTab(viewModel.tabs()[0].id);
        checkBoth();
        viewModel.closeTab(viewModel.tabs()[0].id);
        viewModel.closeTab(viewModel.tabs()[0].id);
        checkBoth();
        EXPECT_EQ(table.model()->rowCount(), 0);
        EXPECT_EQ(tree.model()->rowCount(), 0);
    }
    qInstallMessageHandler(previous);
    modelTesterFailures = nullptr;
    // On failure every collected tester message is printed, one per line.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST(EntryTableModelTest, RatioTextFollowsTheSavingRules) {
    struct Case {
        std::int64_t size;
        std::int64_t packed;
        const char* text;
        EntryTableModel::RatioText::Tone tone;
    };
    using Tone = EntryTableModel::RatioText::Tone;
    // Traced: 1000 packed to 750 saves 25% and is green; 1000 to 996 saves 0.4%, shown as a dash
    // in the secondary tone; 1000 to 900 shows 10% in the secondary tone; a grown entry and an
    // empty one both show a dash in the tertiary tone.
    const Case cases[] = {
        {100, 120, "—", Tone::tertiary},                                         // grew
        {0, 0, "—", Tone::tertiary},                                             // empty
        {1000, 750, "25%", Tone::green},     {1000, 996, "—", Tone::secondary},  // 0.4 % saved
        {1000, 900, "10%", Tone::secondary},
    };
    for (const Case& c : cases) {
        const auto ratio = EntryTableModel::ratioText(c.size, c.packed);
        EXPECT_EQ(ratio.text, QString::fromUtf8(c.text)) << c.size << "/" << c.packed;
        EXPECT_EQ(ratio.tone, c.tone) << c.size << "/" << c.packed;
    }
}

TEST_F(EntryTableTest, FolderRowsShowRecursiveTotals) {
    // docs counts its own file and the one in docs/sub: 3,000,000 bytes, packed to 1,000,000,
    // which saves two thirds and shows as 67%.
    show(syntheticListing(
        "/nowhere/totals.zip",
        {folderEntry("docs"), fileEntry("docs/a.txt", 1'500'000, 500'000),
         fileEntry("docs/sub/b.txt", 1'500'000, 500'000), fileEntry("top.txt", 10, 5)}));
    // Folders come first, so docs is row 0.
    ASSERT_GE(table.model()->rowCount(), 1);
    EXPECT_EQ(table.model()->index(0, EntryTableModel::name).data().toString(), "docs");
    EXPECT_EQ(table.model()->index(0, EntryTableModel::size).data().toString(), "3 MB");
    EXPECT_EQ(table.model()->index(0, EntryTableModel::packed).data().toString(), "1 MB");
    EXPECT_EQ(table.model()->index(0, EntryTableModel::ratio).data().toString(), "67%");
}

}  // namespace
}  // namespace kelvane::testing
