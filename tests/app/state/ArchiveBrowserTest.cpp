// The browser on its own, over tab sessions of a real listing: it works on the shown tab's
// own place in the archive, and the selection it makes carries the row a Shift selection
// extends from.
#include <QUuid>

#include "StateTestSupport.hpp"
#include "state/ArchiveBrowser.hpp"
#include "state/ArchiveTabSession.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveBrowser;
using app::ArchiveTabSession;
using app::EntrySelection;

class ArchiveBrowserTest : public ::testing::Test {
protected:
    std::shared_ptr<ArchiveTabSession> session(const std::filesystem::path& archive) {
        const ArchiveListing listing =
            ArchiveEngineService().listArchive(archive, std::nullopt, nullptr, {});
        return std::make_shared<ArchiveTabSession>(
            QUuid::createUuid(), listing, std::nullopt,
            QString::fromStdString((folder_.path() / "cache").string()), app::TabBrowsingState{});
    }

    std::vector<std::string> shownIDs() const {
        std::vector<std::string> ids;
        for (const ArchiveEntry& entry : browser_.displayedEntries()) ids.emplace_back(entry.id());
        return ids;
    }

    TemporaryFolder folder_;
    FakeDesktopServices desktop_{FakeDesktopServices::Time::manual};
    ArchiveBrowser browser_{desktop_};
};

TEST_F(ArchiveBrowserTest, TheFirstFileIsSelectedWithItsRowAsTheAnchorWhereverTheRowGoes) {
    const auto tab = session(makeArchive(
        folder_.path() / "rows.zip",
        {{"docs/readme.txt", "r"}, {"b.txt", "bb"}, {"a.txt", "aaaa"}, {"c.txt", "c"}}));
    browser_.show(tab);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"docs", "a.txt", "b.txt", "c.txt"}));
    ASSERT_TRUE(browser_.selectFirstFile());
    EXPECT_EQ(browser_.selectedDisplayedRows(), (EntrySelection::RowRanges{{1, 1}}));
    EXPECT_EQ(browser_.selectionAnchorRow(), std::optional<std::size_t>(1));
    EXPECT_EQ(browser_.selectedTotalBytes(), 4);

    // Sorted by size, largest first: the anchor is the same entry, on its new row.
    browser_.changeSort(ArchiveSortField::size, false);
    EXPECT_EQ(shownIDs()[browser_.selectionAnchorRow().value()], "a.txt");

    // Rows chosen in the table keep the row the table names as the anchor.
    browser_.changeSort(ArchiveSortField::name, true);
    ASSERT_TRUE(browser_.selectDisplayedRows({{1, 3}}, 3));
    EXPECT_EQ(browser_.selectionAnchorRow(), std::optional<std::size_t>(3));
    ASSERT_TRUE(browser_.selectAllVisible());
    EXPECT_EQ(browser_.selectionAnchorRow(), std::optional<std::size_t>(0));
    // A selection made from ids has no anchor of its own.
    ASSERT_TRUE(browser_.setSelectionIDs({"b.txt"}));
    EXPECT_FALSE(browser_.selectionAnchorRow().has_value());
}

TEST_F(ArchiveBrowserTest, EachTabKeepsItsOwnPlaceAndTheEmptyWorkspaceKeepsOnlyTheOrder) {
    const auto first =
        session(makeArchive(folder_.path() / "one.zip", {{"x/1.txt", "1"}, {"y/2.txt", "2"}}));
    const auto second = session(makeArchive(folder_.path() / "two.zip", {{"z.txt", "z"}}));
    browser_.show(first);
    browser_.navigateToFolder(QStringLiteral("x"));
    browser_.selectFirstFile();
    browser_.changeSort(ArchiveSortField::size, false);

    QSignalSpy folders(&browser_, &ArchiveBrowser::currentFolderPathChanged);
    browser_.show(second);
    EXPECT_EQ(folders.count(), 1);
    EXPECT_EQ(browser_.currentFolderPath(), QString());
    EXPECT_EQ(browser_.sortField(), ArchiveSortField(ArchiveSortField::name));
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"z.txt"});
    // What the browser changes is the session's own state.
    browser_.updateSearchQuery(QStringLiteral("z"));
    EXPECT_EQ(second->browsing.searchQuery, QStringLiteral("z"));

    browser_.show(first);
    EXPECT_EQ(browser_.currentFolderPath(), QStringLiteral("x"));
    EXPECT_EQ(browser_.sortField(), ArchiveSortField(ArchiveSortField::size));
    ASSERT_TRUE(browser_.primarySelectedEntry());
    EXPECT_EQ(browser_.primarySelectedEntry()->id(), "x/1.txt");
    EXPECT_EQ(browser_.selectionAnchorRow(), std::optional<std::size_t>(0));

    browser_.show(nullptr);
    EXPECT_FALSE(browser_.listing().has_value());
    EXPECT_TRUE(browser_.displayedEntries().empty());
    EXPECT_TRUE(browser_.sidebarFolders().empty());
    EXPECT_EQ(browser_.currentFolderPath(), QString());
    EXPECT_EQ(browser_.selectedTotalBytes(), 0);
    EXPECT_EQ(browser_.expandedFolders(), QSet<QString>{QString()});
    EXPECT_EQ(browser_.sortField(), ArchiveSortField(ArchiveSortField::size));
    EXPECT_FALSE(browser_.sortAscending());
    // The tab keeps its place while it is not shown.
    EXPECT_EQ(first->browsing.currentFolderPath, QStringLiteral("x"));
}

TEST_F(ArchiveBrowserTest, ASearchLooksBelowTheFolderUntilWidenedToTheWholeArchive) {
    const auto tab = session(makeArchive(folder_.path() / "linux.zip",
                                         {{"kernel/kallsyms.c", "k"},
                                          {"drivers/net/ethernet/intel/e1000.c", "e"},
                                          {"drivers/net/ethernet/intel/kallsyms_notes.txt", "n"}}));
    browser_.show(tab);
    browser_.navigateToFolder(QStringLiteral("drivers/net/ethernet/intel"));
    QSignalSpy scope(&browser_, &ArchiveBrowser::searchScopeChanged);
    browser_.updateSearchQuery(QStringLiteral("kallsyms.c"));
    // Below the folder shown: the file elsewhere in the archive is not found.
    EXPECT_TRUE(shownIDs().empty());
    EXPECT_EQ(browser_.searchScopeFolder(), QStringLiteral("drivers/net/ethernet/intel"));
    EXPECT_FALSE(browser_.searchesWholeArchive());

    browser_.setSearchesWholeArchive(true);
    EXPECT_EQ(scope.count(), 1);
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"kernel/kallsyms.c"});
    EXPECT_EQ(browser_.searchScopeFolder(), QString());
    // The folder shown stays where it was: back to it in one click.
    EXPECT_EQ(browser_.currentFolderPath(), QStringLiteral("drivers/net/ethernet/intel"));
    browser_.setSearchesWholeArchive(false);
    EXPECT_TRUE(shownIDs().empty());

    // A search that ends, or another folder, takes the widening with it.
    browser_.setSearchesWholeArchive(true);
    browser_.updateSearchQuery(QString());
    EXPECT_FALSE(browser_.searchesWholeArchive());
    EXPECT_EQ(shownIDs(),
              (std::vector<std::string>{"drivers/net/ethernet/intel/e1000.c",
                                        "drivers/net/ethernet/intel/kallsyms_notes.txt"}));
    browser_.updateSearchQuery(QStringLiteral("kallsyms"));
    browser_.setSearchesWholeArchive(true);
    EXPECT_EQ(shownIDs().size(), 2U);
    browser_.navigateToFolder(QStringLiteral("kernel"));
    EXPECT_FALSE(browser_.searchesWholeArchive());
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"kernel/kallsyms.c"});
    // Each tab keeps its own scope.
    EXPECT_FALSE(tab->browsing.searchesWholeArchive);
}

}  // namespace
}  // namespace kelvane::testing
