// Volume sizes offered when creating a split archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/RawValueEnum.hpp"

namespace kelvane {

// Ordered from none, one unsplit archive, through 100 MB, 700 MB and 1 GB to 4 GB, the sizes
// sevenZipFlag spells out.
enum class VolumeSplitPresetCase : std::uint8_t { none, mb100, mb700, gb1, gb4 };

class VolumeSplitPreset final
    : public RawValueEnum<VolumeSplitPreset, VolumeSplitPresetCase, std::string_view, 5> {
public:
    using enum VolumeSplitPresetCase;
    using RawValueEnum::RawValueEnum;

    // Each case paired with the text it is stored and parsed as; the 5 here matches the count
    // given to RawValueEnum.
    static constexpr std::array<std::pair<VolumeSplitPresetCase, std::string_view>, 5>
        kRawValues{{
            {none, "none"},
            {mb100, "mb100"},
            {mb700, "mb700"},
            {gb1, "gb1"},
            {gb4, "gb4"},
        }};

    // The 7-Zip volume switch ("-v100m"), absent for `none`.
    [[nodiscard]] constexpr std::optional<std::string_view> sevenZipFlag() const {
        switch (value()) {
            case none: return std::nullopt;
            case mb100: return "-v100m";
            case mb700: return "-v700m";
            case gb1: return "-v1g";
            case gb4: return "-v4g";
        }
        // A value outside the five cases leaves the switch without a match and, like none, gets no
        // volume switch.
        return std::nullopt;
    }
};

}  // namespace kelvane
