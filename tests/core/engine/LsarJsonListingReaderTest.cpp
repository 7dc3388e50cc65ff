/*
 * Checks that LsarJsonListingReader::read turns lsar's JSON listing into LsarListingContents. It
 * uses both captured tool output (zip, tar.gz, solid 7z, encrypted and commented zips) and small
 * hand-written documents. The local read helper checks that parsing succeeded and unwraps the
 * result, so each test works on plain contents. The document helper wraps bare entry objects in a
 * minimal Zip document. The tests cover totals, per-entry fields, values of the wrong JSON type,
 * document-level fallbacks to the caller's format name, and refusal of text that is not one
 * complete JSON object.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ListingTestSupport.hpp"
#include "engine/LsarJsonListingReader.hpp"

namespace kelvane {
namespace {

using testing::findEntry;
using testing::idsOf;
using testing::readFile;
using testing::testData;

// When parsing fails, the EXPECT records the failure with the JSON text and an empty
// LsarListingContents is returned, so the test goes on instead of aborting. The fallback names the
// format when lsarFormatName is missing or not a string.
LsarListingContents read(const std::string& json, std::string_view fallback = "ZIP") {
    auto contents = LsarJsonListingReader::read(json, fallback);
    EXPECT_TRUE(contents.has_value()) << json;
    return contents.value_or(LsarListingContents{});
}

// A document whose contents are the given entry objects.
std::string document(const std::string& items) {
    // Callers pass comma-separated objects without brackets; they are spliced between the array's
    // brackets as given.
    return R"({"lsarFormatName": "Zip", "lsarContents": [)" + items + "]}";
}

// The modification time recorded in the captured listings, built to whole-second precision from a
// day plus hours, minutes and seconds.
const ArchiveTimestamp kCaptureDate(std::chrono::sys_days(std::chrono::year(2024) / 1 / 31) +
                                    std::chrono::hours(12) + std::chrono::minutes(34) +
                                    std::chrono::seconds(56));

TEST(LsarJsonListingReader, CapturedZipListing) {
    const auto contents = read(readFile(testData("lsar/lsar-1.10.1-nested.zip.json")));
    EXPECT_EQ(contents.formatName, "Zip");
    EXPECT_EQ(contents.volumes, (std::vector<std::string>{"nested.zip"}));
    EXPECT_EQ(idsOf(contents.entries),
              (std::vector<std::string>{"docs", "docs/readme.md", "docs/sub", "docs/sub/big.txt",
                                        "docs/café ☕.txt", "empty", "top.txt"}));
    // Seven ids, but docs, docs/sub and empty are folders, so only four count as files.
    EXPECT_EQ(contents.fileCount, 4);
    // big.txt's 3000 bytes plus 16 from the other three files; folders add nothing.
    EXPECT_EQ(contents.totalUncompressedSize, 3016);
    // The four files' compressed sizes summed, big.txt contributing its 20.
    EXPECT_EQ(contents.totalCompressedSize, 6 + 20 + 6 + 4);
    EXPECT_FALSE(contents.isSolid);
    EXPECT_FALSE(contents.hasEncryptedEntries);

    // Debian's lsar prints the directory flag as the number 1.
    EXPECT_TRUE(findEntry(contents.entries, "empty")->isDirectory());
    const ArchiveEntry* big = findEntry(contents.entries, "docs/sub/big.txt");
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->isDirectory());
    EXPECT_EQ(big->uncompressedSize(), 3000);
    EXPECT_EQ(big->compressedSize(), 20);
    EXPECT_EQ(big->method(), "Deflate");
    // The index field is read as a number and kept as lsar gave it.
    EXPECT_EQ(big->xadIndex(), 3);
    EXPECT_EQ(big->crc32(), "98EE17E7");  // 2565740519
    EXPECT_EQ(big->modifiedDate(), kCaptureDate);
    // The compression name is kept verbatim, even lsar's word for a stored entry.
    EXPECT_EQ(findEntry(contents.entries, "docs/readme.md")->method(), "None");  // stored
}

// For a gzip-wrapped tar, lsar names the outer format, and the reader reports the listing as
// solid.
TEST(LsarJsonListingReader, CapturedCompressedTarAndSolidSevenZip) {
    const auto tar = read(readFile(testData("lsar/lsar-1.10.1-nested.tar.gz.json")));
    EXPECT_EQ(tar.formatName, "Gzip");
    EXPECT_EQ(tar.fileCount, 4);
    EXPECT_TRUE(tar.isSolid);
    EXPECT_TRUE(findEntry(tar.entries, "docs/sub")->isDirectory());
    // A folder carries no CRC field, so crc32 stays empty rather than becoming zero.
    EXPECT_EQ(findEntry(tar.entries, "docs")->crc32(), std::nullopt);

    const auto sevenZip = read(readFile(testData("lsar/lsar-1.10.1-solid.7z.json")));
    EXPECT_EQ(sevenZip.formatName, "7-Zip");
    EXPECT_TRUE(sevenZip.isSolid);
    EXPECT_EQ(sevenZip.fileCount, 4);
    // Folders report an uncompressed size of zero.
    EXPECT_EQ(findEntry(sevenZip.entries, "docs")->uncompressedSize(), 0);
}

TEST(LsarJsonListingReader, CapturedEncryptedZip) {
    const auto contents = read(readFile(testData("lsar/lsar-1.10.1-encrypted-data.zip.json")));
    EXPECT_TRUE(contents.hasEncryptedEntries);
    ASSERT_EQ(contents.entries.size(), 2U);
    EXPECT_TRUE(contents.entries[0].isEncrypted());
    // An encrypted entry still carries its CRC.
    EXPECT_EQ(contents.entries[0].crc32(), "363A3020");
}

// The folder counts toward neither fileCount nor the size totals; only a.txt's 10 and 4 do.
TEST(LsarJsonListingReader, FolderWithFileGivesTotals) {
    const auto contents = read(document(
        R"({"XADFileName": "docs", "XADIsDirectory": true},
           {"XADFileName": "docs/a.txt", "XADFileSize": 10, "XADCompressedSize": 4})"));
    ASSERT_EQ(contents.entries.size(), 2U);
    EXPECT_TRUE(contents.entries[0].isDirectory());
    EXPECT_EQ(contents.fileCount, 1);
    EXPECT_EQ(contents.totalUncompressedSize, 10);
    EXPECT_EQ(contents.totalCompressedSize, 4);
}

TEST(LsarJsonListingReader, ValuesOfUnexpectedTypesFallBackToDefaults) {
    const auto contents = read(document(R"(
        {"XADFileName": "dir/"},
        {"XADFileName": "dir2/", "XADIsDirectory": 0},
        {"XADFileName": "text-size", "XADFileSize": "123", "XADCompressedSize": "+7"},
        {"XADFileName": "bool-size", "XADFileSize": true, "XADIsDirectory": 2},
        {"XADFileName": "flags", "XADIsEncrypted": "yes", "XADIsSolid": 0,
         "XADLastModificationDate": 5, "XADCompressionName": 3, "XADIndex": "7",
         "ZipCRC32": "1"},
        {"XADFileName": "zip-crc", "ZipCRC32": 255, "RARCRC32": 1},
        {"XADFileName": "rar-crc", "ZipCRC32": "x", "RARCRC32": 4294967295},
        {"XADFileName": ""},
        {"XADFileName": 5},
        {"XADFileSize": 5}
    )"));
    // Ten objects give seven entries: an empty name, a numeric name and a missing name each drop
    // the entry. Trailing slashes are cut from ids.
    EXPECT_EQ(idsOf(contents.entries),
              (std::vector<std::string>{"dir", "dir2", "text-size", "bool-size", "flags", "zip-crc",
                                        "rar-crc"}));
    EXPECT_TRUE(contents.entries[0].isDirectory());   // trailing slash, no flag
    // 0 is not a boolean, yet as an explicit flag it still overrides the trailing slash.
    EXPECT_FALSE(contents.entries[1].isDirectory());  // the flag wins over the slash
    EXPECT_EQ(contents.entries[2].uncompressedSize(), 123);
    // Numeric strings are accepted as sizes, a leading plus sign included.
    EXPECT_EQ(contents.entries[2].compressedSize(), 7);
    // A boolean size falls back to 0.
    EXPECT_EQ(contents.entries[3].uncompressedSize(), 0);
    EXPECT_FALSE(contents.entries[3].isDirectory());  // 2 is no boolean: the name decides
    const ArchiveEntry& flags = contents.entries[4];
    EXPECT_FALSE(flags.isEncrypted());
    EXPECT_EQ(flags.modifiedDate(), std::nullopt);
    EXPECT_EQ(flags.method(), std::nullopt);
    EXPECT_EQ(flags.xadIndex(), std::nullopt);
    // Each wrong-typed field is left unset. Unlike sizes, a CRC given as a string is not parsed.
    EXPECT_EQ(flags.crc32(), std::nullopt);
    // A numeric ZipCRC32 wins over RARCRC32 and is padded to eight upper-case hex digits.
    EXPECT_EQ(contents.entries[5].crc32(), "000000FF");
    // ZipCRC32 is not a number here, so RARCRC32 is used; its maximum 32-bit value still fits.
    EXPECT_EQ(contents.entries[6].crc32(), "FFFFFFFF");
    // XADIsSolid 0 is not a boolean, so it cannot make the listing solid.
    EXPECT_FALSE(contents.isSolid);
    // Seven entries less the one folder (dir, from its slash) gives six files; only text-size adds
    // to the total.
    EXPECT_EQ(contents.fileCount, 6);
    EXPECT_EQ(contents.totalUncompressedSize, 123);
}

// A ZIP commented by Info-ZIP's zip, as lsar lists it: the comment is the archive's, with
// its CR LF line ends made LF; the one lister that reads RAR comments reads them this way.
TEST(LsarJsonListingReader, TheArchiveCommentIsRead) {
    const auto contents = read(readFile(testData("lsar/lsar-1.10.1-commented.zip.json")));
    // CR LF pairs become LF, and non-ASCII text survives.
    EXPECT_EQ(contents.comment, "Holiday pictures\nsecond line \u2615");
    EXPECT_EQ(idsOf(contents.entries), (std::vector<std::string>{"a.txt"}));
    EXPECT_TRUE(read(document(R"({"XADFileName": "a"})")).comment.empty());
    // A comment that is not a string yields an empty comment.
    EXPECT_TRUE(read(R"({"lsarProperties": {"XADComment": 5}})").comment.empty());
    // Only CR LF pairs are rewritten; a lone CR stays.
    EXPECT_EQ(read(R"({"lsarProperties": {"XADComment": "one\rtwo\r\n"}})").comment, "one\rtwo\n");
}

TEST(LsarJsonListingReader, DocumentLevelFallbacks) {
    // Without lsarFormatName the caller's fallback names the format, and without lsarProperties
    // there are no volumes.
    const auto bare = read(R"({"lsarContents": [{"XADFileName": "a"}]})", "LZH");
    EXPECT_EQ(bare.formatName, "LZH");
    EXPECT_TRUE(bare.volumes.empty());
    EXPECT_EQ(bare.entries.size(), 1U);

    // A numeric format name also falls back. Volumes come from lsarProperties.XADVolumes, and a
    // document without lsarContents has no entries.
    const auto volumes = read(
        R"({"lsarFormatName": 3, "lsarProperties": {"XADVolumes": ["a.part1.rar", "a.part2.rar", "a.part3.rar"]}})",
        "RAR");
    EXPECT_EQ(volumes.formatName, "RAR");
    EXPECT_EQ(volumes.volumes.size(), 3U);
    EXPECT_TRUE(volumes.entries.empty());

    // A single non-string element voids the whole volume list.
    EXPECT_TRUE(read(R"({"lsarProperties": {"XADVolumes": ["a", 1]}})").volumes.empty());
    EXPECT_TRUE(read(R"({"lsarProperties": {"XADVolumes": "a"}})").volumes.empty());
    // Properties given as an array rather than an object are ignored.
    EXPECT_TRUE(read(R"({"lsarProperties": []})").volumes.empty());
    // Contents given as an object rather than an array give no entries.
    EXPECT_TRUE(read(R"({"lsarContents": {"XADFileName": "a"}})").entries.empty());
    // One element that is not an object voids the whole array.
    EXPECT_TRUE(read(document(R"({"XADFileName": "a"}, 5)")).entries.empty());
}

TEST(LsarJsonListingReader, WhatIsNotAJsonObjectIsRefused) {
    // An empty string, a top-level array or string, unterminated JSON, non-JSON, and trailing text
    // after a valid object are all refused.
    for (const std::string text : {"", "[]", "\"text\"", "{\"lsarContents\": [", "not json",
                                   "{\"lsarContents\": []} trailing"}) {
        // Calls the reader directly, since the read helper would record a failure for each of
        // these.
        EXPECT_EQ(LsarJsonListingReader::read(text, "ZIP"), std::nullopt) << text;
    }
    // What the tool prints when the listing needs a password: an unterminated document.
    EXPECT_EQ(LsarJsonListingReader::read(
                  readFile(testData("lsar/lsar-1.10.1-encrypted-names.7z.json")), "7Z"),
              std::nullopt);
}

}  // namespace
}  // namespace kelvane
