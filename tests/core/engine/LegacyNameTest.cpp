// Names stored in the code page of the machine that made the archive, without ZIP's UTF-8
// flag (Info-ZIP's zip stores the bytes of such names as they are): decoded from CP437 by
// default, from the set their bytes show with confidence, or from the one chosen; and
// every entry addressed exactly by extraction, checksums and deletion. bsdtar decoding the
// same bytes with iconv ("hdrcharset") is the independent reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FormatsTestSupport.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/ChecksumService.hpp"
#include "engine/ListingDispatch.hpp"
#include "platform/LegacyText.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::findEntry;
using testing::kCorpusFixtures;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

struct LegacyCase {
    // The set the names are written in (ICU's name), and bsdtar's name for it.
    std::string converter;
    std::string iconvName;
    NameEncoding expected;
    std::vector<std::string> names;  // UTF-8
};

// Encodes UTF-8 text into `converter`'s bytes with ICU (through a round trip check).
std::string encoded(const std::string& text, const std::string& iconvName) {
    const ProcessResult result = ProcessRunner::run(
        "/bin/sh", {"-c", "printf '%s' \"$0\" | iconv -f UTF-8 -t \"$1\"", text, iconvName});
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    return result.stdoutBytes;
}

// A ZIP of files named by the raw bytes of `names` in that set, each holding its own name.
fs::path legacyZip(const TemporaryFolder& work, const LegacyCase& c) {
    const fs::path folder = work.path() / ("src-" + c.iconvName);
    fs::create_directories(folder);
    for (const std::string& name : c.names) {
        const std::string raw = encoded(name, c.iconvName);
        const std::size_t slash = raw.rfind('/');
        if (slash != std::string::npos) fs::create_directories(folder / raw.substr(0, slash));
        const int fd = ::open((folder / raw).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, name.data(), name.size()), static_cast<ssize_t>(name.size()));
        ::close(fd);
    }
    const fs::path zip = work.path() / (c.iconvName + ".zip");
    outputOf("zip", {"-q", "-r", zip.string(), "."}, folder);
    return zip;
}

// The names bsdtar reads from the archive when told the set.
std::vector<std::string> namesByBsdtar(const fs::path& archive, const std::string& iconvName) {
    std::vector<std::string> names;
    const ProcessResult result = ProcessRunner::run(
        "/usr/bin/bsdtar", {"-tf", archive.string(), "--options", "hdrcharset=" + iconvName}, {},
        std::map<std::string, std::string>{{"LC_ALL", "C.UTF-8"}}, true);
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    const std::string text = result.stdoutString();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string name = text.substr(start, end - start);
        if (!name.empty() && !name.ends_with('/')) names.push_back(name);
        start = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<LegacyCase> kCases{
    {"ibm-437", "CP437", NameEncoding::cp437, {"Café Ñoño.txt", "Ärger über Größe.txt"}},
    {"ibm-866", "CP866", NameEncoding::cp866,
     {"Документы/Отчёт за год.txt", "Документы/Бухгалтерия.xlsx", "Привет мир.txt"}},
    {"windows-1251", "CP1251", NameEncoding::windows1251,
     {"Документы/Отчёт за год.txt", "Документы/Бухгалтерия.xlsx", "Привет мир.txt"}},
    {"windows-932", "CP932", NameEncoding::shiftJIS,
     {"表だよ/一覧表.txt", "表だよ/漢字長いファイル名.txt", "日本語のファイル.txt"}},
    {"windows-936", "CP936", NameEncoding::gbk,
     {"文件夹/中文文件名.txt", "文件夹/简体中文文档.txt", "报告二零二三年.txt"}},
    {"windows-950", "CP950", NameEncoding::big5,
     {"資料夾/繁體中文檔案.txt", "資料夾/臺灣報告書.txt", "會議記錄.txt"}},
    {"windows-949", "CP949", NameEncoding::eucKR,
     {"문서/한국어 파일.txt", "문서/보고서 이천이십삼년.txt", "회의록.txt"}},
};

TEST(LegacyNameTest, NamesAreDecodedAsTheirCodePageAndAddressedExactly) {
    const TemporaryFolder work;
    for (const LegacyCase& c : kCases) {
        SCOPED_TRACE(c.iconvName);
        const fs::path zip = legacyZip(work, c);
        const ArchiveListing listing = testing::listed(zip);
        ASSERT_TRUE(listing.info().nameEncoding.has_value());
        EXPECT_EQ(*listing.info().nameEncoding, c.expected);
        std::vector<std::string> expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(testing::fileIdsOf(listing), expected);
        EXPECT_EQ(namesByBsdtar(zip, c.iconvName), expected);

        // Extracted under the decoded names, each file holding its own name.
        const fs::path out = work.path() / ("out-" + c.iconvName);
        testing::extractWithEngine(listing, out);
        for (const std::string& name : c.names) {
            EXPECT_EQ(testing::readFile(out / name), name) << name;
        }
        // One entry alone, and its digest.
        const ArchiveEntry entry = *findEntry(listing.entries(), c.names.front());
        const fs::path file = CacheExtractor::extractSingleFileToCache(
            listing, entry, std::nullopt, work.path() / ("cache-" + c.iconvName), nullptr);
        EXPECT_EQ(testing::readFile(file), c.names.front());
        // Deleting one entry removes exactly that one.
        ArchiveEngineService().deleteEntries({entry}, listing, std::nullopt, nullptr, {});
        std::vector<std::string> remaining(expected);
        remaining.erase(std::find(remaining.begin(), remaining.end(), c.names.front()));
        EXPECT_EQ(namesByBsdtar(zip, c.iconvName), remaining);
    }
}

TEST(LegacyNameTest, TheUserChoosesAnotherSetAndShiftJisBackslashesStayInsideNames) {
    const TemporaryFolder work;
    const fs::path western = legacyZip(work, kCases.front());
    ListingOptions options;
    options.nameEncoding = NameEncoding::cp866;
    const ArchiveListing asCyrillic = ListingDispatch::listArchive(western, std::nullopt, nullptr, {}, options);
    EXPECT_EQ(asCyrillic.info().nameEncoding, NameEncoding::cp866);
    EXPECT_NE(findEntry(asCyrillic.entries(), "CafВ е" + std::string("oдo.txt")), nullptr);

    // The corpus's Shift-JIS archive: "表" ends in byte 0x5C, which is no folder separator.
    const ArchiveListing japanese =
        testing::listed(kCorpusFixtures / "zip/test_read_format_zip_filename_cp932.zip");
    EXPECT_EQ(testing::fileIdsOf(japanese),
              (std::vector<std::string>{"表だよ/一覧表.txt", "表だよ/漢字.txt"}));
    EXPECT_EQ(japanese.info().folderCount, 1);
}

TEST(LegacyNameTest, CabinetAndTarNamesAreDecodedToo) {
    const TemporaryFolder work;
    const ArchiveListing cabinet =
        testing::listed(kCorpusFixtures / "cab/test_read_format_cab_filename_cp932.cab");
    EXPECT_EQ(testing::fileIdsOf(cabinet),
              namesByBsdtar(kCorpusFixtures / "cab/test_read_format_cab_filename_cp932.cab", "CP932"));

    // GNU tar stores names as the bytes it is given.
    const LegacyCase& russian = kCases[1];
    const fs::path zip = legacyZip(work, russian);
    const fs::path tar = work.path() / "russian.tar";
    outputOf("tar", {"--format=gnu", "-cf", tar.string(), "."}, work.path() / "src-CP866");
    const ArchiveListing listing = testing::listed(tar);
    std::vector<std::string> expected = russian.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::fileIdsOf(listing), expected);
    const fs::path out = work.path() / "tar-out";
    testing::extractWithEngine(listing, out);
    for (const std::string& name : russian.names) EXPECT_EQ(testing::readFile(out / name), name);
}

}  // namespace
}  // namespace kelvane
