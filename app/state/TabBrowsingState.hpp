// Where the user is in one archive: the folder, the selection, the search, the filter, the
// order and the open folders of the sidebar. A tab keeps its own; the browser works on the
// shown tab's directly, so leaving a tab and coming back needs no copying.
#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "model/ArchiveEntry.hpp"
#include "model/ArchiveFilterKind.hpp"
#include "model/ArchiveSortField.hpp"
#include "state/EntrySelection.hpp"

namespace kelvane::app {

struct TabBrowsingState {
    QString currentFolderPath;
    EntrySelection selectedEntryIDs;
    // The byte total of the selection; the selection and the listing never change without
    // it being worked out again, so coming back to a tab needs no new count over a million
    // entries.
    std::int64_t selectedTotalBytes = 0;
    // The entry a Shift selection extends from: the one the selection began with.
    std::optional<ArchiveEntry> selectionAnchor;
    QString searchQuery;
    // A search (or filter) looks below the current folder; the user may widen it to the
    // whole archive until the search ends or another folder is shown.
    bool searchesWholeArchive = false;
    ArchiveFilterKind filterKind = ArchiveFilterKind::all;
    ArchiveSortField sortField = ArchiveSortField::name;
    bool sortAscending = true;
    QSet<QString> expandedFolders{QString()};
};

}  // namespace kelvane::app
