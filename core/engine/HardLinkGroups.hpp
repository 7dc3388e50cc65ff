// The names of one file that an archive stores as hard links. Tar stores the data with the
// first name and later names as links to it; cpio (and so RPM) stores it with the last
// name of the group and the earlier names empty. Either way every name of a group is the
// same file: it shows the size of the one that carries the data, and extracting any one of
// them needs the whole group, or the name that carries the data may be missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/ArchiveEntry.hpp"

namespace kelvane {

class HardLinkGroups final {
public:
    // `linkTargets`: each hard link's raw path and the raw path it links to.
    explicit HardLinkGroups(const std::unordered_map<std::string, std::string>& linkTargets);

    // Each hard link entry's raw path and its target, from entries that carry them.
    [[nodiscard]] static std::unordered_map<std::string, std::string> targetsOf(
        const std::vector<ArchiveEntry>& entries);

    [[nodiscard]] bool empty() const { return groupOf_.empty(); }

    // Every raw path of the group `rawPath` belongs to, itself included; empty when it
    // belongs to none.
    [[nodiscard]] std::vector<std::string_view> membersOf(std::string_view rawPath) const;

    // Gives every member of a group the largest size among them. Returns the bytes added to
    // the files' total.
    std::int64_t sizeMembersAlike(std::vector<ArchiveEntry>& entries) const;

private:
    // Raw path -> group number; group number -> members.
    std::unordered_map<std::string_view, std::size_t> groupOf_;
    std::vector<std::vector<std::string_view>> groups_;
    // The texts the views above point into.
    std::vector<std::string> names_;
};

}  // namespace kelvane
