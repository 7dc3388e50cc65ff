// The reader of bsdtar's verbose listing: captured lines of the real tool, with names that
// need its escapes, links of both kinds, devices, and both forms of its times.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "ListingTestSupport.hpp"
#include "engine/BsdtarVerboseListingParser.hpp"

namespace kelvane {
namespace {

using testing::feedLines;
using testing::findEntry;

// 2024-03-15 12:00 local time: near enough to "Mar 10 09:30" for bsdtar to print the time,
// far from 2011.
std::chrono::system_clock::time_point middleOfMarch2024() {
    // Builds 2024-03-15 12:00 through mktime, so the reference "now" is in the machine's local
    // time, the same zone localFields reads dates back in.
    std::tm fields{};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 2;
    fields.tm_mday = 15;
    fields.tm_hour = 12;
    // With -1, mktime decides whether daylight saving applies on that date; a fixed 0 or 1 could
    // shift the hour by one.
    fields.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

// Turns an entry's date back into local calendar fields. time_point_cast first brings the date to
// system_clock's own duration so to_time_t accepts it. The optional is dereferenced, so the entry
// must carry a date.
std::tm localFields(const ArchiveEntry& entry) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(*entry.modifiedDate()));
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

TEST(BsdtarVerboseListingParserTest, ReadsEveryKindOfLineAsBsdtarPrintsIt) {
    // The empty callback means no progress reports. The time point is the "now" against which
    // year-less dates are placed.
    BsdtarVerboseListingParser parser({}, middleOfMarch2024());
    feedLines(
        "drwxr-xr-x  0 0      0           0 Mar 10 09:30 docs/\n"
        "-rw-r--r--  0 1000   100        15 Jun 26  2011 docs/file.txt\n"
        "hrw-r--r--  0 1000   100         0 Jun 26  2011 docs/hard.txt link to docs/file.txt\n"
        "-rw-r--r--  2 0      0          29 Jun 22  2021 ./foo/zzzz link to docs/file.txt\n"
        "lrwxrwxrwx  0 0      0           0 Jun 26  2011 sym -> ../outside\n"
        "crw-rw-rw-  0 0      0         1,3 Jan  5  2003 dev/null\n"
        "prw-r--r--  0 0      0           0 Jan  5  2003 dev/fifo\n"
        "-rw-r--r--  0 0      0           7 Jan  5  2003 tab\\there \\\\ back\\nnew\\303\\251\n"
        "-rw-r--r--  0 0      0           3 Jan  5  2003  leading blank\n"
        "-rw-r--r--  0 0      0           4 Jan  5  2003 my link to nothing.txt\n"
        "drwxr-xr-x  0 0      0           0 Jan  5  2003 ./\n"
        "this is no entry line\n",
        [&](std::string_view line) { parser.consumeLine(line); });

    const auto entries = parser.takeEntries();
    // Twelve lines give ten entries. Neither the "./" root line nor the non-entry line makes an
    // entry, but only the non-entry line is counted as unread.
    ASSERT_EQ(entries.size(), 10U);
    EXPECT_EQ(parser.unreadLines(), 1);

    const ArchiveEntry* docs = findEntry(entries, "docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->isDirectory());
    EXPECT_EQ(docs->kind(), ArchiveEntryKind::folder);
    // The minute form belongs to the year that puts it within half a year of now.
    const std::tm docsTime = localFields(*docs);
    // "Mar 10 09:30" has no year. March 10 is five days before the reference date, so the year
    // 2024 is chosen.
    EXPECT_EQ(docsTime.tm_year + 1900, 2024);
    EXPECT_EQ(docsTime.tm_mon, 2);
    EXPECT_EQ(docsTime.tm_mday, 10);
    EXPECT_EQ(docsTime.tm_hour, 9);
    EXPECT_EQ(docsTime.tm_min, 30);

    const ArchiveEntry* file = findEntry(entries, "docs/file.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind(), ArchiveEntryKind::file);
    EXPECT_EQ(file->uncompressedSize(), 15);
    const std::tm fileTime = localFields(*file);
    // The "Jun 26  2011" form carries a year instead of a time.
    EXPECT_EQ(fileTime.tm_year + 1900, 2011);
    EXPECT_EQ(fileTime.tm_mday, 26);

    const ArchiveEntry* hard = findEntry(entries, "docs/hard.txt");
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(hard->kind(), ArchiveEntryKind::hardLink);
    EXPECT_EQ(hard->linkTarget(), "docs/file.txt");
    // RAR and cpio mark a hard link by the suffix alone.
    const ArchiveEntry* cpioLink = findEntry(entries, "foo/zzzz");
    ASSERT_NE(cpioLink, nullptr);
    EXPECT_EQ(cpioLink->kind(), ArchiveEntryKind::hardLink);
    EXPECT_EQ(cpioLink->uncompressedSize(), 29);

    const ArchiveEntry* sym = findEntry(entries, "sym");
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->kind(), ArchiveEntryKind::symbolicLink);
    EXPECT_EQ(sym->linkTarget(), "../outside");
    EXPECT_FALSE(sym->isDirectory());

    // Escapes undone byte for byte (the id then reads a backslash as a separator).
    const ArchiveEntry* escaped = findEntry(entries, "tab\there / back\nnew\xc3\xa9");
    ASSERT_NE(escaped, nullptr);
    // rawPath keeps the backslash produced by the "\\\\" escape, while the id above reads it as
    // '/'. The octal escapes \303\251 became two raw bytes.
    EXPECT_EQ(escaped->rawPath(), "tab\there \\ back\nnew\xc3\xa9");
    // Only one space after the date separates the columns, so the second blank stays as the name's
    // first character.
    EXPECT_NE(findEntry(entries, " leading blank"), nullptr);
    // A name holding " link to " whose "target" is no entry is a plain file of that name.
    const ArchiveEntry* plain = findEntry(entries, "my link to nothing.txt");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind(), ArchiveEntryKind::file);

    const ArchiveEntry* device = findEntry(entries, "dev/null");
    ASSERT_NE(device, nullptr);
    // A device's size column holds "1,3" rather than a byte count, so its size is 0.
    EXPECT_EQ(device->uncompressedSize(), 0);
    const TarStreamFacts facts = parser.takeFacts();
    // The character device and the pipe are reported in the order they were read. The symbolic
    // link and hard links are not in this list.
    EXPECT_EQ(facts.unrestorableEntryPaths, (std::vector<std::string>{"dev/null", "dev/fifo"}));
    // Hard-link targets are keyed by the path as printed, "./" included, unlike the entry ids.
    EXPECT_EQ(facts.hardLinkTargets.at("docs/hard.txt"), "docs/file.txt");
    EXPECT_EQ(facts.hardLinkTargets.at("./foo/zzzz"), "docs/file.txt");
}

TEST(BsdtarVerboseListingParserTest, UnescapingLeavesUnknownEscapesAlone) {
    // Unknown escapes (\x, \q) and a trailing lone backslash stay as written.
    EXPECT_EQ(BsdtarVerboseListingParser::unescaped("a\\x\\q\\"), "a\\x\\q\\");
    // Three octal digits (101) give 'A', while a backslash followed by a single digit is left
    // alone.
    EXPECT_EQ(BsdtarVerboseListingParser::unescaped("\\101\\1"), "A\\1");
    EXPECT_EQ(BsdtarVerboseListingParser::unescaped("\\a\\b\\f\\r\\v"), "\a\b\f\r\v");
}

TEST(BsdtarVerboseListingParserTest, CountsFilesEveryInterval) {
    std::vector<std::int64_t> heard;
    BsdtarVerboseListingParser parser([&heard](std::int64_t count) { heard.push_back(count); },
                                      middleOfMarch2024());
    // The loop feeds 5000 one-byte files and 500 folders (i = 0, 10, …, 4990), interleaved.
    for (int i = 0; i < 5000; ++i) {
        parser.consumeLine("-rw-r--r--  0 0      0           1 Jan  5  2003 f" + std::to_string(i));
        if (i % 10 == 0) {
            parser.consumeLine("drwxr-xr-x  0 0      0           0 Jan  5  2003 d" +
                               std::to_string(i) + "/");
        }
    }
    // The callback fired at 2500 and 5000 and not in between, even with folders interleaved. The
    // interval therefore counts files, and here it works out to 2500.
    EXPECT_EQ(heard, (std::vector<std::int64_t>{2500, 5000}));
    EXPECT_EQ(parser.fileCount(), 5000);
    // totalRaw matches the sum of the size column: 5000 files of one byte each, with every folder
    // at 0.
    EXPECT_EQ(parser.totalRaw(), 5000);
}

}  // namespace
}  // namespace kelvane
