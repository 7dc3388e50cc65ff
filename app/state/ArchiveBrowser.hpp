// Browsing the shown tab: which folder is shown, what the entry table and the sidebar list,
// what is selected and how many bytes that is. It works on the shown tab's own browsing
// state (or the empty workspace's), never on a copy. Heavy queries run in the background on
// a snapshot of the index; a newer rebuild drops an older one's result.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/ArchiveItemList.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveFilterKind.hpp"
#include "model/ArchiveFolderNode.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ArchiveSortField.hpp"
#include "state/EntrySelection.hpp"
#include "state/TabBrowsingState.hpp"
#include "state/TaskHandle.hpp"

namespace kelvane::app {

class ArchiveTabSession;
class DesktopServices;
class InterfaceTimer;

class ArchiveBrowser final : public QObject {
    Q_OBJECT

public:
    // Searches in archives with more files than this wait for a pause in typing.
    static constexpr std::int64_t kDebouncedSearchFileCount = 2000;
    // Searches, filters and heavy sorts over more entries than this run in the background.
    static constexpr std::size_t kBackgroundFilterEntryCount = 3500;
    static constexpr int kSearchPauseMs = 90;

    // `desktop` must outlive the browser.
    explicit ArchiveBrowser(DesktopServices& desktop, QObject* parent = nullptr);
    ~ArchiveBrowser() override;

    // Shows `tab` where its user left it, or the empty workspace (keeping the order last
    // chosen) when there is none; the sidebar and the entries are rebuilt at once.
    void show(std::shared_ptr<ArchiveTabSession> tab);

    [[nodiscard]] const std::optional<ArchiveListing>& listing() const { return listing_; }
    [[nodiscard]] const QString& currentFolderPath() const { return state_->currentFolderPath; }
    [[nodiscard]] const EntrySelection& selectedEntryIDs() const {
        return state_->selectedEntryIDs;
    }
    [[nodiscard]] const EntrySelection::RowRanges& selectedDisplayedRows() const;
    // The displayed row a Shift selection extends from, when the selection has one that is
    // shown.
    [[nodiscard]] std::optional<std::size_t> selectionAnchorRow() const;
    [[nodiscard]] const QString& searchQuery() const { return state_->searchQuery; }
    [[nodiscard]] ArchiveFilterKind filterKind() const { return state_->filterKind; }
    [[nodiscard]] ArchiveSortField sortField() const { return state_->sortField; }
    [[nodiscard]] bool sortAscending() const { return state_->sortAscending; }
    [[nodiscard]] const QSet<QString>& expandedFolders() const { return state_->expandedFolders; }
    [[nodiscard]] const ArchiveItemList& displayedEntries() const { return displayedEntries_; }
    [[nodiscard]] const std::vector<ArchiveFolderNode>& sidebarFolders() const {
        return sidebarFolders_;
    }
    [[nodiscard]] bool isFilteringAsync() const { return isFilteringAsync_; }
    [[nodiscard]] std::int64_t selectedTotalBytes() const { return state_->selectedTotalBytes; }
    [[nodiscard]] std::int64_t searchFocusPulse() const { return searchFocusPulse_; }
    [[nodiscard]] bool isSearchOrFilterActive() const;
    [[nodiscard]] bool searchesWholeArchive() const { return state_->searchesWholeArchive; }
    // The folder whose subtree a search or filter covers: the current folder, or the root
    // ("") when the user widened it to the whole archive.
    [[nodiscard]] QString searchScopeFolder() const;
    [[nodiscard]] std::optional<ArchiveEntry> primarySelectedEntry() const;
    [[nodiscard]] std::vector<ArchiveEntry> selectedEntries() const;

    void rebuildDisplayedEntries(bool debounced);
    void rebuildSidebarFolders();
    // Goes to the folder with nothing selected, opening the way to it in the sidebar.
    void navigateToFolder(const QString& path);
    // The folder above the current one; none at the top.
    [[nodiscard]] std::optional<QString> folderAbove() const;
    void toggleFolderExpanded(const QString& path);
    void updateSearchQuery(const QString& text);
    void updateFilterKind(ArchiveFilterKind kind);
    void setSortField(ArchiveSortField field);
    void setSortAscending(bool ascending);
    void changeSort(ArchiveSortField field, bool ascending);
    void pulseSearchFocus();
    // Widens a search to the whole archive, or brings it back below the current folder.
    void setSearchesWholeArchive(bool whole);

    // Each answers whether the selection changed. `rows`, when given, are the displayed rows
    // the selection covers; `anchor` is where a Shift selection extends from.
    bool setSelection(const EntrySelection& selection,
                      std::optional<EntrySelection::RowRanges> rows = std::nullopt,
                      std::optional<ArchiveEntry> anchor = std::nullopt);
    bool setSelectionIDs(const std::vector<std::string>& ids);
    bool selectDisplayedRows(const EntrySelection::RowRanges& rowRanges,
                             std::optional<std::size_t> anchorRow = std::nullopt);
    bool selectAllVisible();
    // The first file of the list, the anchor of what the user selects next.
    bool selectFirstFile();
    void recomputeSelectedBytes();

    // Stops the background query and the search pause (quitting).
    void stop();

signals:
    void listingChanged();
    void currentFolderPathChanged();
    void selectedEntryIDsChanged();
    void searchQueryChanged();
    void filterKindChanged();
    void sortFieldChanged();
    void sortAscendingChanged();
    void expandedFoldersChanged();
    void displayedEntriesChanged();
    void sidebarFoldersChanged();
    void isFilteringAsyncChanged();
    void selectedTotalBytesChanged();
    void searchFocusPulseChanged();
    void searchScopeChanged();

private:
    void announceChangesFrom(const TabBrowsingState& before);
    void startBackgroundFilter();
    void setCurrentFolderPath(const QString& path);
    void setSelectedEntryIDs(const EntrySelection& selection,
                             std::optional<EntrySelection::RowRanges> rows,
                             std::optional<ArchiveEntry> anchor);
    void setSearchQuery(const QString& text);
    void setFilterKind(ArchiveFilterKind kind);
    void setExpandedFolders(const QSet<QString>& folders);
    void setDisplayedEntries(ArchiveItemList entries,
                             std::optional<EntrySelection::RowRanges> selectedRows = std::nullopt);
    void setIsFilteringAsync(bool filtering);
    void setSelectedTotalBytes(std::int64_t bytes);

    std::shared_ptr<ArchiveTabSession> tab_;
    // The empty workspace's place: no folder, nothing selected, the order last chosen.
    TabBrowsingState emptyWorkspace_;
    TabBrowsingState* state_ = &emptyWorkspace_;
    std::optional<ArchiveListing> listing_;

    ArchiveItemList displayedEntries_;
    mutable std::optional<EntrySelection::RowRanges> selectedDisplayedRows_;
    mutable std::optional<std::optional<std::size_t>> anchorRow_;
    std::vector<ArchiveFolderNode> sidebarFolders_;
    // The index the sidebar's nodes were built from.
    std::weak_ptr<const ArchiveDirectoryIndex> sidebarIndex_;
    bool isFilteringAsync_ = false;
    std::int64_t searchFocusPulse_ = 0;
    std::optional<TaskHandle> filterTask_;
    std::unique_ptr<InterfaceTimer> searchPause_;
};

}  // namespace kelvane::app
