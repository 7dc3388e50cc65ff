// Entry names stored in a legacy character set. The ZIP format defines such names (those
// without its UTF-8 flag) as CP437, and that is what they are decoded from unless the
// names themselves say otherwise with confidence: ICU's detection for the East Asian sets
// (Shift-JIS, GBK, Big5, EUC-KR), and for Cyrillic a check that the decoded names read as
// Cyrillic words (CP866 from DOS and Windows' own ZIP folders, Windows-1251), where ICU
// knows no DOS code pages. The user may choose any other set. Names that are UTF-8 are
// never touched: they are what they say.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ArchiveEntry.hpp"
#include "model/NameEncoding.hpp"

namespace kelvane {

class LegacyNameDecoding final {
public:
    LegacyNameDecoding() = delete;

    // The set the names are most likely in: one detected with confidence, else CP437.
    // `rawNames` are names that are not UTF-8.
    [[nodiscard]] static NameEncoding detect(const std::vector<std::string_view>& rawNames);

    // The set detected with confidence, if any.
    [[nodiscard]] static std::optional<NameEncoding> confidentGuess(
        const std::vector<std::string_view>& rawNames);

    // `raw` decoded from `encoding` into UTF-8.
    [[nodiscard]] static std::string decoded(std::string_view raw, NameEncoding encoding);

    // The entries with every name that is not UTF-8 decoded from `chosen`, or from the
    // detected set when none is chosen; the set used, or none when every name is UTF-8
    // (then `entries` is left as it is). Link targets are decoded alike.
    static std::optional<NameEncoding> decodeNames(std::vector<ArchiveEntry>& entries,
                                                   std::optional<NameEncoding> chosen);
};

}  // namespace kelvane
