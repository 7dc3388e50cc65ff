/*
 * Builds the sidebar rows with a depth-first walk from the root folder. Walk first indexes the
 * previously shown nodes by id. Each path it visits is then either taken from those nodes or built
 * from the index, and the slot recorded in order_ says which. rows() moves every node into the
 * result in visiting order. The string views used as map keys and pending paths point into nodes
 * that stay in place until rows() runs.
 */
#include "state/SidebarFolders.hpp"

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kelvane::app {
namespace {

// Where a row's node comes from: the rows shown before, or those built by this walk.
struct Slot {
    // True when the node comes from shownBefore_, false when it comes from built_.
    bool wasShown = false;
    // The node's position in whichever of the two containers `wasShown` names.
    std::size_t at = 0;
};

class Walk final {
public:
    Walk(const ArchiveDirectoryIndex& index, const QSet<QString>& expanded,
         std::vector<ArchiveFolderNode>& shownBefore)
        : index_(index), expanded_(expanded), shownBefore_(shownBefore) {
        // Keys are views of the ids inside shownBefore. They stay valid because that vector is
        // never resized during the walk. With duplicate ids, the first node wins.
        byPath_.reserve(shownBefore.size());
        for (std::size_t at = 0; at < shownBefore.size(); ++at) {
            byPath_.emplace(shownBefore[at].id, at);
        }
    }

    // Depth first, a folder before its subfolders; a collapsed folder hides its subtree.
    void run() {
        // The empty path is the root; it is the first path visited.
        std::vector<std::string_view> pending{std::string_view()};
        while (!pending.empty()) {
            const std::string_view path = pending.back();
            pending.pop_back();
            const ArchiveFolderNode* node = visit(path);
            // A path the index has no node for is dropped together with everything below it.
            if (node == nullptr || !isExpanded(path)) continue;
            // Subfolders are pushed in reverse, so the first one is popped, and shown, first.
            for (auto sub = node->directSubfolderPaths.rbegin();
                 sub != node->directSubfolderPaths.rend(); ++sub) {
                pending.emplace_back(*sub);
            }
        }
    }

    [[nodiscard]] std::vector<ArchiveFolderNode> rows() {
        std::vector<ArchiveFolderNode> rows;
        rows.reserve(order_.size());
        for (const Slot& slot : order_) {
            // Moves nodes out, so rows() gives a full result only on its first call.
            rows.push_back(slot.wasShown ? std::move(shownBefore_[slot.at])
                                         : std::move(built_[slot.at]));
        }
        return rows;
    }

private:
    const ArchiveFolderNode* visit(std::string_view path) {
        // A node shown before is reused as it is, without asking the index again.
        if (const auto found = byPath_.find(path); found != byPath_.end()) {
            order_.push_back({true, found->second});
            return &shownBefore_[found->second];
        }
        std::optional<ArchiveFolderNode> fresh = index_.folderNode(path);
        if (!fresh) return nullptr;
        order_.push_back({false, built_.size()});
        // built_ is a deque, so the returned pointer and its subfolder views survive later
        // emplace_back calls.
        return &built_.emplace_back(std::move(*fresh));
    }

    [[nodiscard]] bool isExpanded(std::string_view path) const {
        // `expanded` holds QStrings, so each path view is converted as UTF-8 for the lookup.
        return expanded_.contains(
            QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    }

    const ArchiveDirectoryIndex& index_;
    const QSet<QString>& expanded_;
    std::vector<ArchiveFolderNode>& shownBefore_;
    std::unordered_map<std::string_view, std::size_t> byPath_;
    std::vector<Slot> order_;
    std::deque<ArchiveFolderNode> built_;  // stays in place while the walk reads it
};

}  // namespace

std::vector<ArchiveFolderNode> SidebarFolders::build(const ArchiveDirectoryIndex& index,
                                                     const QSet<QString>& expanded,
                                                     std::vector<ArchiveFolderNode> shownBefore) {
    // `shownBefore` is owned by this call, so the walk may move nodes out of it.
    Walk walk(index, expanded, shownBefore);
    walk.run();
    return walk.rows();
}

}  // namespace kelvane::app
