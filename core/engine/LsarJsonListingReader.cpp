/*
 * Turns the unarchiver's JSON listing, parsed with simdjson's DOM parser, into
 * LsarListingContents. read takes the format name, volume names, comment and error code from the
 * top-level object, then hands each item of "lsarContents" to readEntry. readEntry appends one
 * ArchiveEntry and updates the flags, counts and totals. The small helpers give none when a key is
 * missing or its value has an unexpected type, so a bad field falls back to a default instead of
 * failing the listing. One LocalMinuteCache is shared by every entry of a call.
 */
#include "engine/LsarJsonListingReader.hpp"

#include <simdjson.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/ArchiveEngineService.hpp"
#include "engine/FastTimestampParser.hpp"
#include "model/SaturatingArithmetic.hpp"

namespace kelvane {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// A missing key gives none. The element is a view into the parser's document, so it is valid only
// while that parser lives.
std::optional<element> field(const object& entry, std::string_view key) {
    element value;
    if (entry.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// A JSON boolean, or the integer 0 or 1 standing for one.
std::optional<bool> booleanValue(const std::optional<element>& value) {
    if (!value) return std::nullopt;
    switch (value->type()) {
        case element_type::BOOL:
            return value->get_bool().value_unsafe();
        case element_type::INT64: {
            const std::int64_t number = value->get_int64().value_unsafe();
            // Any other number gives none, so the caller's default applies: an "XADIsEncrypted" of
            // 2 reads as not encrypted.
            if (number == 0 || number == 1) return number == 1;
            return std::nullopt;
        }
        case element_type::UINT64: {
            const std::uint64_t number = value->get_uint64().value_unsafe();
            if (number == 0 || number == 1) return number == 1;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> textValue(const std::optional<element>& value) {
    if (!value || value->type() != element_type::STRING) return std::nullopt;
    return value->get_string().value_unsafe();
}

std::optional<std::int64_t> integerValue(const std::optional<element>& value) {
    if (!value) return std::nullopt;
    if (value->type() == element_type::INT64) return value->get_int64().value_unsafe();
    if (value->type() == element_type::UINT64) {
        const std::uint64_t number = value->get_uint64().value_unsafe();
        // An unsigned value too large for int64, such as 2^63, gives none rather than wrapping to
        // a negative index.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::int64_t sizeValue(const std::optional<element>& value) {
    return ArchiveEngineService::int64Value(value ? &*value : nullptr);
}

// A CRC number as eight upper-case hexadecimal digits of its low 32 bits.
std::optional<std::string> crcText(const std::optional<element>& value) {
    if (!value) return std::nullopt;
    std::uint32_t crc = 0;
    switch (value->type()) {
        case element_type::INT64:
            // Only the low 32 bits are kept: 0x100000001 becomes "00000001". A double is first
            // turned into an integer by int64Value.
            crc = static_cast<std::uint32_t>(value->get_int64().value_unsafe());
            break;
        case element_type::UINT64:
            crc = static_cast<std::uint32_t>(value->get_uint64().value_unsafe());
            break;
        case element_type::DOUBLE:
            crc = static_cast<std::uint32_t>(ArchiveEngineService::int64Value(&*value));
            break;
        default:
            return std::nullopt;
    }
    // Eight digits plus the terminator. A 32-bit value padded to width 8 always fills all eight.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08" PRIX32, crc);
    return std::string(digits, 8);
}

std::vector<std::string> volumeNames(const object& document) {
    std::vector<std::string> names;
    const auto properties = field(document, "lsarProperties");
    if (!properties || properties->type() != element_type::OBJECT) return names;
    const auto volumes = field(properties->get_object().value_unsafe(), "XADVolumes");
    if (!volumes || volumes->type() != element_type::ARRAY) return names;
    const simdjson::dom::array list = volumes->get_array().value_unsafe();
    for (const element volume : list) {
        // A single non-string volume discards the whole list, so the result holds every name or
        // none.
        if (volume.type() != element_type::STRING) return {};
        names.emplace_back(volume.get_string().value_unsafe());
    }
    return names;
}

// The archive's comment ("XADComment" among the archive's properties); empty when none.
std::string archiveComment(const object& document) {
    const auto properties = field(document, "lsarProperties");
    if (!properties || properties->type() != element_type::OBJECT) return {};
    const auto comment = textValue(field(properties->get_object().value_unsafe(), "XADComment"));
    if (!comment) return {};
    // Comments written on DOS and Windows end their lines with CR LF; shown lines end in LF.
    std::string text;
    text.reserve(comment->size());
    for (std::size_t at = 0; at < comment->size(); ++at) {
        // Only a CR directly followed by LF is dropped; a lone CR stays, so "a\r\nb\r" becomes
        // "a\nb\r".
        if ((*comment)[at] == '\r' && at + 1 < comment->size() && (*comment)[at + 1] == '\n')
            continue;
        text.push_back((*comment)[at]);
    }
    return text;
}

void readEntry(const object& item, LsarListingContents& contents, LocalMinuteCache& minuteCache) {
    const auto fileName = textValue(field(item, "XADFileName"));
    // An item with no name or an empty name is skipped entirely and adds nothing to the counts.
    if (!fileName || fileName->empty()) return;

    const bool isDirectory =
        booleanValue(field(item, "XADIsDirectory")).value_or(fileName->ends_with('/'));
    const std::int64_t size = sizeValue(field(item, "XADFileSize"));
    const std::int64_t packed = sizeValue(field(item, "XADCompressedSize"));
    const bool isEncrypted = booleanValue(field(item, "XADIsEncrypted")).value_or(false);
    std::optional<ArchiveTimestamp> modified;
    if (const auto date = textValue(field(item, "XADLastModificationDate"))) {
        modified = FastTimestampParser::parse(*date, minuteCache);
    }
    auto crc = crcText(field(item, "ZipCRC32"));
    // The ZIP checksum wins; the RAR one is read only when the ZIP one is absent or not a number.
    if (!crc) crc = crcText(field(item, "RARCRC32"));
    const std::optional<std::string_view> method = textValue(field(item, "XADCompressionName"));
    const std::optional<std::int64_t> index = integerValue(field(item, "XADIndex"));
    ArchiveEntryLink link;
    // Folders are never links. A missing hard-link flag means a symbolic link, and a missing
    // destination gives an empty target.
    if (!isDirectory && booleanValue(field(item, "XADIsLink")).value_or(false)) {
        link.kind = booleanValue(field(item, "XADIsHardLink")).value_or(false)
                        ? ArchiveEntryKind::hardLink
                        : ArchiveEntryKind::symbolicLink;
        link.target = textValue(field(item, "XADLinkDestination")).value_or(std::string_view());
    }

    contents.entries.emplace_back(*fileName, isDirectory, size, packed, modified, isEncrypted,
                                  crc ? std::optional<std::string_view>(*crc) : std::nullopt,
                                  method, index, link);
    // These flags are only ever set, never cleared, so one encrypted or solid entry marks the
    // whole listing.
    if (isEncrypted) contents.hasEncryptedEntries = true;
    if (booleanValue(field(item, "XADIsSolid")).value_or(false)) contents.isSolid = true;
    // Folders count toward neither the file count nor the totals; the sums saturate instead of
    // overflowing.
    if (!isDirectory) {
        ++contents.fileCount;
        contents.totalUncompressedSize =
            SaturatingArithmetic::add(contents.totalUncompressedSize, size);
        contents.totalCompressedSize =
            SaturatingArithmetic::add(contents.totalCompressedSize, packed);
    }
}

}  // namespace

std::optional<LsarListingContents> LsarJsonListingReader::read(
    std::string_view json, std::string_view fallbackFormatName) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(json);
    element root;
    // Malformed JSON or a non-object root gives none, which differs from a document that lists
    // nothing.
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) return std::nullopt;
    if (root.type() != element_type::OBJECT) return std::nullopt;
    const object document = root.get_object().value_unsafe();

    LsarListingContents contents;
    const auto formatName = textValue(field(document, "lsarFormatName"));
    contents.formatName = formatName ? std::string(*formatName) : std::string(fallbackFormatName);
    contents.volumes = volumeNames(document);
    contents.comment = archiveComment(document);
    // A missing or non-integer "lsarError" counts as no error.
    contents.readError = integerValue(field(document, "lsarError")).value_or(0);

    const auto items = field(document, "lsarContents");
    // The top-level facts are still returned when the document has no entry array.
    if (!items || items->type() != element_type::ARRAY) return contents;
    const simdjson::dom::array array = items->get_array().value_unsafe();
    // An array with anything but objects in it counts as empty as a whole.
    for (const element item : array) {
        if (item.type() != element_type::OBJECT) return contents;
    }
    contents.entries.reserve(array.size());
    // The cache lives for one call and is shared by the timestamps of all its entries.
    LocalMinuteCache minuteCache;
    for (const element item : array) {
        readEntry(item.get_object().value_unsafe(), contents, minuteCache);
    }
    return contents;
}

}  // namespace kelvane
