// The sidebar's rows: folder nodes in depth-first order from the root, each folder followed by
// its subfolders only while it is expanded; a path without a node is left out with all below
// it. A node lists the paths of all its subfolders, so building one under a folder of a
// thousand subfolders makes a thousand texts: the nodes shown before for the same index are
// taken over instead of built again, and a click in the tree builds only what it reveals.
#pragma once

#include <QSet>
#include <QString>
#include <vector>

#include "index/ArchiveDirectoryIndex.hpp"
#include "model/ArchiveFolderNode.hpp"

namespace kelvane::app {

struct SidebarFolders final {
    // The rows of `index` with `expanded` open; `shownBefore` must have been built from the
    // same index (or be empty).
    [[nodiscard]] static std::vector<ArchiveFolderNode> build(
        const ArchiveDirectoryIndex& index, const QSet<QString>& expanded,
        std::vector<ArchiveFolderNode> shownBefore);
};

}  // namespace kelvane::app
