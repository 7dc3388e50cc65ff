// Archives whose route must be chosen by what they hold: a disc image compressed with
// zisofs (7-Zip hands out the compressed bytes, bsdtar decodes them), ZIP archives with
// bytes in front of them (self-extractors, Go's prefixed test archive), and conversions,
// which keep every entry the archive holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormatsTestSupport.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/ChecksumService.hpp"
#include "model/CreateArchiveOptions.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::extractWithEngine;
using testing::findEntry;
using testing::kCorpusFixtures;
using testing::kRealWorld;
using testing::listed;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

TEST(FormatRoutesTest, ZisofsFilesAreDecodedEverywhere) {
    const TemporaryFolder work;
    const fs::path iso = kCorpusFixtures / "iso/test_read_format_iso_zisofs.iso";
    const fs::path reference = work.path() / "bsdtar";
    fs::create_directories(reference);
    outputOf("bsdtar", {"-xf", iso.string(), "-C", reference.string()});

    const ArchiveListing listing = listed(iso);
    const ArchiveEntry* file = findEntry(listing.entries(), "file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->uncompressedSize(), 12345684);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(reference / "file")), 12345684);

    const fs::path cached = CacheExtractor::extractSingleFileToCache(
        listing, *file, std::nullopt, work.path() / "cache", nullptr);
    EXPECT_EQ(ChecksumService::compute(cached).sha256, testing::sha256Of(reference / "file"));
    const fs::path out = work.path() / "out";
    extractWithEngine(listing, out);
    EXPECT_EQ(treeOf(out), treeOf(reference));
    EXPECT_TRUE(ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {}).passed);
}

TEST(FormatRoutesTest, ArchivesAfterOtherBytesOpen) {
    const TemporaryFolder work;
    work.write("src/a.txt", "alpha");
    work.write("src/sub/b.txt", "beta");
    const fs::path plain = work.path() / "plain.zip";
    outputOf("zip", {"-q", "-r", plain.string(), "."}, work.path() / "src");
    // A self-extractor's program in front of the archive, as "cat stub x.zip" makes one.
    const fs::path prefixed = work.path() / "prefixed.zip";
    {
        std::ofstream out(prefixed, std::ios::binary);
        out << "MZ" << std::string(4094, '\x90') << testing::readFile(plain);
    }
    for (const fs::path& archive : {kRealWorld / "go-test-prefix.zip", prefixed}) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        EXPECT_FALSE(listing.entries().empty());
        EXPECT_FALSE(listing.info().isModifiable);
        const fs::path reference = work.path() / ("unzip-" + archive.filename().string());
        // unzip warns about the bytes in front and exits 1, having read everything.
        (void)ProcessRunner::run("/usr/bin/unzip", {"-q", archive.string(), "-d", reference.string()});
        const fs::path out = work.path() / ("out-" + archive.filename().string());
        extractWithEngine(listing, out);
        EXPECT_EQ(treeOf(out), treeOf(reference));
        EXPECT_TRUE(ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {}).passed);
    }
}

TEST(FormatRoutesTest, ConversionKeepsEveryEntryJunkIncluded) {
    const TemporaryFolder work;
    const fs::path zip = kCorpusFixtures / "zip/test_read_format_zip_mac_metadata.zip";
    const ArchiveListing listing = listed(zip);
    CreateArchiveOptions options;
    options.format = ArchiveCreateFormat::sevenZ;
    // What the create sheet and the command line hand a conversion by default.
    options.excludeMacJunk = true;
    const fs::path converted = work.path() / "converted.7z";
    (void)ArchiveEngineService().convertArchive(listing, converted, options, std::nullopt, nullptr,
                                                {});
    const std::string original = outputOf("7zz", {"l", "-slt", zip.string()});
    const std::string result = outputOf("7zz", {"l", "-slt", converted.string()});
    ASSERT_NE(original.find("Path = __MACOSX"), std::string::npos);
    for (const ArchiveEntry& entry : listing.entries()) {
        EXPECT_NE(result.find("Path = " + std::string(entry.id()) + "\n"), std::string::npos)
            << entry.id();
    }
}

}  // namespace
}  // namespace kelvane
