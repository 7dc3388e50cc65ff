/*
 * Holds the shown tab's browsing state and derives from it the displayed entry list and the
 * sidebar's folder nodes. That state covers folder, search, scope, filter, sort, selection and
 * expanded folders. Each setter writes into *state_ and emits its signal only when the value
 * differs; show() repoints state_ to another struct and announces every field that differs.
 * rebuildDisplayedEntries chooses between querying at once, after a typing pause, or on a
 * BackgroundTask over a QuerySnapshot, and each rebuild first cancels the previous one. The
 * selected row ranges and the anchor row are lazy caches against displayedEntries_, reset whenever
 * the list or the selection changes.
 */
#include "state/ArchiveBrowser.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "index/ArchiveDirectoryIndex.hpp"
#include "state/ArchiveTabSession.hpp"
#include "state/BackgroundTask.hpp"
#include "state/DesktopServices.hpp"
#include "state/SidebarFolders.hpp"

namespace kelvane::app {
namespace {

// Everything a query needs, copied by value so a worker thread never reads state_. The shared
// index pointer keeps the index alive while a task runs, even if the tab goes away.
struct QuerySnapshot {
    std::shared_ptr<const ArchiveDirectoryIndex> index;
    std::string folder;
    std::string query;
    ArchiveFilterKind filter = ArchiveFilterKind::all;
    ArchiveSortField sortField = ArchiveSortField::name;
    bool ascending = true;

    // The stop token is passed on to items(), and the result is made to retain the index it was
    // built from.
    [[nodiscard]] ArchiveItemList run(std::stop_token stop = {}) const {
        return index->items(folder, query, filter, sortField, ascending, std::move(stop))
            .retaining(index);
    }
};

// A query of only spaces counts as no search; for example, "  " with filter `all` is plain
// browsing.
bool searchesOrFilters(const TabBrowsingState& state) {
    return !state.searchQuery.trimmed().isEmpty() || state.filterKind != ArchiveFilterKind::all;
}

// The folder whose subtree a search covers (the root for the whole archive), or the folder
// shown when nothing is searched.
QString queriedFolder(const TabBrowsingState& state) {
    // Widening applies only while a search or filter is active, so a widened scope with a blank
    // query still shows the current folder.
    return state.searchesWholeArchive && searchesOrFilters(state) ? QString()
                                                                  : state.currentFolderPath;
}

// Texts are converted to std::string for the index, while the tree is shared rather than copied.
QuerySnapshot snapshotOf(const ArchiveListing& listing, const TabBrowsingState& state) {
    return {listing.tree(),
            queriedFolder(state).toStdString(),
            state.searchQuery.toStdString(),
            state.filterKind,
            state.sortField,
            state.sortAscending};
}

}  // namespace

// The timer calls startBackgroundFilter once the typing pause elapses. Because the browser owns
// it, stop() and the destructor can silence it.
ArchiveBrowser::ArchiveBrowser(DesktopServices& desktop, QObject* parent)
    : QObject(parent), searchPause_(desktop.createTimer([this] { startBackgroundFilter(); })) {}

ArchiveBrowser::~ArchiveBrowser() {
    // Cancels any running query and any pending pause before the members are destroyed.
    stop();
}

void ArchiveBrowser::stop() {
    if (filterTask_) filterTask_->cancel();
    searchPause_->stop();
}

// --- Showing a tab --------------------------------------------------------------------

void ArchiveBrowser::show(std::shared_ptr<ArchiveTabSession> tab) {
    // Copied before state_ is repointed, so announceChangesFrom can compare old and new field by
    // field. state_ always points either at a tab's state or at emptyWorkspace_, so this
    // dereference is always valid.
    const TabBrowsingState before = *state_;
    if (tab) {
        tab_ = std::move(tab);
        // Points into the tab object; tab_ holds the shared pointer that keeps this state alive
        // while state_ uses it.
        state_ = &tab_->browsing;
        listing_ = tab_->listing;
    } else {
        // Back to the empty workspace: only the order the user last chose stays.
        emptyWorkspace_ = TabBrowsingState{};
        emptyWorkspace_.sortField = before.sortField;
        emptyWorkspace_.sortAscending = before.sortAscending;
        tab_.reset();
        state_ = &emptyWorkspace_;
        listing_.reset();
    }
    // Both caches describe the previous list. Dropping them lets the getters recompute on demand.
    selectedDisplayedRows_.reset();
    anchorRow_.reset();
    emit listingChanged();
    announceChangesFrom(before);
    rebuildSidebarFolders();
    // Not debounced: switching tabs never waits for a typing pause, though a large search can
    // still run in the background.
    rebuildDisplayedEntries(false);
}

void ArchiveBrowser::announceChangesFrom(const TabBrowsingState& before) {
    const TabBrowsingState& now = *state_;
    if (before.currentFolderPath != now.currentFolderPath) emit currentFolderPathChanged();
    if (!(before.selectedEntryIDs == now.selectedEntryIDs)) emit selectedEntryIDsChanged();
    if (before.selectedTotalBytes != now.selectedTotalBytes) emit selectedTotalBytesChanged();
    if (before.searchQuery != now.searchQuery) emit searchQueryChanged();
    if (before.searchesWholeArchive != now.searchesWholeArchive) emit searchScopeChanged();
    if (before.filterKind != now.filterKind) emit filterKindChanged();
    if (before.sortField != now.sortField) emit sortFieldChanged();
    if (before.sortAscending != now.sortAscending) emit sortAscendingChanged();
    if (before.expandedFolders != now.expandedFolders) emit expandedFoldersChanged();
}

// --- Derived values -------------------------------------------------------------------

bool ArchiveBrowser::isSearchOrFilterActive() const {
    return searchesOrFilters(*state_);
}

QString ArchiveBrowser::searchScopeFolder() const {
    return queriedFolder(*state_);
}

// A rebuild is needed only when the scope changes the query. With no search or filter, or when the
// current folder is already the root "", queriedFolder gives the same folder either way.
void ArchiveBrowser::setSearchesWholeArchive(bool whole) {
    if (state_->searchesWholeArchive == whole) return;
    state_->searchesWholeArchive = whole;
    emit searchScopeChanged();
    if (isSearchOrFilterActive() && !state_->currentFolderPath.isEmpty()) {
        rebuildDisplayedEntries(false);
    }
}

// There is no entry without a listing, nor when the selection's single() gives null.
std::optional<ArchiveEntry> ArchiveBrowser::primarySelectedEntry() const {
    if (!listing_) return std::nullopt;
    const ArchiveEntry* single = state_->selectedEntryIDs.single();
    if (single == nullptr) return std::nullopt;
    return *single;
}

std::vector<ArchiveEntry> ArchiveBrowser::selectedEntries() const {
    if (!listing_) return {};
    return state_->selectedEntryIDs.entries();
}

// Filled on first use and kept until the selection or the displayed list changes; it is mutable so
// this const getter can fill it.
const EntrySelection::RowRanges& ArchiveBrowser::selectedDisplayedRows() const {
    if (!selectedDisplayedRows_) {
        selectedDisplayedRows_ = state_->selectedEntryIDs.rowsIn(displayedEntries_.entries());
    }
    return *selectedDisplayedRows_;
}

// The outer optional means the cache is filled, and the inner one means a row was found. An anchor
// that is not shown, such as one filtered out, caches "none", so the scan is not repeated on every
// call.
std::optional<std::size_t> ArchiveBrowser::selectionAnchorRow() const {
    if (!anchorRow_) {
        anchorRow_.emplace();
        if (const std::optional<ArchiveEntry>& anchor = state_->selectionAnchor) {
            const std::span<const ArchiveEntry> rows = displayedEntries_.entries();
            // Copies of an entry share one record: found by address, without comparing texts.
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const ArchiveEntry& row) {
                return row.sharesRecordWith(*anchor);
            });
            // For example, an anchor found at the third row gives 2.
            if (found != rows.end()) *anchorRow_ = static_cast<std::size_t>(found - rows.begin());
        }
    }
    return *anchorRow_;
}

// --- Rebuilding -----------------------------------------------------------------------

void ArchiveBrowser::rebuildDisplayedEntries(bool debounced) {
    // The earlier query and the pending pause are dropped first, so that only the newest rebuild
    // is meant to deliver a list.
    if (filterTask_) {
        filterTask_->cancel();
        filterTask_.reset();
    }
    searchPause_->stop();
    // Without a tab the list is empty, and the busy flag is cleared in case a background query was
    // running.
    if (!listing_) {
        setDisplayedEntries(ArchiveItemList());
        setIsFilteringAsync(false);
        return;
    }
    const ArchiveDirectoryIndex& index = *listing_->tree();
    const std::size_t entryCount = index.allEntries().size();
    // Sorting a huge folder by another column is as heavy as a search; it moves off the
    // interface thread too, so a click on a header never stalls the window.
    const bool heavySort =
        (state_->sortField != ArchiveSortField::name || !state_->sortAscending) &&
        index.children(state_->currentFolderPath.toStdString()).size() >
            kBackgroundFilterEntryCount;
    // A rebuild goes to the background when it is debounced, or when the archive has more than
    // 3500 entries and a search, filter or heavy sort applies. For example, 10000 entries sorted
    // by name ascending with no search are queried at once.
    const bool background = debounced || (entryCount > kBackgroundFilterEntryCount &&
                                          (isSearchOrFilterActive() || heavySort));
    if (!background) {
        setDisplayedEntries(snapshotOf(*listing_, *state_).run());
        setIsFilteringAsync(false);
        return;
    }
    // Set before the pause starts, so the window shows it is busy while the user is still typing.
    setIsFilteringAsync(true);
    if (debounced) {
        // The pause restarts with every keystroke; only the last text is queried.
        searchPause_->start(std::chrono::milliseconds(kSearchPauseMs));
        return;
    }
    startBackgroundFilter();
}

void ArchiveBrowser::startBackgroundFilter() {
    // Also reached from the pause timer, after the tab may have been closed.
    if (!listing_) {
        setIsFilteringAsync(false);
        return;
    }
    // A pause that elapses while a query runs replaces that query.
    if (filterTask_) filterTask_->cancel();
    setIsFilteringAsync(true);
    // Which rows of the new list are selected is worked out here too: after a sort of a
    // million selected entries, finding them row by row would stall the window.
    struct FilterResult {
        ArchiveItemList entries;
        EntrySelection::RowRanges selectedRows;
    };
    // The worker gets a copy; the same copy later tells whether the user changed the selection in
    // the meantime.
    const EntrySelection selection = state_->selectedEntryIDs;
    // Remembers which state struct this query was for; it is compared with state_ when the query
    // finishes.
    const TabBrowsingState* queried = state_;
    filterTask_ = BackgroundTask::run(
        this,
        [snapshot = snapshotOf(*listing_, *state_), selection](const TaskHandle& handle) {
            FilterResult result{snapshot.run(handle.stopToken()), {}};
            // Once cancelled, the query skips the costly row lookup.
            if (handle.isCancelled()) return result;
            result.selectedRows = selection.rowsIn(result.entries.entries());
            return result;
        },
        [this, selection, queried](TaskOutcome<FilterResult> outcome) {
            // Cleared first, so that a rebuild started from the signals below finds no task to
            // cancel.
            filterTask_.reset();
            // Showing another tab rebuilds, which cancels this; checked all the same.
            if (queried != state_) return;
            if (outcome.succeeded()) {
                std::optional<EntrySelection::RowRanges> rows;
                // The precomputed rows are used only if the selection is still the one they were
                // worked out for; otherwise the getter recomputes them against the new list.
                if (selection == state_->selectedEntryIDs) {
                    rows = std::move(outcome.value->selectedRows);
                }
                setDisplayedEntries(std::move(outcome.value->entries), std::move(rows));
            }
            // Cleared even when the query did not succeed, so the busy state does not stay on.
            setIsFilteringAsync(false);
        });
}

// Without a listing the node list is emptied, and the signal is emitted only if it held anything.
void ArchiveBrowser::rebuildSidebarFolders() {
    if (!listing_) {
        sidebarIndex_.reset();
        if (!sidebarFolders_.empty()) {
            sidebarFolders_.clear();
            emit sidebarFoldersChanged();
        }
        return;
    }
    const std::shared_ptr<const ArchiveDirectoryIndex>& tree = listing_->tree();
    std::vector<ArchiveFolderNode> shownBefore;
    // The previous nodes are handed to build only when they came from this same index; nodes built
    // from another index are never passed.
    if (sidebarIndex_.lock() == tree) shownBefore = std::move(sidebarFolders_);
    sidebarFolders_ = SidebarFolders::build(*tree, state_->expandedFolders, std::move(shownBefore));
    // A weak pointer, so remembering the index does not keep a closed archive's index alive.
    sidebarIndex_ = tree;
    emit sidebarFoldersChanged();
}

// --- Navigation and search ------------------------------------------------------------

void ArchiveBrowser::navigateToFolder(const QString& path) {
    // Going somewhere is looking there again: the search goes back to that folder's subtree.
    setSearchesWholeArchive(false);
    setCurrentFolderPath(path);
    // Clears the selection, its rows and its anchor. The byte total is then zeroed directly
    // instead of being recomputed.
    setSelectedEntryIDs(EntrySelection(), std::nullopt, std::nullopt);
    setSelectedTotalBytes(0);
    QSet<QString> expanded = state_->expandedFolders;
    QString way = path;
    // Expands every ancestor of the path; for example, "a/b/c" adds "a/b/c", "a/b" and "a".
    while (!way.isEmpty()) {
        expanded.insert(way);
        const qsizetype slash = way.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) break;
        way = way.left(slash);
    }
    // The root is always opened, also when the path is the root itself.
    expanded.insert(QString());
    setExpandedFolders(expanded);
    rebuildSidebarFolders();
    rebuildDisplayedEntries(false);
}

// For example, "a/b" gives "a", "a" gives the root "", and the root gives none.
std::optional<QString> ArchiveBrowser::folderAbove() const {
    const QString& current = state_->currentFolderPath;
    if (current.isEmpty()) return std::nullopt;
    const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : current.left(slash);
}

void ArchiveBrowser::toggleFolderExpanded(const QString& path) {
    QSet<QString> expanded = state_->expandedFolders;
    // remove() reports whether the path was there; if it was not, the path is added, so a single
    // call flips it.
    if (!expanded.remove(path)) expanded.insert(path);
    setExpandedFolders(expanded);
    rebuildSidebarFolders();
}

void ArchiveBrowser::updateSearchQuery(const QString& text) {
    if (text == state_->searchQuery) return;
    setSearchQuery(text);
    // A search that ends takes its widening with it; the next starts below the folder.
    if (!isSearchOrFilterActive() && state_->searchesWholeArchive) {
        state_->searchesWholeArchive = false;
        emit searchScopeChanged();
    }
    // Clearing the search is plain browsing again: shown at once, never after a pause.
    const bool debounced = listing_ && listing_->info().fileCount > kDebouncedSearchFileCount &&
                           !text.trimmed().isEmpty();
    // Debounced only in archives with more than 2000 files and a query that is not blank.
    rebuildDisplayedEntries(debounced);
}

void ArchiveBrowser::updateFilterKind(ArchiveFilterKind kind) {
    if (kind == state_->filterKind) return;
    setFilterKind(kind);
    // The same rule as for a search that ends: with no filter and no query left, the widened scope
    // is dropped.
    if (!isSearchOrFilterActive() && state_->searchesWholeArchive) {
        state_->searchesWholeArchive = false;
        emit searchScopeChanged();
    }
    rebuildDisplayedEntries(false);
}

// Neither sort setter rebuilds; changeSort sets both and then rebuilds once.
void ArchiveBrowser::setSortField(ArchiveSortField field) {
    if (state_->sortField == field) return;
    state_->sortField = field;
    emit sortFieldChanged();
}

void ArchiveBrowser::setSortAscending(bool ascending) {
    if (state_->sortAscending == ascending) return;
    state_->sortAscending = ascending;
    emit sortAscendingChanged();
}

void ArchiveBrowser::changeSort(ArchiveSortField field, bool ascending) {
    setSortField(field);
    setSortAscending(ascending);
    rebuildDisplayedEntries(false);
}

void ArchiveBrowser::pulseSearchFocus() {
    // A counter rather than a flag: each call gives a new value, so consecutive requests can be
    // told apart.
    ++searchFocusPulse_;
    emit searchFocusPulseChanged();
}

// --- Selection ------------------------------------------------------------------------

bool ArchiveBrowser::setSelection(const EntrySelection& selection,
                                  std::optional<EntrySelection::RowRanges> rows,
                                  std::optional<ArchiveEntry> anchor) {
    // Compared before setting, because afterwards the stored selection equals `selection`; bytes
    // are recomputed only on a real change.
    const bool changed = !(selection == state_->selectedEntryIDs);
    setSelectedEntryIDs(selection, std::move(rows), std::move(anchor));
    if (changed) recomputeSelectedBytes();
    return changed;
}

bool ArchiveBrowser::setSelectionIDs(const std::vector<std::string>& ids) {
    if (!listing_) return false;
    // Views into `ids`, valid only for the duration of this call.
    std::vector<std::string_view> views(ids.begin(), ids.end());
    return setSelection(EntrySelection::ofIDs(listing_->tree(), views));
}

bool ArchiveBrowser::selectDisplayedRows(const EntrySelection::RowRanges& rowRanges,
                                         std::optional<std::size_t> anchorRow) {
    if (!listing_) return false;
    const std::span<const ArchiveEntry> shown = displayedEntries_.entries();
    // The rows as given, clipped to the list, sorted and merged: they are kept as the
    // selection's rows, so the table never has to look them up again.
    EntrySelection::RowRanges rows;
    // Reversed ranges and ranges that start past the end are dropped, and an end past the list is
    // clipped; for example, (5, 99) on 10 rows becomes (5, 9).
    for (const auto& [first, last] : rowRanges) {
        if (first > last || first >= shown.size()) continue;
        rows.emplace_back(first, std::min(last, shown.size() - 1));
    }
    EntrySelection::RowRanges merged = EntrySelection::mergedRows(std::move(rows));
    std::vector<ArchiveEntry> chosen;
    // Entries are taken in row order from the merged ranges, so each shown row is added once.
    for (const auto& [first, last] : merged) {
        chosen.insert(chosen.end(), shown.begin() + static_cast<std::ptrdiff_t>(first),
                      shown.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    std::optional<ArchiveEntry> anchor;
    // An anchor row outside the list leaves the selection with no anchor.
    if (anchorRow && *anchorRow < shown.size()) anchor = shown[*anchorRow];
    return setSelection(EntrySelection::of(listing_->tree(), chosen), std::move(merged),
                        std::move(anchor));
}

bool ArchiveBrowser::selectAllVisible() {
    if (!listing_) return false;
    const std::span<const ArchiveEntry> shown = displayedEntries_.entries();
    EntrySelection::RowRanges rows;
    std::optional<ArchiveEntry> anchor;
    // An empty list gives an empty selection with no rows and no anchor.
    if (!shown.empty()) {
        rows.emplace_back(0, shown.size() - 1);
        anchor = shown.front();
    }
    return setSelection(EntrySelection::of(listing_->tree(), shown), std::move(rows),
                        std::move(anchor));
}

bool ArchiveBrowser::selectFirstFile() {
    if (!listing_) return false;
    const std::span<const ArchiveEntry> shown = displayedEntries_.entries();
    // Folders are skipped. If no file is shown, nothing changes and false is returned.
    for (std::size_t row = 0; row < shown.size(); ++row) {
        if (shown[row].isDirectory()) continue;
        return setSelection(EntrySelection::of(listing_->tree(), shown.subspan(row, 1)),
                            EntrySelection::RowRanges{{row, row}}, shown[row]);
    }
    return false;
}

void ArchiveBrowser::recomputeSelectedBytes() {
    if (!listing_ || state_->selectedEntryIDs.empty()) {
        setSelectedTotalBytes(0);
        return;
    }
    const ArchiveDirectoryIndex& index = *listing_->tree();
    std::int64_t total = 0;
    // Each entry's size comes from the index's effectiveSize, and the sum is clamped at INT64_MAX.
    state_->selectedEntryIDs.forEach([&](const ArchiveEntry& entry) {
        const std::int64_t size = index.effectiveSize(entry);
        // Crafted sizes must not wrap around into a negative total.
        if (size > 0 && total > INT64_MAX - size) {
            total = INT64_MAX;
        } else {
            total += size;
        }
    });
    setSelectedTotalBytes(total);
}

// --- Setters --------------------------------------------------------------------------

void ArchiveBrowser::setCurrentFolderPath(const QString& path) {
    if (state_->currentFolderPath == path) return;
    state_->currentFolderPath = path;
    emit currentFolderPathChanged();
}

void ArchiveBrowser::setSelectedEntryIDs(const EntrySelection& selection,
                                         std::optional<EntrySelection::RowRanges> rows,
                                         std::optional<ArchiveEntry> anchor) {
    // For the same selection, this only fills the row cache when it is empty; the stored anchor
    // stays and no signal is emitted.
    if (selection == state_->selectedEntryIDs) {
        if (rows && !selectedDisplayedRows_) selectedDisplayedRows_ = std::move(rows);
        return;
    }
    state_->selectedEntryIDs = selection;
    state_->selectionAnchor = std::move(anchor);
    selectedDisplayedRows_ = std::move(rows);
    // The anchor row belongs to the old anchor and is found again on demand.
    anchorRow_.reset();
    emit selectedEntryIDsChanged();
}

void ArchiveBrowser::setSearchQuery(const QString& text) {
    if (state_->searchQuery == text) return;
    state_->searchQuery = text;
    emit searchQueryChanged();
}

void ArchiveBrowser::setFilterKind(ArchiveFilterKind kind) {
    if (state_->filterKind == kind) return;
    state_->filterKind = kind;
    emit filterKindChanged();
}

void ArchiveBrowser::setExpandedFolders(const QSet<QString>& folders) {
    if (state_->expandedFolders == folders) return;
    state_->expandedFolders = folders;
    emit expandedFoldersChanged();
}

void ArchiveBrowser::setDisplayedEntries(ArchiveItemList entries,
                                         std::optional<EntrySelection::RowRanges> selectedRows) {
    // The old list is moved out, so a large one can be released away from this thread.
    ArchiveItemList previous = std::exchange(displayedEntries_, std::move(entries));
    // Rows from a background query already match these entries; nullopt makes the getter recompute
    // them.
    selectedDisplayedRows_ = std::move(selectedRows);
    anchorRow_.reset();
    emit displayedEntriesChanged();
    // Letting go of a million handles costs tens of milliseconds; done off the interface
    // thread so that leaving a big search result never stalls the window.
    if (!previous.isView() && previous.size() > kBackgroundFilterEntryCount) {
        // The task holds the only reference: were one kept here, whichever side let go last
        // would free the list, and half the time that was this thread.
        auto released = std::make_shared<ArchiveItemList>(std::move(previous));
        // Only lists that are not views and have more than 3500 entries are handed off; the
        // lambda's pointer is reset inside the pool task.
        BackgroundTask::pool().start([list = std::move(released)]() mutable { list.reset(); });
    }
}

void ArchiveBrowser::setIsFilteringAsync(bool filtering) {
    // An unchanged flag emits nothing, so repeated rebuilds do not signal again and again.
    if (isFilteringAsync_ == filtering) return;
    isFilteringAsync_ = filtering;
    emit isFilteringAsyncChanged();
}

void ArchiveBrowser::setSelectedTotalBytes(std::int64_t bytes) {
    if (state_->selectedTotalBytes == bytes) return;
    state_->selectedTotalBytes = bytes;
    emit selectedTotalBytesChanged();
}

}  // namespace kelvane::app
