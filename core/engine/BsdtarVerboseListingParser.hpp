// Reads bsdtar's verbose listing ("-t -v --numeric-owner", run with the C.UTF-8 locale) one
// line at a time while the tool prints it. bsdtar reads what 7-Zip on this system cannot
// (RAR) or reads wrongly (sparse files, incremental dumps, compressed disc images), and
// its listing skips over file data wherever the archive allows, so a listing never
// decompresses what it does not need.
//
// A line is "MODE LINKS UID GID SIZE MON DAY HH:MM|YEAR NAME", the name followed by
// " -> TARGET" for a symbolic link and " link to TARGET" for a hard link. bsdtar escapes
// what it cannot print in names and targets ("\\", "\n", "\ooo" octal bytes); the parser
// undoes that, so names come back byte for byte. Times are printed to the minute for
// entries within half a year of now and to the day otherwise, in local time; those are
// the times the entries get.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/LocalMinuteCache.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/TarStreamFacts.hpp"

namespace kelvane {

class BsdtarVerboseListingParser final {
public:
    // The count callback hears every this many files.
    static constexpr std::int64_t kCountUpdateInterval = 2500;

    // `now` is the moment bsdtar compares entry times with to choose between the minute
    // and the year form; the year of a minute-form time is the one that puts it within
    // half a year of `now`.
    BsdtarVerboseListingParser(std::function<void(std::int64_t)> onCountUpdate,
                               std::chrono::system_clock::time_point now);

    // One line of standard output, without its line end. Lines that are not entry lines
    // are counted, not failed.
    void consumeLine(std::string_view line);

    [[nodiscard]] std::int64_t fileCount() const { return fileCount_; }
    [[nodiscard]] std::int64_t totalRaw() const { return totalRaw_; }
    [[nodiscard]] std::int64_t unreadLines() const { return unreadLines_; }
    [[nodiscard]] const std::vector<ArchiveEntry>& entries() const { return entries_; }
    [[nodiscard]] std::vector<ArchiveEntry> takeEntries();
    // Device, FIFO and socket entries, and every hard link's target.
    [[nodiscard]] const TarStreamFacts& facts() const { return facts_; }
    [[nodiscard]] TarStreamFacts takeFacts() { return std::move(facts_); }

    // `text` with bsdtar's escapes undone: "\\" a backslash, "\a \b \f \n \r \t \v" the
    // control characters, "\" and three octal digits that byte. Anything else stays.
    [[nodiscard]] static std::string unescaped(std::string_view text);

    // The point in time of "MON DAY HH:MM" or "MON DAY YEAR" in local time; none when it
    // does not read as one. `nowLocalYear` is the local year of `now`.
    [[nodiscard]] static std::optional<ArchiveTimestamp> timeOf(
        std::string_view month, std::string_view day, std::string_view timeOrYear,
        std::chrono::system_clock::time_point now, int nowLocalYear, LocalMinuteCache& cache);
    [[nodiscard]] static int localYear(std::chrono::system_clock::time_point at);

private:
    bool isKnownPath(std::string_view rawPath);

    std::function<void(std::int64_t)> onCountUpdate_;
    std::chrono::system_clock::time_point now_;
    int nowLocalYear_ = 1970;
    LocalMinuteCache minuteCache_;
    std::vector<ArchiveEntry> entries_;
    TarStreamFacts facts_;
    std::int64_t fileCount_ = 0;
    std::int64_t totalRaw_ = 0;
    std::int64_t unreadLines_ = 0;
    // The raw paths seen so far, built only when a name could hide a hard link suffix.
    std::unordered_set<std::string_view> knownPaths_;
    std::size_t knownPathsCovered_ = 0;
};

}  // namespace kelvane
