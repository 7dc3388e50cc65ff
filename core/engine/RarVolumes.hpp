// The files of a RAR volume set. Only an archive whose own main header says "volume" has
// neighbours that belong to it, found by RAR's naming ("name.part01.rar", "name.part02.rar"…
// or "name.rar", "name.r00", "name.r01"…) and each confirmed by its own header. Two
// independent archives that merely have digits in their names ("report-2023.rar",
// "report-2024.rar") never make a set.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/ArchiveSignature.hpp"

namespace kelvane::RarVolumes {

// The volumes of the set `archive` belongs to, first to last, as far as they follow one
// another without a gap; `archive` alone when its header (`facts`) says it is no volume
// or its name follows neither naming. When the set's first volume is missing, the set
// starts with `archive`.
[[nodiscard]] std::vector<std::filesystem::path> of(const std::filesystem::path& archive,
                                                    const ArchiveSignature& facts);

// True when the last of `volumes` says another volume follows it: the set is missing its
// end. (bsdtar reads such a set without a word and hands out garbage for the files that go
// on into the missing volume.)
[[nodiscard]] bool isCutShort(const std::vector<std::filesystem::path>& volumes,
                              const ArchiveSignature& facts);

}  // namespace kelvane::RarVolumes
