/*
 * Renders archive listings as one fixed-width text line per entry for people, and as JSON objects
 * keyed by the model's field names for programs. Text goes through appendPrintable, which replaces
 * ill-formed UTF-8 with U+FFFD and escapes control characters, so no name can break a line or
 * steer the terminal. printableText applies the same treatment line by line to multi-line text.
 * Dates are first split into whole seconds and microseconds, then shown as local time in text
 * lines and as ISO 8601 UTC in JSON.
 */
#include "ListingOutput.hpp"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "Utf8Scanner.hpp"

namespace kelvane::cli::ListingOutput {
namespace {

// Whole seconds since 1970 and the microseconds past them (never negative).
std::pair<std::time_t, std::int64_t> splitSeconds(ArchiveTimestamp date) {
    // Integer division truncates toward zero, so a date before 1970 leaves a negative remainder.
    // It is moved into range by borrowing a second: -1,500,000 µs becomes -2 s and 500,000 µs.
    const auto micros = date.time_since_epoch().count();
    std::int64_t seconds = micros / 1'000'000;
    std::int64_t fraction = micros % 1'000'000;
    if (fraction < 0) {
        fraction += 1'000'000;
        --seconds;
    }
    return {static_cast<std::time_t>(seconds), fraction};
}

void appendOptionalText(JsonWriter& writer, const std::optional<std::string_view>& text) {
    if (text) {
        writer.string(*text);
    } else {
        writer.null();
    }
}

}  // namespace

std::string isoDate(ArchiveTimestamp date) {
    const auto [seconds, fraction] = splitSeconds(date);
    std::tm fields{};
    // Returns an empty string when the seconds cannot be broken down into calendar fields.
    if (::gmtime_r(&seconds, &fields) == nullptr) return {};
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
    std::string result(text, length);
    if (fraction != 0) {
        // Room for the dot, six digits and the terminator; 250 µs appends '.000250'.
        char micros[8];
        std::snprintf(micros, sizeof micros, ".%06" PRId64, fraction);
        result += micros;
    }
    result.push_back('Z');
    return result;
}

void appendPrintable(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Utf8Scanner scanner(text);
    while (!scanner.atEnd()) {
        const Utf8Scanner::Step step = scanner.next();
        // A byte sequence the scanner rejects becomes the UTF-8 encoding of U+FFFD, and the loop
        // goes on with the next step.
        if (!step.valid) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        const char32_t c = step.codePoint;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            // C0 and C1 controls, DEL: as hexadecimal escapes of the code point.
            out += "\\x";
            // Every control handled here lies below 0xA0, so two hex digits are enough; ESC (0x1B)
            // becomes '\x1b'.
            out.push_back(kHex[(c >> 4) & 0xFU]);
            out.push_back(kHex[c & 0xFU]);
        } else {
            out.append(step.bytes);
        }
    }
}

void appendEntryLine(std::string& out, const ArchiveEntry& entry) {
    char columns[96];
    // Stays '-' when the entry has no date or the local time conversion fails.
    char date[24] = "-";
    if (const auto modified = entry.modifiedDate()) {
        const std::time_t seconds = splitSeconds(*modified).first;
        std::tm fields{};
        if (::localtime_r(&seconds, &fields) != nullptr) {
            std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &fields);
        }
    }
    char kind = 'F';
    // Later checks overwrite earlier ones, so a hard link shows H even if it also reports being a
    // directory or a symbolic link.
    if (entry.isDirectory()) kind = 'D';
    if (entry.isSymbolicLink()) kind = 'L';
    if (entry.isHardLink()) kind = 'H';
    const int length =
        std::snprintf(columns, sizeof columns, "%c%c %14" PRId64 " %14" PRId64 "  %-19s  ", kind,
                      entry.isEncrypted() ? '*' : ' ', entry.uncompressedSize(),
                      entry.compressedSize(), date);
    // snprintf returns a negative count on error, and then nothing of the columns is appended.
    out.append(columns, static_cast<std::size_t>(length > 0 ? length : 0));
    // The id is shown when it is set, otherwise the raw path as stored.
    appendPrintable(out, entry.id().empty() ? entry.rawPath() : entry.id());
    if (const auto target = entry.linkTarget()) {
        out += " -> ";
        appendPrintable(out, *target);
    }
    out.push_back('\n');
}

void writeEntry(JsonWriter& writer, const ArchiveEntry& entry) {
    writer.beginObject();
    writer.key("id");
    writer.string(entry.id());
    writer.key("rawPath");
    writer.string(entry.rawPath());
    writer.key("name");
    writer.string(entry.name());
    writer.key("lowercasedName");
    writer.string(entry.lowercasedName());
    writer.key("lowercasedPath");
    writer.string(entry.lowercasedPath());
    writer.key("parentPath");
    writer.string(entry.parentPath());
    writer.key("isDirectory");
    writer.boolean(entry.isDirectory());
    writer.key("kind");
    writer.string(entry.kind().rawValue());
    writer.key("linkTarget");
    // Written as null when the entry has no link target; crc32 and method below follow the same
    // rule.
    appendOptionalText(writer, entry.linkTarget());
    writer.key("uncompressedSize");
    writer.number(entry.uncompressedSize());
    writer.key("compressedSize");
    writer.number(entry.compressedSize());
    writer.key("modifiedDate");
    if (const auto modified = entry.modifiedDate()) {
        writer.string(isoDate(*modified));
    } else {
        writer.null();
    }
    writer.key("isEncrypted");
    writer.boolean(entry.isEncrypted());
    writer.key("crc32");
    appendOptionalText(writer, entry.crc32());
    writer.key("method");
    appendOptionalText(writer, entry.method());
    writer.key("xadIndex");
    // xadIndex is written only when the entry carries one, and as null otherwise.
    if (const auto index = entry.xadIndex()) {
        writer.number(*index);
    } else {
        writer.null();
    }
    writer.key("fileExtension");
    writer.string(entry.fileExtension());
    writer.key("category");
    writer.string(entry.category().rawValue());
    writer.endObject();
}

std::string printableText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // A carriage return just before a line feed is dropped, so CRLF text prints like LF text.
        // A carriage return anywhere else is escaped as '\r'.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Line feeds are put back only between lines, so 'a\nb\n' returns 'a\nb' and a final line
        // feed leaves no empty last line.
        if (!out.empty() || end < text.size() || !line.empty()) appendPrintable(out, line);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!text.empty()) out.push_back('\n');
    }
    return out;
}

void writeInfo(JsonWriter& writer, const ArchiveInfo& info) {
    writer.beginObject();
    writer.key("url");
    writer.string(info.url.string());
    writer.key("formatName");
    writer.string(info.formatName);
    writer.key("listEngine");
    writer.string(info.listEngine.rawValue());
    writer.key("extractEngine");
    writer.string(info.extractEngine.rawValue());
    writer.key("physicalSize");
    writer.number(info.physicalSize);
    writer.key("totalUncompressedSize");
    writer.number(info.totalUncompressedSize);
    writer.key("totalCompressedSize");
    writer.number(info.totalCompressedSize);
    writer.key("fileCount");
    writer.number(info.fileCount);
    writer.key("folderCount");
    writer.number(info.folderCount);
    writer.key("isSolid");
    writer.boolean(info.isSolid);
    writer.key("hasEncryptedEntries");
    writer.boolean(info.hasEncryptedEntries);
    writer.key("isMultiVolume");
    writer.boolean(info.isMultiVolume);
    writer.key("volumeCount");
    writer.number(info.volumeCount);
    writer.key("isModifiable");
    writer.boolean(info.isModifiable);
    writer.key("isDamaged");
    writer.boolean(info.isDamaged);
    writer.key("damageReport");
    writer.string(info.damageReport);
    writer.key("loadDurationMs");
    writer.number(info.loadDurationMs);
    writer.key("nameEncoding");
    // Written as null when the archive facts carry no name encoding.
    if (info.nameEncoding) {
        writer.string(info.nameEncoding->rawValue());
    } else {
        writer.null();
    }
    writer.key("comment");
    writer.string(info.comment);
    writer.endObject();
}

}  // namespace kelvane::cli::ListingOutput
