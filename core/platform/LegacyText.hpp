// Text in legacy character sets: decoding to UTF-8 and ICU's guess at which set some bytes
// are in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::LegacyText {

// `bytes` decoded from the character set ICU calls `converterName` into UTF-8; bytes that
// do not decode become U+FFFD. None when ICU does not know the set.
[[nodiscard]] std::optional<std::string> decoded(std::string_view bytes,
                                                 std::string_view converterName);

// True when every byte sequence of `bytes` decodes in that set.
[[nodiscard]] bool decodesCleanly(std::string_view bytes, std::string_view converterName);

struct Guess {
    // ICU's name of the set ("Shift_JIS", "GB18030", "windows-1251").
    std::string charsetName;
    // 0 to 100.
    std::int32_t confidence = 0;
};

// ICU's charset detection over `bytes`, best guess first.
[[nodiscard]] std::vector<Guess> detect(std::string_view bytes);

}  // namespace kelvane::LegacyText
