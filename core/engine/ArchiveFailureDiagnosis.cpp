#include "engine/ArchiveFailureDiagnosis.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "localization/S.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Phrases of 7-Zip and the unarchiver (lower-cased) that mean the data ends early or does
// not decode. Looked for before the "not an archive" phrases: 7-Zip says both about a
// truncated 7z ("Cannot open the file as [7z] archive", then "Unexpected end of archive").
constexpr std::array<std::string_view, 20> kDamagePhrases{
    "unexpected end",
    "attempted to read more data than was available",
    "truncated",
    "data error",
    "crc failed",
    "checksum error",
    "wrong checksum",
    "headers error",
    "corrupt",
    "error on decrunching",
    "archive parsing failed",
    "unpacking failed",
    "wrong size",
    "there are some data after the end",
    "checksum failed",
    "lzma library error",
    "zlib error",
    "bzip2 error",
    "is not valid",
    "damaged",
};

// Only looked at when no damage phrase matched any line; a hit gives a sentence that quotes
// nothing of the tool.
constexpr std::array<std::string_view, 5> kNotArchivePhrases{
    "cannot open the file as archive",
    "can not open the file as archive",
    "couldn't recognize the archive format",
    "is not archive",
    "unsupported archive",
};

// How much of a tool's line is quoted: enough for its reason, not a screenful.
constexpr std::size_t kQuoteLimit = 160;

// Lines are cut by bytes, not characters, and get an ellipsis; a line of exactly 160 bytes is
// returned whole.
std::string toolQuote(std::string_view line) {
    if (line.size() <= kQuoteLimit) return std::string(line);
    // Example: if a two-byte character sits at bytes 159 and 160, line[160] is a continuation
    // byte, cut backs up to 159, and the character is dropped whole, leaving 159 bytes before the
    // ellipsis.
    std::size_t cut = kQuoteLimit;
    // Never split a UTF-8 sequence: back up to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0U) == 0x80U) --cut;
    return std::string(line.substr(0, cut)) + "…";
}

// Empty text is not all digits, so an empty number part (as in "set.part.rar") never counts as a
// volume number.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numbered set: volume n is prefix + n (zero-padded to width) + suffix, numbered from
// `first`. `lead` names a volume outside the numbering that belongs to the set (the ".rar"
// before ".r00", the ".zip" after ".z01").
struct VolumeScheme {
    std::string prefix;
    std::size_t width = 0;
    std::string suffix;
    int first = 1;
    std::string lead;
};

// Pads on the left only; a number wider than width is kept whole. Example: prefix "set.7z.", width
// 3 and number 2 give "set.7z.002".
std::string volumeName(const VolumeScheme& scheme, int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < scheme.width) digits.insert(0, scheme.width - digits.size(), '0');
    return scheme.prefix + digits + scheme.suffix;
}

// Reads the numbering from the last extension alone, trying the schemes in order; a name with no
// dot, or whose only dot is its first character (".rar"), has no scheme.
std::optional<VolumeScheme> schemeOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot + 1);
    const std::string lowerExtension = UnicodeText::lowercased(extension);

    // "set.7z.001", "set.zip.002": the number is the whole extension.
    if (extension.size() >= 3 && allDigits(extension)) {
        // Example: "set.7z.001" gives prefix "set.7z.", width 3, first 1; the width comes from
        // this name, so volumes padded to another width are not seen.
        return VolumeScheme{name.substr(0, dot + 1), extension.size(), {}, 1, {}};
    }
    // "set.part01.rar".
    if (lowerExtension == "rar") {
        // Example: "set.part01.rar" finds ".part" at 3, giving prefix "set.part", width 2 and
        // suffix ".rar" in its original case.
        const std::size_t part = UnicodeText::lowercased(stem).rfind(".part");
        if (part != std::string::npos && allDigits(std::string_view(stem).substr(part + 5))) {
            return VolumeScheme{
                stem.substr(0, part + 5), stem.size() - part - 5, name.substr(dot), 1, {}};
        }
    }
    // "set.rar", "set.r00", "set.r01"…: the old RAR naming.
    if (lowerExtension == "rar" || (lowerExtension.size() == 3 && lowerExtension[0] == 'r' &&
                                    allDigits(std::string_view(extension).substr(1)))) {
        // The letter keeps its case, so "set.R00" looks for "set.R01"… and the lead "set.RAR";
        // numbering starts at 00, and a ".rar" without a numbered ".part" lands here too.
        const std::string letter = extension.substr(0, 1);
        return VolumeScheme{
            stem + "." + letter, 2, {}, 0, stem + "." + letter + (letter == "R" ? "AR" : "ar")};
    }
    // "set.z01", "set.z02"…, "set.zip": a split ZIP.
    if (lowerExtension == "zip" || (lowerExtension.size() == 3 && lowerExtension[0] == 'z' &&
                                    allDigits(std::string_view(extension).substr(1)))) {
        // As for RAR but numbered from 01 with the ".zip" as lead: "set.z01" looks for "set.z02"…
        // and "set.zip".
        const std::string letter = extension.substr(0, 1);
        return VolumeScheme{
            stem + "." + letter, 2, {}, 1, stem + "." + letter + (letter == "Z" ? "IP" : "ip")};
    }
    return std::nullopt;
}

// A path ending in a separator has no file name, so the whole path is shown.
std::string displayName(const fs::path& archive) {
    const fs::path name = archive.filename();
    return name.empty() ? archive.string() : name.string();
}

}  // namespace

std::optional<fs::path> ArchiveFailureDiagnosis::missingVolume(const fs::path& archive) {
    const auto scheme = schemeOf(archive.filename().string());
    if (!scheme) return std::nullopt;
    // A bare name is looked for in the current folder, while the returned path keeps the archive's
    // own empty parent.
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();

    // The highest number present tells how far the set goes; a missing last volume cannot
    // be told from a set that ends there.
    int highest = -1;
    std::error_code error;
    // A listing error ends the scan quietly with what was seen so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(scheme->prefix) || !name.ends_with(scheme->suffix)) continue;
        const std::string_view digits = std::string_view(name).substr(
            scheme->prefix.size(), name.size() - scheme->prefix.size() - scheme->suffix.size());
        // Names whose middle is not exactly width digits are skipped, so "set.7z.0001" is not
        // counted beside "set.7z.001".
        if (digits.size() != scheme->width || !allDigits(digits)) continue;
        highest = std::max(highest, std::stoi(std::string(digits)));
    }
    // Nothing numbered from first upward was seen, so no gap can be named; a lone "set.rar" or
    // "set.zip" ends here without its volumes being asked for.
    if (highest < scheme->first) return std::nullopt;
    // The lead volume is reported before any gap in the numbers.
    if (!scheme->lead.empty() && !fs::exists(folder / scheme->lead, error)) {
        return archive.parent_path() / scheme->lead;
    }
    // Example: "set.7z.001" and "set.7z.003" present give highest 3, and "set.7z.002" is returned
    // as the first gap.
    for (int number = scheme->first; number <= highest; ++number) {
        const std::string name = volumeName(*scheme, number);
        if (!fs::exists(folder / name, error)) return archive.parent_path() / name;
    }
    return std::nullopt;
}

// Checks run in order and stop at the first problem; an empty path gives nothing, and a status
// error other than not-found skips straight to the volume check.
std::optional<std::string> ArchiveFailureDiagnosis::fileProblem(const fs::path& archive) {
    if (archive.empty()) return std::nullopt;
    std::error_code error;
    const fs::file_status status = fs::status(archive, error);
    if (status.type() == fs::file_type::not_found) {
        // Only this sentence shows the whole path; the others show the file name.
        return S::t("This file does not exist: ", "Bu dosya yok: ") + archive.string();
    }
    if (status.type() == fs::file_type::directory) {
        return S::t("This is a folder, not an archive: ", "Bu bir klasör, arşiv değil: ") +
               displayName(archive);
    }
    // A size that cannot be read is not taken as empty.
    if (status.type() == fs::file_type::regular && fs::file_size(archive, error) == 0 && !error) {
        return S::t("This file is empty, so it holds no archive: ",
                    "Bu dosya boş, içinde arşiv yok: ") +
               displayName(archive);
    }
    if (const auto missing = missingVolume(archive)) {
        return S::t("A volume of this archive is missing: ", "Bu arşivin bir parçası eksik: ") +
               missing->filename().string();
    }
    return std::nullopt;
}

// Lines are tried in order, and the first line holding any damage phrase is quoted as the tool
// printed it, not lower-cased.
std::optional<std::string> ArchiveFailureDiagnosis::damageVerdict(
    const fs::path& archive, const std::vector<std::string>& messageLines) {
    for (const std::string& line : messageLines) {
        const std::string lower = UnicodeText::lowercased(line);
        for (const std::string_view phrase : kDamagePhrases) {
            if (lower.find(phrase) == std::string::npos) continue;
            return damagedText(archive, line);
        }
    }
    return std::nullopt;
}

std::string ArchiveFailureDiagnosis::damagedText(const fs::path& archive,
                                                 std::string_view toolLine) {
    std::string text =
        S::t("This archive is damaged or truncated: ", "Bu arşiv hasarlı ya da eksik: ") +
        displayName(archive);
    // An empty tool line gives the sentence with the name alone.
    if (!toolLine.empty()) text += " (" + toolQuote(toolLine) + ")";
    return text;
}

// Matches only the sentence in the current interface language, so a text made in the other
// language is not recognised.
bool ArchiveFailureDiagnosis::saysDamaged(std::string_view text) {
    return text.starts_with(
        S::t("This archive is damaged or truncated: ", "Bu arşiv hasarlı ya da eksik: "));
}

bool ArchiveFailureDiagnosis::saysEndsEarly(std::string_view text) {
    const std::string prefix =
        S::t("This archive is damaged or truncated: ", "Bu arşiv hasarlı ya da eksik: ");
    if (!text.starts_with(prefix)) return false;
    // Only the tool's own words count: the prefix itself says "truncated".
    const std::string quoted = UnicodeText::lowercased(text.substr(prefix.size()));
    static constexpr std::array<std::string_view, 6> kEarlyEndPhrases{
        "unexpected end",
        "truncated",
        "unexpected eof",
        "premature end",
        "attempted to read more data than was available",
        "end of data"};
    return std::any_of(
        kEarlyEndPhrases.begin(), kEarlyEndPhrases.end(),
        [&](std::string_view phrase) { return quoted.find(phrase) != std::string::npos; });
}

bool ArchiveFailureDiagnosis::saysNotAnArchive(std::string_view text) {
    return text.starts_with(S::t("This file is not an archive, or its format is not supported: ",
                                 "Bu dosya bir arşiv değil ya da biçimi desteklenmiyor: "));
}

std::optional<std::string> ArchiveFailureDiagnosis::toolVerdict(
    const fs::path& archive, const std::vector<std::string>& messageLines) {
    if (auto damage = damageVerdict(archive, messageLines)) return damage;
    for (const std::string& line : messageLines) {
        const std::string lower = UnicodeText::lowercased(line);
        for (const std::string_view phrase : kNotArchivePhrases) {
            if (lower.find(phrase) == std::string::npos) continue;
            return S::t("This file is not an archive, or its format is not supported: ",
                        "Bu dosya bir arşiv değil ya da biçimi desteklenmiyor: ") +
                   displayName(archive);
        }
    }
    return std::nullopt;
}

// A problem the file system shows wins over anything the tools said.
std::optional<std::string> ArchiveFailureDiagnosis::describe(
    const fs::path& archive, const std::vector<std::string>& messageLines) {
    if (auto problem = fileProblem(archive)) return problem;
    return toolVerdict(archive, messageLines);
}

}  // namespace kelvane
