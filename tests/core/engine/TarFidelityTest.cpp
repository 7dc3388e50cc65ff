// Tar archives as GNU tar and bsdtar read them, plain or compressed alike: GNU incremental
// dumps, sparse files in every format, hard links, device and FIFO entries, with the
// real-world archives of Go's and CPython's test suites and archives GNU tar makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "FormatsTestSupport.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/ChecksumService.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::extractWithEngine;
using testing::findEntry;
using testing::kRealWorld;
using testing::listed;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

// The fixture as a plain tar and gzip-compressed, in a work folder.
std::vector<fs::path> bothForms(const TemporaryFolder& work, const std::string& fixture) {
    const fs::path plain = work.path() / fixture;
    fs::copy_file(kRealWorld / fixture, plain);
    fs::permissions(plain, fs::perms::owner_write, fs::perm_options::add);
    outputOf("gzip", {"-k", "-f", plain.string()});
    return {plain, fs::path(plain.string() + ".gz")};
}

TEST(TarFidelityTest, IncrementalDumpsAndSparseFilesListAsGnuTarReadsThem) {
    const TemporaryFolder work;
    for (const fs::path& archive : bothForms(work, "go-gnu-incremental.tar")) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        const ArchiveEntry* folder = findEntry(listing.entries(), "test2");
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->isDirectory());
        const ArchiveEntry* sparse = findEntry(listing.entries(), "test2/sparse");
        ASSERT_NE(sparse, nullptr);
        // GNU tar: "-rw-r--r-- rawr/dsnet 536870912 2015-09-11 12:10 test2/sparse".
        EXPECT_NE(outputOf("tar", {"-tvf", (kRealWorld / "go-gnu-incremental.tar").string()})
                      .find("536870912"),
                  std::string::npos);
        EXPECT_EQ(sparse->uncompressedSize(), 536870912);
        EXPECT_EQ(listing.info().fileCount, 2);
        EXPECT_EQ(listing.info().extractEngine, ArchiveEngineKind::tarStream);
    }
    for (const fs::path& archive : bothForms(work, "go-sparse-formats.tar")) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        for (const std::string name :
             {"sparse-gnu", "sparse-posix-0.0", "sparse-posix-0.1", "sparse-posix-1.0"}) {
            const ArchiveEntry* entry = findEntry(listing.entries(), name);
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->uncompressedSize(), 200) << name;
        }
        for (const ArchiveEntry& entry : listing.entries()) {
            EXPECT_EQ(entry.id().find("GNUSparseFile"), std::string_view::npos) << entry.id();
        }
    }
}

// What Go's reader test says each sparse file of go-sparse-formats.tar holds: 200 bytes,
// one byte of "GoGo…Go!" at every odd offset from 1 to 189 (the sparse map its headers
// give), zeros between and after.
std::string goSparseContent() {
    std::string content(200, '\0');
    for (std::size_t k = 0; k < 95; ++k) content[2 * k + 1] = k == 94 ? '!' : (k % 2 == 0 ? 'G' : 'o');
    return content;
}

TEST(TarFidelityTest, SparseFilesExtractWithTheirContentAndPassTheTest) {
    const TemporaryFolder work;
    const std::map<std::string, std::string> expected{
        {"sparse-gnu", "file:" + goSparseContent()},
        {"sparse-posix-0.0", "file:" + goSparseContent()},
        {"sparse-posix-0.1", "file:" + goSparseContent()},
        {"sparse-posix-1.0", "file:" + goSparseContent()},
        {"end", "file:end\n"}};
    for (const fs::path& archive : bothForms(work, "go-sparse-formats.tar")) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        const fs::path out = work.path() / ("out-" + archive.filename().string());
        extractWithEngine(listing, out);
        EXPECT_EQ(treeOf(out), expected);
        EXPECT_TRUE(ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {}).passed);

        // One entry alone, as a preview or a checksum takes it.
        const fs::path cache = work.path() / ("cache-" + archive.filename().string());
        const fs::path one = CacheExtractor::extractSingleFileToCache(
            listing, *findEntry(listing.entries(), "sparse-posix-1.0"), std::nullopt, cache,
            nullptr);
        EXPECT_EQ(testing::readFile(one), goSparseContent());
    }
}

TEST(TarFidelityTest, HardLinksCarryTheirFilesSizeAndContentEverywhere) {
    const TemporaryFolder work;
    for (const fs::path& archive : bothForms(work, "go-hardlink.tar")) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        const ArchiveEntry* hard = findEntry(listing.entries(), "hard.txt");
        ASSERT_NE(hard, nullptr);
        EXPECT_EQ(hard->kind(), ArchiveEntryKind::hardLink);
        EXPECT_EQ(hard->linkTarget(), "file.txt");
        EXPECT_EQ(hard->uncompressedSize(), 15);
        const fs::path cache = work.path() / ("cache-" + archive.filename().string());
        const fs::path file =
            CacheExtractor::extractSingleFileToCache(listing, *hard, std::nullopt, cache, nullptr);
        EXPECT_EQ(testing::readFile(file),
                  outputOf("tar", {"-xOf", (kRealWorld / "go-hardlink.tar").string(), "file.txt"}));
    }
}

TEST(TarFidelityTest, NoDeviceFifoOrSocketNodeIsEverCreated) {
    // CPython's test archive holds a block device, a character device and a FIFO; as root
    // bsdtar would make real nodes of each one not excluded.
    const TemporaryFolder work;
    for (const fs::path& archive : bothForms(work, "python-testtar.tar")) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        const fs::path out = work.path() / ("out-" + archive.filename().string());
        try {
            extractWithEngine(listing, out);
        } catch (const ArchiveEngineError&) {
            // The archive holds names bsdtar refuses; what matters is what it wrote.
        }
        ASSERT_TRUE(fs::exists(out / "ustar/regtype"));
        for (const auto& [path, kind] : treeOf(out)) {
            EXPECT_TRUE(kind.starts_with("file:") || kind.starts_with("link:") || kind == "folder")
                << path << " is a " << kind;
        }
    }
}

TEST(TarFidelityTest, APlainTarIsReadTheWayCompressedOnesAreAndStaysWritable) {
    const TemporaryFolder work;
    const fs::path source = work.path() / "src";
    fs::create_directories(source / "d");
    work.write("src/d/a.txt", "alpha");
    fs::create_symlink("a.txt", source / "d/link");
    const fs::path tar = work.path() / "plain.tar";
    outputOf("tar", {"-cf", tar.string(), "-C", source.string(), "d"});
    const ArchiveListing listing = listed(tar);
    EXPECT_EQ(listing.info().formatName, "TAR");
    EXPECT_EQ(listing.info().extractEngine, ArchiveEngineKind::tarStream);
    EXPECT_TRUE(listing.info().isModifiable);
    const ArchiveEntry* link = findEntry(listing.entries(), "d/link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->kind(), ArchiveEntryKind::symbolicLink);
    EXPECT_EQ(link->linkTarget(), "a.txt");
    // A tar only bsdtar reads right is not rewritten by 7-Zip.
    EXPECT_FALSE(listed(bothForms(work, "go-sparse-formats.tar").front()).info().isModifiable);
}

}  // namespace
}  // namespace kelvane
