/*
 * Groups hard-link names into sets of one file with union-find over each link and its target. The
 * names_ vector owns the strings; groupOf_ and groups_ hold views into it. targetsOf builds the
 * constructor's map from entries, and membersOf and sizeMembersAlike query the result.
 */
#include "engine/HardLinkGroups.hpp"

#include <algorithm>

#include "model/SaturatingArithmetic.hpp"

namespace kelvane {

HardLinkGroups::HardLinkGroups(const std::unordered_map<std::string, std::string>& linkTargets) {
    // An empty map leaves no groups: membersOf returns nothing and sizeMembersAlike returns 0.
    if (linkTargets.empty()) return;
    // Union-find over the names, so chains (a link to a link) join one group.
    std::unordered_map<std::string_view, std::size_t> numberOf;
    // Each pair adds at most two names, so names_ never reallocates and views into it stay valid.
    names_.reserve(linkTargets.size() * 2);
    std::vector<std::size_t> parent;
    const auto number = [&](const std::string& name) {
        if (const auto found = numberOf.find(name); found != numberOf.end()) return found->second;
        names_.push_back(name);
        parent.push_back(parent.size());
        return parent.size() - 1;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    pairs.reserve(linkTargets.size());
    // `names_` grows while numbering; the views go into the map only once it is complete.
    for (const auto& [link, target] : linkTargets) {
        const std::size_t a = number(link);
        numberOf.emplace(names_[a], a);
        const std::size_t b = number(target);
        numberOf.emplace(names_[b], b);
        pairs.emplace_back(a, b);
    }
    numberOf.clear();
    // Path halving points each visited node at its grandparent, shortening later searches.
    const auto root = [&parent](std::size_t node) {
        while (parent[node] != node) {
            parent[node] = parent[parent[node]];
            node = parent[node];
        }
        return node;
    };
    // Each link's root goes under its target's root, so a chain a→b→c ends as one group.
    for (const auto& [a, b] : pairs) parent[root(a)] = root(b);

    std::unordered_map<std::size_t, std::size_t> groupOfRoot;
    for (std::size_t node = 0; node < names_.size(); ++node) {
        const std::size_t top = root(node);
        // Group numbers follow the order in which the first name of each group is reached.
        auto [found, added] = groupOfRoot.emplace(top, groups_.size());
        if (added) groups_.emplace_back();
        groups_[found->second].push_back(names_[node]);
        groupOf_.emplace(names_[node], found->second);
    }
}

std::unordered_map<std::string, std::string> HardLinkGroups::targetsOf(
    const std::vector<ArchiveEntry>& entries) {
    std::unordered_map<std::string, std::string> targets;
    for (const ArchiveEntry& entry : entries) {
        if (!entry.isHardLink()) continue;
        const std::string_view target = entry.linkTarget().value_or(std::string_view());
        if (!target.empty()) targets.emplace(entry.rawPath(), target);
    }
    return targets;
}

std::vector<std::string_view> HardLinkGroups::membersOf(std::string_view rawPath) const {
    const auto found = groupOf_.find(rawPath);
    if (found == groupOf_.end()) return {};
    return groups_[found->second];
}

std::int64_t HardLinkGroups::sizeMembersAlike(std::vector<ArchiveEntry>& entries) const {
    if (groupOf_.empty()) return 0;
    // Example: a group of "a" (0 bytes) and "b" (500) gives "a" a size of 500 and returns 500.
    std::vector<std::int64_t> largest(groups_.size(), 0);
    for (const ArchiveEntry& entry : entries) {
        if (entry.isDirectory()) continue;
        if (const auto found = groupOf_.find(entry.rawPath()); found != groupOf_.end()) {
            largest[found->second] = std::max(largest[found->second], entry.uncompressedSize());
        }
    }
    std::int64_t added = 0;
    for (ArchiveEntry& entry : entries) {
        if (entry.isDirectory()) continue;
        const auto found = groupOf_.find(entry.rawPath());
        if (found == groupOf_.end()) continue;
        const std::int64_t size = largest[found->second];
        if (size == entry.uncompressedSize()) continue;
        // The sum saturates instead of overflowing.
        added = SaturatingArithmetic::add(added, size - entry.uncompressedSize());
        entry = entry.resized(size);
    }
    return added;
}

}  // namespace kelvane
