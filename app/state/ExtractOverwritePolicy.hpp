// What an extraction from the window does with files already where it writes: ask about
// each (the default), or one of the engine's three modes for all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/ExtractOverwriteMode.hpp"
#include "model/RawValueEnum.hpp"

namespace kelvane::app {

enum class ExtractOverwritePolicyCase : std::uint8_t { ask, overwrite, skipExisting, autoRename };

class ExtractOverwritePolicy final
    : public RawValueEnum<ExtractOverwritePolicy, ExtractOverwritePolicyCase, std::string_view, 4> {
public:
    using enum ExtractOverwritePolicyCase;
    using RawValueEnum::RawValueEnum;

    static constexpr std::array<std::pair<ExtractOverwritePolicyCase, std::string_view>, 4>
        kRawValues{{
            {ask, "ask"},
            {overwrite, "overwrite"},
            {skipExisting, "skipExisting"},
            {autoRename, "autoRename"},
        }};

    // The engine's mode for every file; none when a person is asked.
    [[nodiscard]] constexpr std::optional<ExtractOverwriteMode> mode() const {
        switch (value()) {
            case ask:
                return std::nullopt;
            case overwrite:
                return ExtractOverwriteMode::overwrite;
            case skipExisting:
                return ExtractOverwriteMode::skipExisting;
            case autoRename:
                return ExtractOverwriteMode::autoRename;
        }
        return std::nullopt;
    }
};

}  // namespace kelvane::app
