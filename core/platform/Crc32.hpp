// The CRC-32 that ZIP, 7Z and RAR store for each file (reflected polynomial 0xEDB88320),
// computed over a file, so a folder on disk can be compared with an archive's entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::Crc32 {

// Continues `crc` (0 to start) over the bytes.
[[nodiscard]] std::uint32_t update(std::uint32_t crc, std::string_view bytes);

// The file's CRC-32; none when it cannot be read.
[[nodiscard]] std::optional<std::uint32_t> ofFile(const std::filesystem::path& file);

// Eight upper-case hexadecimal digits, as the listers report a CRC ("CBF43926").
[[nodiscard]] std::string text(std::uint32_t crc);

}  // namespace kelvane::Crc32
