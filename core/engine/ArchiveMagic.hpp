// Whether a file is an archive by its first bytes, whatever its name: an entry that is
// itself an archive opens as one even when its name does not say so.
#pragma once

#include <filesystem>
#include <string_view>

namespace kelvane::ArchiveMagic {

// True for the leading bytes of a ZIP, 7Z, RAR, gzip, bzip2, xz, zstd, CAB, XAR or
// ar/deb file, a tar header (its "ustar" mark at offset 257) or an ISO 9660 volume
// descriptor ("CD001" at 32769).
[[nodiscard]] bool isArchiveStart(std::string_view bytes);

// The same, read from the file; false when it cannot be read.
[[nodiscard]] bool isArchiveFile(const std::filesystem::path& file);

}  // namespace kelvane::ArchiveMagic
