/*
 * Parses bsdtar's verbose listing line by line into ArchiveEntry records while keeping running
 * counts and totals. consumeLine splits off eight space-separated columns with nextToken and picks
 * the entry kind from the first mode character and the link separators. It then undoes escapes
 * with `unescaped` and dates the entry with timeOf, which builds timestamp text for
 * FastTimestampParser and reuses one LocalMinuteCache across lines. Hard link detection for plain
 * files consults isKnownPath, a lazily built set of views into the entries already stored.
 * takeEntries resets that set before the entries are handed out.
 */
#include "engine/BsdtarVerboseListingParser.hpp"

#include <array>
#include <ctime>
#include <utility>

#include "engine/FastTimestampParser.hpp"
#include "engine/StrictDecimal.hpp"
#include "model/SaturatingArithmetic.hpp"

namespace kelvane {
namespace {

// Both separators include their spaces, and find takes the first occurrence. A name that itself
// contains a separator is therefore split at that first place.
constexpr std::string_view kSymbolicLinkSeparator = " -> ";
constexpr std::string_view kHardLinkSeparator = " link to ";
// bsdtar prints the year instead of the time for entries further than this from now.
constexpr std::int64_t kHalfYearSeconds = 365LL * 86400 / 2;

// Splits the next space-separated token off the front of `text`.
std::string_view nextToken(std::string_view& text) {
    // Leading spaces are skipped, but the spaces after the token stay in `text`. After the eighth
    // column, consumeLine relies on that to find the space before the name. An empty token comes
    // back when only spaces remain.
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ') ++end;
    const std::string_view token = text.substr(start, end - start);
    text.remove_prefix(end);
    return token;
}

int monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        // Matching is exact and case-sensitive: "Jan" gives 1, "Dec" gives 12, and anything else
        // gives 0, which timeOf rejects.
        if (kMonths[i] == name) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The mode letters for character devices, block devices, FIFOs and sockets. These entries get size
// 0 and are recorded as unrestorable.
bool isSpecialType(char type) { return type == 'c' || type == 'b' || type == 'p' || type == 's'; }

}  // namespace

BsdtarVerboseListingParser::BsdtarVerboseListingParser(
    std::function<void(std::int64_t)> onCountUpdate, std::chrono::system_clock::time_point now)
    : onCountUpdate_(std::move(onCountUpdate)), now_(now), nowLocalYear_(localYear(now)) {
    entries_.reserve(512);
}

int BsdtarVerboseListingParser::localYear(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // tm_year counts years since 1900.
    return local.tm_year + 1900;
}

std::string BsdtarVerboseListingParser::unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A plain byte, or a backslash that ends the text, is copied as is.
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        const char next = text[i + 1];
        // All three digits must be present and octal. For example, "\101" becomes the byte 65
        // ('A'), since 1*64 + 0*8 + 1 = 65, and the loop skips past the three digits.
        if (i + 3 < text.size() && isOctalDigit(next) && isOctalDigit(text[i + 2]) &&
            isOctalDigit(text[i + 3])) {
            out.push_back(static_cast<char>(((next - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                            (text[i + 3] - '0')));
            i += 3;
            continue;
        }
        char control = 0;
        switch (next) {
            case '\\': control = '\\'; break;
            case 'a': control = '\a'; break;
            case 'b': control = '\b'; break;
            case 'f': control = '\f'; break;
            case 'n': control = '\n'; break;
            case 'r': control = '\r'; break;
            case 't': control = '\t'; break;
            case 'v': control = '\v'; break;
            default: break;
        }
        // An unknown escape keeps its backslash, and the following iteration copies the next
        // character, so "\q" stays "\q".
        if (control == 0) {
            out.push_back(c);
            continue;
        }
        out.push_back(control);
        ++i;
    }
    return out;
}

std::optional<ArchiveTimestamp> BsdtarVerboseListingParser::timeOf(
    std::string_view month, std::string_view day, std::string_view timeOrYear,
    std::chrono::system_clock::time_point now, int nowLocalYear, LocalMinuteCache& cache) {
    const int monthValue = monthNumber(month);
    const auto dayValue = StrictDecimal::parseInt64(day);
    // The day is only checked against 1..31 here; a 31 in a 30-day month goes on to
    // FastTimestampParser as is.
    if (monthValue == 0 || !dayValue || *dayValue < 1 || *dayValue > 31) return std::nullopt;

    // Written by hand: this runs for every entry, and snprintf cost more than the parse.
    const auto stamp = [&](std::int64_t year, int hour,
                           int minute) -> std::optional<ArchiveTimestamp> {
        // Limiting the year to 0..9999 keeps it within the four digit slots of the template.
        if (year < 0 || year > 9999) return std::nullopt;
        std::array<char, 19> text{'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                                  ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
        const auto put = [&text](std::size_t at, std::int64_t value, std::size_t width) {
            // Digits are written right to left into a zero-filled field of the given width. For
            // example, put(5, 3, 2) leaves "03" at positions 5 and 6.
            for (std::size_t i = width; i-- > 0; value /= 10) {
                text[at + i] = static_cast<char>('0' + value % 10);
            }
        };
        put(0, year, 4);
        put(5, monthValue, 2);
        put(8, *dayValue, 2);
        put(11, hour, 2);
        put(14, minute, 2);
        // Seconds are always 00, since the listing gives at most minutes.
        return FastTimestampParser::parse(std::string_view(text.data(), text.size()), cache);
    };

    // In the HH:MM form the year is missing, so the current local year is tried first.
    if (timeOrYear.size() == 5 && timeOrYear[2] == ':') {
        const auto hour = StrictDecimal::parseInt64(timeOrYear.substr(0, 2));
        const auto minute = StrictDecimal::parseInt64(timeOrYear.substr(3, 2));
        if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
        std::int64_t year = nowLocalYear;
        auto candidate = stamp(year, static_cast<int>(*hour), static_cast<int>(*minute));
        if (!candidate) return std::nullopt;
        // The offset is in seconds from now to the candidate, with both times taken at microsecond
        // resolution before the cut to seconds.
        const auto offset = std::chrono::duration_cast<std::chrono::seconds>(
                                candidate->time_since_epoch() -
                                std::chrono::duration_cast<std::chrono::microseconds>(
                                    now.time_since_epoch()))
                                .count();
        // Half a year is 15768000 seconds. With now in early January, "Dec 20 14:00" first lands
        // about 344 days ahead, so the previous year is used. With now in late December, "Jan 3"
        // lands about 355 days behind and moves to the next year.
        if (offset > kHalfYearSeconds) {
            year -= 1;
        } else if (offset < -kHalfYearSeconds) {
            year += 1;
        } else {
            return candidate;
        }
        // The shifted year is returned without checking the offset again.
        return stamp(year, static_cast<int>(*hour), static_cast<int>(*minute));
    }
    const auto year = StrictDecimal::parseInt64(timeOrYear);
    // A year must be exactly four digits, and the entry then gets midnight of that day.
    if (!year || timeOrYear.size() != 4) return std::nullopt;
    return stamp(*year, 0, 0);
}

bool BsdtarVerboseListingParser::isKnownPath(std::string_view rawPath) {
    // Only entries appended since the last call are added. The set is therefore built on first
    // need and costs one insertion per entry over the whole listing.
    for (; knownPathsCovered_ < entries_.size(); ++knownPathsCovered_) {
        knownPaths_.insert(entries_[knownPathsCovered_].rawPath());
    }
    return knownPaths_.contains(rawPath);
}

void BsdtarVerboseListingParser::consumeLine(std::string_view line) {
    std::string_view rest = line;
    const std::string_view mode = nextToken(rest);
    const std::string_view links = nextToken(rest);
    const std::string_view uid = nextToken(rest);
    const std::string_view gid = nextToken(rest);
    const std::string_view size = nextToken(rest);
    const std::string_view month = nextToken(rest);
    const std::string_view day = nextToken(rest);
    const std::string_view timeOrYear = nextToken(rest);
    // Too few columns, or no name after the time, marks the line unread. Month and day are not
    // checked here; a bad one only makes timeOf return none. For "-rw-r--r-- 1 0 0 12 Mar 4 10:15
    // a b", `rest` is " a b" and the name becomes "a b".
    if (mode.size() < 10 || links.empty() || uid.empty() || gid.empty() || size.empty() ||
        timeOrYear.empty() || rest.size() < 2 || rest.front() != ' ') {
        ++unreadLines_;
        return;
    }
    // Only one space is removed, so a name that itself begins with spaces keeps them.
    rest.remove_prefix(1);  // the one space before the name

    const char type = mode.front();
    std::string_view namePart = rest;
    std::string_view targetPart;
    ArchiveEntryKind kind = ArchiveEntryKind::file;
    // A symbolic link line without " -> " keeps the whole rest as its name and gets an empty
    // target.
    if (type == 'l') {
        if (const std::size_t at = rest.find(kSymbolicLinkSeparator); at != std::string_view::npos) {
            namePart = rest.substr(0, at);
            targetPart = rest.substr(at + kSymbolicLinkSeparator.size());
        }
        kind = ArchiveEntryKind::symbolicLink;
    } else if (type == 'h' || type == '-') {
        if (const std::size_t at = rest.find(kHardLinkSeparator); at != std::string_view::npos) {
            const std::string_view target = rest.substr(at + kHardLinkSeparator.size());
            // Some formats mark a hard link by the suffix alone; a file whose own name holds
            // " link to " is told apart by the target, which a hard link names among the
            // entries before it.
            if (type == 'h' || isKnownPath(unescaped(target))) {
                namePart = rest.substr(0, at);
                targetPart = target;
                kind = ArchiveEntryKind::hardLink;
            }
        }
    }
    const std::string rawPath = unescaped(namePart);
    // Entries for the archive root itself are dropped without being counted as unread lines.
    if (rawPath.empty() || rawPath == "." || rawPath == "./") return;

    const bool isDirectory = type == 'd';
    // A device's size column holds its major and minor numbers.
    // A folder has no size of its own (an incremental dump lists its names as its "size").
    const std::int64_t bytes = isSpecialType(type) || isDirectory
                                   ? 0
                                   : StrictDecimal::parseInt64(size).value_or(0);
    // Targets are unescaped the same way as names; for an entry that is not a link, targetPart is
    // empty and so is `target`.
    const std::string target = unescaped(targetPart);
    // A directory is always recorded as a folder, whatever kind the link checks chose. A date that
    // does not parse leaves the timestamp empty instead of failing the line.
    entries_.emplace_back(rawPath, isDirectory, bytes, 0,
                          timeOf(month, day, timeOrYear, now_, nowLocalYear_, minuteCache_), false, std::nullopt,
                          std::nullopt, std::nullopt,
                          ArchiveEntryLink{isDirectory ? ArchiveEntryKind(ArchiveEntryKind::folder) : kind, target});
    if (isSpecialType(type)) facts_.unrestorableEntryPaths.push_back(rawPath);
    // The facts key each hard link by the link's own raw path and map it to its unescaped target.
    if (kind == ArchiveEntryKind::hardLink) facts_.hardLinkTargets.emplace(rawPath, target);
    // Folders add neither to the file count nor to the total. Devices, FIFOs and sockets count as
    // files with 0 bytes. The callback fires at 2500, 5000 and so on, and never for a partial
    // interval.
    if (!isDirectory) {
        ++fileCount_;
        totalRaw_ = SaturatingArithmetic::add(totalRaw_, bytes);
        if (onCountUpdate_ && fileCount_ % kCountUpdateInterval == 0) onCountUpdate_(fileCount_);
    }
}

std::vector<ArchiveEntry> BsdtarVerboseListingParser::takeEntries() {
    // The set's views point into the entries being moved out, so the set and its cursor are reset
    // first. A later isKnownPath rebuilds from whatever entries_ then holds.
    knownPaths_.clear();
    knownPathsCovered_ = 0;
    std::vector<ArchiveEntry> taken = std::move(entries_);
    // A moved-from vector is valid but unspecified, so clear gives it a known empty state.
    entries_.clear();
    return taken;
}

}  // namespace kelvane
