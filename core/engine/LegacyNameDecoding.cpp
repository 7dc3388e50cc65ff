#include "engine/LegacyNameDecoding.hpp"

#include <array>
#include <cstdint>

#include "platform/LegacyText.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

// ICU's detection below this confidence is a guess, not a finding. ICU scores Big5 lower
// than the other East Asian sets for the same evidence; every guess must also decode the
// names without a single invalid sequence and give East Asian characters.
constexpr std::int32_t kConfidentDetection = 40;

// Decodes one code point of UTF-8 at `at` (the text is well-formed: it comes from ICU).
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07U;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1FU;
    }
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
        value = (value << 6U) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
    }
    at += length;
    return value;
}

std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) points.push_back(nextCodePoint(text, at));
    return points;
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isCyrillicLetter(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }
bool isCyrillicUpper(char32_t c) { return c >= 0x0400 && c <= 0x042F; }
bool isCyrillicLower(char32_t c) { return c >= 0x0430 && c <= 0x045F; }
bool isEastAsian(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// How well the names read as Cyrillic words when decoded from `encoding`: none when they
// do not (too few of their non-ASCII characters are Cyrillic letters, or those letters
// sit inside Latin words, as a Western name's accented letters would), else a score where
// lower is better (letters changing case inside a word, as the wrong Cyrillic set gives).
std::optional<std::int64_t> cyrillicOddities(std::string_view sample, NameEncoding encoding) {
    const auto text = LegacyText::decoded(sample, encoding.converterName());
    if (!text) return std::nullopt;
    const std::vector<char32_t> points = codePoints(*text);
    std::int64_t nonAscii = 0;
    std::int64_t cyrillic = 0;
    std::int64_t mixed = 0;
    std::int64_t caseChanges = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c < 0x80) continue;
        ++nonAscii;
        if (!isCyrillicLetter(c)) continue;
        ++cyrillic;
        const bool latinBefore = i > 0 && isAsciiLetter(points[i - 1]);
        const bool latinAfter = i + 1 < points.size() && isAsciiLetter(points[i + 1]);
        if (latinBefore || latinAfter) ++mixed;
        if (i > 0 && isCyrillicLower(points[i - 1]) && isCyrillicUpper(c)) ++caseChanges;
    }
    if (cyrillic < 2 || cyrillic * 10 < nonAscii * 9 || mixed * 10 > cyrillic) return std::nullopt;
    return caseChanges * 1000 + (nonAscii - cyrillic);
}

// A tool that turned every backslash of a name into a folder separator (7-Zip does for CAB,
// whose separator it is) also turned the second byte of the double-byte characters that end
// in 0x5C; a lead byte followed by "/" can only be such a character, never a separator.
std::string withSecondBytesRestored(std::string_view raw, NameEncoding encoding) {
    std::string bytes(raw);
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x81) continue;
        // Shift-JIS keeps single-byte half-width katakana in 0xA1..0xDF.
        const bool single = encoding == NameEncoding::shiftJIS && byte >= 0xA0 && byte <= 0xDF;
        if (single) continue;
        if (bytes[i + 1] == '/') bytes[i + 1] = '\\';
        ++i;
    }
    return bytes;
}

bool isDoubleByte(NameEncoding encoding) {
    return encoding == NameEncoding::shiftJIS || encoding == NameEncoding::gbk ||
           encoding == NameEncoding::big5 || encoding == NameEncoding::eucKR;
}

std::optional<NameEncoding> eastAsianGuess(std::string_view raw) {
    // ICU judges the bytes with double-byte characters whole again.
    for (const LegacyText::Guess& guess :
         LegacyText::detect(withSecondBytesRestored(raw, NameEncoding::gbk))) {
        if (guess.confidence < kConfidentDetection) break;
        std::optional<NameEncoding> encoding;
        if (guess.charsetName == "Shift_JIS") encoding = NameEncoding::shiftJIS;
        if (guess.charsetName == "GB18030") encoding = NameEncoding::gbk;
        if (guess.charsetName == "Big5") encoding = NameEncoding::big5;
        if (guess.charsetName == "EUC-KR") encoding = NameEncoding::eucKR;
        if (!encoding) continue;
        const std::string sample = withSecondBytesRestored(raw, *encoding);
        if (!LegacyText::decodesCleanly(sample, encoding->converterName())) continue;
        const auto text = LegacyText::decoded(sample, encoding->converterName());
        if (!text) continue;
        for (const char32_t c : codePoints(*text)) {
            if (isEastAsian(c)) return encoding;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<NameEncoding> LegacyNameDecoding::confidentGuess(
    const std::vector<std::string_view>& rawNames) {
    std::string sample;
    for (const std::string_view name : rawNames) {
        sample.append(name);
        sample.push_back('\n');
    }
    if (sample.empty()) return std::nullopt;
    if (const auto eastAsian = eastAsianGuess(sample)) return eastAsian;

    std::optional<NameEncoding> best;
    std::int64_t bestScore = 0;
    for (const NameEncoding candidate : {NameEncoding(NameEncoding::cp866),
                                         NameEncoding(NameEncoding::windows1251)}) {
        const auto score = cyrillicOddities(sample, candidate);
        if (score && (!best || *score < bestScore)) {
            best = candidate;
            bestScore = *score;
        }
    }
    return best;
}

NameEncoding LegacyNameDecoding::detect(const std::vector<std::string_view>& rawNames) {
    return confidentGuess(rawNames).value_or(NameEncoding::cp437);
}

std::string LegacyNameDecoding::decoded(std::string_view raw, NameEncoding encoding) {
    const std::string bytes =
        isDoubleByte(encoding) ? withSecondBytesRestored(raw, encoding) : std::string(raw);
    return LegacyText::decoded(bytes, encoding.converterName())
        .value_or(UnicodeText::repairedUtf8(raw));
}

std::optional<NameEncoding> LegacyNameDecoding::decodeNames(std::vector<ArchiveEntry>& entries,
                                                            std::optional<NameEncoding> chosen) {
    std::vector<std::size_t> legacy;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!UnicodeText::isValidUtf8(entries[i].rawPath())) legacy.push_back(i);
    }
    if (legacy.empty()) return std::nullopt;
    NameEncoding encoding = NameEncoding::cp437;
    if (chosen) {
        encoding = *chosen;
    } else {
        std::vector<std::string_view> names;
        names.reserve(legacy.size());
        for (const std::size_t i : legacy) names.push_back(entries[i].rawPath());
        encoding = detect(names);
    }
    for (const std::size_t i : legacy) {
        const ArchiveEntry& entry = entries[i];
        const std::string path = decoded(entry.rawPath(), encoding);
        std::string target;
        if (const auto link = entry.linkTarget()) {
            target = UnicodeText::isValidUtf8(*link) ? std::string(*link) : decoded(*link, encoding);
        }
        entries[i] = ArchiveEntry(entry.rawPath(), entry.isDirectory(), entry.uncompressedSize(),
                                  entry.compressedSize(), entry.modifiedDate(),
                                  entry.isEncrypted(), entry.crc32(), entry.method(),
                                  entry.xadIndex(), {entry.kind(), target}, path);
    }
    return encoding;
}

}  // namespace kelvane
