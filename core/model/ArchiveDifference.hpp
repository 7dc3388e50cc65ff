// One path on which two archives, or an archive and a folder, differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvane {

struct ArchiveDifference {
    enum class Kind : std::uint8_t {
        // Only the second side has it.
        added,
        // Only the first side has it.
        removed,
        // Both have it, with other sizes.
        changedSize,
        // Both have it, same size, other CRC.
        changedContent,
        // A file on one side, a folder on the other.
        changedKind,
    };

    std::string path;
    Kind kind = Kind::added;
    bool isFolder = false;
    std::int64_t firstSize = 0;
    std::int64_t secondSize = 0;

    friend bool operator==(const ArchiveDifference&, const ArchiveDifference&) = default;
};

}  // namespace kelvane
