// What an entry is: a file, a folder, or a link to another path.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/RawValueEnum.hpp"

namespace kelvane {

// `symbolicLink`: a link by path, which may point anywhere (inside the archive, outside it,
// nowhere). `hardLink`: a second name of a file stored elsewhere in the archive, whose
// size and content are that file's.
enum class ArchiveEntryKindCase : std::uint8_t { file, folder, symbolicLink, hardLink };

class ArchiveEntryKind final
    : public RawValueEnum<ArchiveEntryKind, ArchiveEntryKindCase, std::string_view, 4> {
public:
    using enum ArchiveEntryKindCase;
    using RawValueEnum::RawValueEnum;

    static constexpr std::array<std::pair<ArchiveEntryKindCase, std::string_view>, 4> kRawValues{{
        {file, "file"},
        {folder, "folder"},
        {symbolicLink, "symbolicLink"},
        {hardLink, "hardLink"},
    }};

    [[nodiscard]] constexpr bool isLink() const {
        return value() == symbolicLink || value() == hardLink;
    }
};

// The link an entry is, when it is one: its kind and its target exactly as the archive
// stores it (a symbolic link's target text; a hard link's target entry path).
struct ArchiveEntryLink {
    ArchiveEntryKind kind = ArchiveEntryKind::file;
    std::string_view target;
};

}  // namespace kelvane
