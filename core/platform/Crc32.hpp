// The CRC-32 archives store for each file (ZIP, 7z, RAR: the IEEE 802.3 polynomial,
// reflected, starting from and finished with all ones).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

class Crc32 final {
public:
    // Continues `crc` (0 to start) over `bytes`.
    [[nodiscard]] static std::uint32_t update(std::uint32_t crc, std::string_view bytes);

    // The CRC of a whole file, links not followed; none when it cannot be read.
    [[nodiscard]] static std::optional<std::uint32_t> ofFile(const std::filesystem::path& file);

    // Eight upper-case hex digits, as 7-Zip's listings write it.
    [[nodiscard]] static std::string text(std::uint32_t crc);
};

}  // namespace kelvane
