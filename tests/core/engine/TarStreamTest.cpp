// Tarballs, packages and cpio archives read as their tar stream, with archives made by the
// real tools: exact names, links and times in every compression, damage as an error,
// extraction (whole, selected, the overwrite modes, the safety rules), the integrity test,
// conversion and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "model/CreateArchiveOptions.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::childProcessesNamed;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::entryWithID;
using testing::findEntry;
using testing::listed;
using testing::readFile;
using testing::runTool;
using testing::TemporaryFolder;

// The corpus lives below the fixtures folder that the build passes in as KELVANE_FIXTURES_DIR.
const fs::path kCorpus = fs::path(KELVANE_FIXTURES_DIR) / "corpus";
// kName120 is 124 bytes with its suffix. That alone is over the 100-byte name field, so it cannot
// be stored in that field even when the folders go into the prefix.
const std::string kName120 = std::string(120, 'n') + ".txt";
const std::string kFolder150 = std::string(150, 'f');
// Over 100 bytes (the plain tar name field) and over 255 (name and prefix together).
const std::string kLongPath = "deep/" + kFolder150 + "/" + kName120;
// Names a tool could misread: a blank, a leading dash that looks like an option, wildcard
// characters, both quote marks, and non-ASCII bytes.
const std::string kOddNames[] = {"with blank.txt", "-dash.txt", "st*ar?[1].txt",
                                 "quo\"te'.txt", "\xc3\xbcn\xc3\xaf.txt"};

// Creates any missing parent folders, then writes in binary mode so no newline is translated; an
// existing file is truncated.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << contents;
}

// The source tree every archive of these tests is made from.
class TarStreamTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own work folder and an
    // unaltered source tree.
    void SetUp() override {
        source_ = work_.path() / "src";
        writeFile(source_ / kLongPath, "long");
        for (const std::string& name : kOddNames) writeFile(source_ / name, "odd " + name);
        writeFile(source_ / "file.txt", "linked data");
        // hard.txt and file.txt are one inode, so the tar stores one of them as a hard link to the
        // other.
        fs::create_hard_link(source_ / "file.txt", source_ / "hard.txt");
        fs::create_symlink("file.txt", source_ / "sym.txt");
        // An empty folder only reaches the archive as its own entry, with nothing below it to
        // imply it.
        fs::create_directories(source_ / "emptydir");
        // A fraction of a second the listing must not round up.
        runTool(source_, "touch", {"-d", "2020-01-02 03:04:05.9", "file.txt"});
    }

    // A PAX tar of the source tree at `name` below the work folder, compressed by bsdtar's
    // filter for the name's suffix, or by `compressor` ("zstd", "gzip", …) when given.
    fs::path makeTar(const std::string& name, const std::string& compressor = "") {
        // The tar first gets a ".plain" name so that the compressor's output name is known: it is
        // that name with the compressor's suffix appended.
        const fs::path tar = work_.path() / (name + ".plain");
        // Run inside the source tree with ".", so entry names are relative to it.
        runTool(source_, "bsdtar", {"--format=pax", "-cf", tar.string(), "."});
        const fs::path archive = work_.path() / name;
        // With no compressor, the PAX tar is moved to `name` unchanged.
        if (compressor.empty()) {
            fs::rename(tar, archive);
        } else {
            // -q silences the tool, -f lets it replace an earlier output, and -k keeps the input.
            // The input is kept because zstd keeps it by default anyway, which makes all four
            // tools behave alike; the plain tar is then removed explicitly below.
            runTool(work_.path(), compressor, {"-q", "-f", "-k", tar.string()});
            // Any compressor other than gzip, bzip2 or xz maps to ".zst". For example, "xz" with
            // name "a.txz" produces "a.txz.plain.xz", which is renamed to "a.txz".
            const std::string suffix = compressor == "gzip" ? ".gz"
                                       : compressor == "bzip2" ? ".bz2"
                                       : compressor == "xz"    ? ".xz"
                                                               : ".zst";
            fs::rename(tar.string() + suffix, archive);
            fs::remove(tar);
        }
        return archive;
    }

    TemporaryFolder work_;
    fs::path source_;
};

// `name` is the archive file name whose suffix is under test, `compressor` is the tool that makes
// it, and `format` is the formatName the listing must report.
struct CompressionCase {
    std::string name;
    std::string compressor;
    std::string format;
};

TEST_F(TarStreamTest, EveryCompressionListsNamesLinksTimesAndFoldersExactly) {
    // Long and short suffixes of the four compressors, plus "inner-tar" names whose stem only ends
    // in "tar" without a ".tar" suffix; these must still list as compressed tars.
    for (const CompressionCase& c :
         {CompressionCase{"a.tar.gz", "gzip", "TAR.GZ"}, CompressionCase{"a.tgz", "gzip", "TAR.GZ"},
          CompressionCase{"a.tar.bz2", "bzip2", "TAR.BZ2"},
          CompressionCase{"a.tbz2", "bzip2", "TAR.BZ2"}, CompressionCase{"a.tar.xz", "xz", "TAR.XZ"},
          CompressionCase{"a.txz", "xz", "TAR.XZ"}, CompressionCase{"a.tar.zst", "zstd", "TAR.ZST"},
          CompressionCase{"a.tzst", "zstd", "TAR.ZST"},
          CompressionCase{"inner-tar.gz", "gzip", "TAR.GZ"},
          CompressionCase{"inner-tar.zst", "zstd", "TAR.ZST"}}) {
        SCOPED_TRACE(c.name);
        const ArchiveListing listing = listed(makeTar(c.name, c.compressor));
        EXPECT_EQ(listing.info().formatName, c.format);
        EXPECT_EQ(listing.info().listEngine, ArchiveEngineKind::tarStream);
        EXPECT_EQ(listing.info().extractEngine, ArchiveEngineKind::tarStream);
        EXPECT_GT(listing.info().physicalSize, 0);
        // Through the tar stream, the compressed total is the whole file's size, not a sum of
        // per-entry sizes.
        EXPECT_EQ(listing.info().totalCompressedSize, listing.info().physicalSize);

        const ArchiveEntry* longEntry = findEntry(listing.entries(), kLongPath);
        ASSERT_NE(longEntry, nullptr) << "the PAX name was cut";
        // The long path holds "long", which is 4 bytes.
        EXPECT_EQ(longEntry->uncompressedSize(), 4);
        for (const std::string& name : kOddNames) EXPECT_NE(findEntry(listing.entries(), name), nullptr) << name;
        // Whichever of the two names the tar stores as the link shows the data's size.
        const ArchiveEntry* hard = findEntry(listing.entries(), "hard.txt");
        ASSERT_NE(hard, nullptr);
        EXPECT_FALSE(hard->isDirectory());
        // "linked data" is 11 bytes, and both names must show it, whichever one the tar stores as
        // the link.
        EXPECT_EQ(hard->uncompressedSize(), 11);
        ASSERT_NE(findEntry(listing.entries(), "file.txt"), nullptr);
        EXPECT_EQ(findEntry(listing.entries(), "file.txt")->uncompressedSize(), 11);
        // The stated total must equal the sum of the shown sizes, so the hard-linked content
        // counts twice here (11 + 11).
        std::int64_t shownBytes = 0;
        for (const ArchiveEntry& entry : listing.entries()) shownBytes += entry.uncompressedSize();
        EXPECT_EQ(listing.info().totalUncompressedSize, shownBytes);
        ASSERT_NE(findEntry(listing.entries(), "sym.txt"), nullptr);
        const ArchiveEntry* empty = findEntry(listing.entries(), "emptydir");
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isDirectory());

        // 03:04:05.9 local time stays in second 05, as bsdtar shows it.
        const ArchiveEntry* file = findEntry(listing.entries(), "file.txt");
        ASSERT_NE(file, nullptr);
        // ASSERT first, since the optional is dereferenced just below.
        ASSERT_TRUE(file->modifiedDate().has_value());
        // The date is cast to system_clock precision before to_time_t. It is then read as local
        // time, because touch -d took "03:04:05.9" as local time; rounding the .9 up would give
        // second 06.
        const std::time_t seconds = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(*file->modifiedDate()));
        std::tm local{};
        localtime_r(&seconds, &local);
        EXPECT_EQ(local.tm_sec, 5);
        EXPECT_EQ(local.tm_min, 4);

        // Files: the long one, the odd ones, file, hard, sym.
        EXPECT_EQ(listing.info().fileCount, 1 + std::ssize(kOddNames) + 3);
    }
}

TEST_F(TarStreamTest, FoldersOnlyImpliedByPathsAreBrowsable) {
    const fs::path archive = work_.path() / "implied.tar.xz";
    // Only the long file is archived, and tar adds no entries for its parent folders, so "deep"
    // and the 150-character folder exist only as parts of its path.
    runTool(source_, "bsdtar", {"-cJf", archive.string(), kLongPath});
    const ArchiveListing listing = listed(archive);
    EXPECT_EQ(listing.info().fileCount, 1);
    // The folder tree must be built even though no folder entry exists.
    ASSERT_TRUE(listing.tree());
    EXPECT_EQ(listing.info().folderCount, 2);  // deep and the long folder
}

TEST_F(TarStreamTest, DamagedTarballsFailWithTheToolsMessageAndLeaveNothingRunning) {
    const fs::path good = makeTar("good.tar.gz", "gzip");
    // Three damaged inputs: the first half of a good gzip tarball, the same bytes with every
    // seventh one flipped, and random bytes under a .zst name.
    std::string bytes = readFile(good);
    const fs::path truncated = work_.path() / "truncated.tar.gz";
    writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    const fs::path corrupted = work_.path() / "corrupted.tar.gz";
    // The first 40 and last 30 bytes stay untouched, so the file still starts and ends like gzip
    // and the damage lies inside the compressed data.
    for (std::size_t i = 40; i < bytes.size() - 30; i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    writeFile(corrupted, bytes);
    const fs::path garbage = work_.path() / "garbage.tar.zst";
    writeFile(garbage, testing::incompressibleBytes(5000));

    for (const fs::path& archive : {truncated, corrupted, garbage}) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveEngineError error = engineErrorOf([&] { (void)listed(archive); });
        // Each damage must surface as a failed tool process with a non-empty description, not as a
        // short or empty listing.
        EXPECT_EQ(error.kind(), ArchiveEngineError::Case::processFailed);
        EXPECT_FALSE(error.errorDescription().empty());
        EXPECT_EQ(error.errorDescription().find("nothing was thrown"), std::string::npos);
        for (const std::string_view tool : {"7zz", "bsdtar", "lsar"}) {
            // No tool of any route may still be running as a child of this test process after the
            // failure.
            EXPECT_TRUE(childProcessesNamed(::getpid(), tool).empty()) << tool;
        }
    }
}

TEST_F(TarStreamTest, ACompressedPlainFileStillListsAsItsOneFile) {
    writeFile(work_.path() / "notes.txt", std::string(2000, 'z'));
    // gzip over a plain text file, with no tar inside it.
    runTool(work_.path(), "gzip", {"-k", "notes.txt"});
    const ArchiveListing listing = listed(work_.path() / "notes.txt.gz");
    ASSERT_EQ(listing.entries().size(), 1U);
    EXPECT_EQ(listing.entries().front().id(), "notes.txt");
    // A single compressed file must not be routed through the tar stream.
    EXPECT_NE(listing.info().listEngine, ArchiveEngineKind::tarStream);
}

TEST_F(TarStreamTest, PackagesAndCpioListTheirFiles) {
    // A .deb is an ar archive of these three members; it shows the payload's files and the
    // control files under "DEBIAN", not the members.
    writeFile(work_.path() / "deb/debian-binary", "2.0\n");
    runTool(source_, "bsdtar", {"-cJf", (work_.path() / "deb/control.tar.xz").string(), "file.txt"});
    runTool(source_, "bsdtar", {"-cJf", (work_.path() / "deb/data.tar.xz").string(), "."});
    const fs::path deb = work_.path() / "pkg.deb";
    // bsdtar writes the ar archive with debian-binary as its first member, as a .deb has it.
    runTool(work_.path() / "deb", "bsdtar",
            {"--format=ar", "-cf", deb.string(), "debian-binary", "control.tar.xz", "data.tar.xz"});
    const ArchiveListing debListing = listed(deb);
    EXPECT_EQ(debListing.info().formatName, "DEB");
    EXPECT_NE(findEntry(debListing.entries(), kLongPath), nullptr);
    EXPECT_NE(findEntry(debListing.entries(), "DEBIAN/file.txt"), nullptr);
    // The package's own members never appear as entries.
    EXPECT_EQ(findEntry(debListing.entries(), "data.tar.xz"), nullptr);

    // A gzip'd cpio (as an initial ram disk is) lists its files, not one compressed file.
    const fs::path cpio = work_.path() / "initrd.cpio";
    // A newc cpio with a file, a symlink and the 280-byte path; it is checked both as it is and
    // gzip-compressed.
    runTool(source_, "bsdtar", {"--format=newc", "-cf", cpio.string(), "file.txt", "sym.txt", kLongPath});
    runTool(work_.path(), "gzip", {"-k", "initrd.cpio"});
    for (const fs::path& archive : {cpio, fs::path(cpio.string() + ".gz")}) {
        SCOPED_TRACE(archive.filename().string());
        const ArchiveListing listing = listed(archive);
        EXPECT_EQ(listing.info().listEngine, ArchiveEngineKind::tarStream);
        EXPECT_NE(findEntry(listing.entries(), kLongPath), nullptr);
        EXPECT_NE(findEntry(listing.entries(), "sym.txt"), nullptr);
    }

    for (const std::string rpm : {"rpm/test_read_format_cpio_svr4_gzip_rpm.rpm",
                                  "rpm/test_read_format_cpio_svr4_bzip2_rpm.rpm"}) {
        SCOPED_TRACE(rpm);
        const ArchiveListing listing = listed(kCorpus / rpm);
        EXPECT_EQ(listing.info().formatName, "RPM");
        // The entry count is compared with bsdtar's listing of the same file.
        EXPECT_EQ(listing.entries().size(), 3U);  // as bsdtar lists it
        for (const ArchiveEntry& entry : listing.entries()) {
            // The cpio payload inside the RPM must be opened, not shown as one ".cpio" file.
            EXPECT_FALSE(entry.id().ends_with(".cpio")) << entry.id();
        }
    }
    for (const std::string sample : {"cpio/test_gcpio_compat_ref.newc",
                                     "cpio/test_option_f.cpio"}) {
        SCOPED_TRACE(sample);
        // The samples named by their cpio flavour are listed by 7-Zip as before; the one
        // named .cpio by the tar stream.
        const ArchiveListing listing = listed(kCorpus / sample);
        // Whichever engine lists them, these samples must yield entries.
        EXPECT_FALSE(listing.entries().empty());
    }
}

TEST_F(TarStreamTest, WholeExtractionKeepsLongNamesAndHardLinks) {
    for (const auto& [name, compressor] :
         {std::pair<std::string, std::string>{"x.tar.gz", "gzip"}, {"x.tar.zst", "zstd"}}) {
        SCOPED_TRACE(name);
        const ArchiveListing listing = listed(makeTar(name, compressor));
        const fs::path out = work_.path() / ("out-" + name);
        ExtractArchiveOptions options{out};
        // With smartSubfolder off, the returned path is out itself (checked below), so the tree
        // can be compared with the source directly.
        options.smartSubfolder = false;
        std::vector<double> fractions;
        // The empty selection extracts everything; each progress report's fraction is collected.
        const fs::path written = ArchiveEngineService().extract(
            listing, {}, options, nullptr,
            [&](const ProgressReport& report) { fractions.push_back(report.fraction); });
        EXPECT_EQ(written, out);
        EXPECT_EQ(contentsBelow(out), contentsBelow(source_));
        // The extracted hard link shares its inode with file.txt instead of being a second copy.
        EXPECT_TRUE(fs::equivalent(out / "hard.txt", out / "file.txt"));
        ASSERT_FALSE(fractions.empty());
        // Progress must end at exactly 1.0 and never go above it.
        EXPECT_EQ(fractions.back(), 1.0);
        for (const double fraction : fractions) EXPECT_LE(fraction, 1.0);
    }
}

TEST_F(TarStreamTest, RenamingExtractionReportsProgressWhileItRuns) {
    // 7-Zip, which does the renaming, refuses to write a symbolic link beside one of the same
    // name ("Dangerous link via another link"), so this archive holds none.
    fs::remove(source_ / "sym.txt");
    const ArchiveListing listing = listed(makeTar("rename.tar.gz", "gzip"));
    const fs::path out = work_.path() / "out";
    ExtractArchiveOptions options{out};
    options.smartSubfolder = false;
    (void)ArchiveEngineService().extract(listing, {}, options, nullptr, {});

    // Every file of this second run collides and gets renamed.
    options.overwriteMode = ExtractOverwriteMode::autoRename;
    std::vector<ProgressReport> reports;
    (void)ArchiveEngineService().extract(
        listing, {}, options, nullptr,
        [&](const ProgressReport& report) { reports.push_back(report); });
    ASSERT_GE(reports.size(), 2U);
    EXPECT_EQ(reports.back().fraction, 1.0);
    // At least one report must fall strictly between 0 and 1 and carry a detail text, proving that
    // progress arrives while the run goes on and not only at its end.
    const auto running = std::find_if(reports.begin(), reports.end(), [](const ProgressReport& r) {
        return r.fraction > 0.0 && r.fraction < 1.0 && !r.detail.empty();
    });
    EXPECT_NE(running, reports.end()) << "no progress before the end";
    // Fractions never go backwards.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_LE(reports[i - 1].fraction, reports[i].fraction);
    }
    // Every file is there twice now: the first copy kept, the second renamed beside it.
    EXPECT_EQ(readFile(out / "file.txt"), "linked data");
    // The renamed copies are added to the first copies, so out holds more files than the source.
    EXPECT_GT(contentsBelow(out).size(), contentsBelow(source_).size());
}

TEST_F(TarStreamTest, SelectionsAreLiteralAndOverwriteModesHold) {
    // A file whose name resembles the wildcard name; the selection below must take the entry ids
    // literally.
    writeFile(source_ / "stXar.[1].txt", "must not match the wildcard name");
    const ArchiveListing listing = listed(makeTar("sel.tar.xz", "xz"));
    const fs::path out = work_.path() / "out";
    ExtractArchiveOptions options{out};
    (void)ArchiveEngineService().extract(listing, {entryWithID(listing, "st*ar?[1].txt"),
                                                   entryWithID(listing, "-dash.txt")},
                                         options, nullptr, {});
    // Exactly the two chosen files are written, with no folder or other name.
    EXPECT_EQ(contentsBelow(out), (std::map<std::string, std::string>{
                                      {"st*ar?[1].txt", "odd st*ar?[1].txt"},
                                      {"-dash.txt", "odd -dash.txt"}}));

    writeFile(out / "-dash.txt", "mine");
    const std::vector<ArchiveEntry> dash{entryWithID(listing, "-dash.txt")};
    // skipExisting keeps the local file, so the content stays "mine".
    options.overwriteMode = ExtractOverwriteMode::skipExisting;
    (void)ArchiveEngineService().extract(listing, dash, options, nullptr, {});
    EXPECT_EQ(readFile(out / "-dash.txt"), "mine");
    options.overwriteMode = ExtractOverwriteMode::autoRename;
    (void)ArchiveEngineService().extract(listing, dash, options, nullptr, {});
    EXPECT_EQ(readFile(out / "-dash.txt"), "mine");
    // Three files: the two from the first selection plus the renamed copy, while "-dash.txt"
    // itself keeps "mine".
    EXPECT_EQ(contentsBelow(out).size(), 3U);  // the renamed copy beside it
    // overwrite replaces the local content with the archived one.
    options.overwriteMode = ExtractOverwriteMode::overwrite;
    (void)ArchiveEngineService().extract(listing, dash, options, nullptr, {});
    EXPECT_EQ(readFile(out / "-dash.txt"), "odd -dash.txt");

    // A hard link chosen alone brings its target, so it never dangles; its preview copy
    // holds the content.
    const fs::path linkOut = work_.path() / "link-out";
    (void)ArchiveEngineService().extract(listing, {entryWithID(listing, "hard.txt")},
                                         ExtractArchiveOptions{linkOut}, nullptr, {});
    EXPECT_EQ(readFile(linkOut / "hard.txt"), "linked data");
    const fs::path cached = ArchiveEngineService().extractSingleFileToCache(
        listing, entryWithID(listing, "hard.txt"), std::nullopt, work_.path() / "cache", nullptr);
    EXPECT_EQ(readFile(cached), "linked data");

    // A folder selection takes everything below it.
    const fs::path folderOut = work_.path() / "folder-out";
    (void)ArchiveEngineService().extract(listing, {entryWithID(listing, "deep")},
                                         ExtractArchiveOptions{folderOut}, nullptr, {});
    EXPECT_EQ(readFile(folderOut / kLongPath), "long");
}

TEST_F(TarStreamTest, ThreeHundredSelectedEntriesOfMany) {
    // 400 files, of which 300 are chosen below, makes a selection list of 300 ids.
    for (int i = 0; i < 400; ++i) writeFile(source_ / "many" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    const ArchiveListing listing = listed(makeTar("many.tar.gz", "gzip"));
    std::vector<ArchiveEntry> selection;
    for (int i = 0; i < 300; ++i) selection.push_back(entryWithID(listing, "many/f" + std::to_string(i) + ".txt"));
    const fs::path out = work_.path() / "out";
    (void)ArchiveEngineService().extract(listing, selection, ExtractArchiveOptions{out}, nullptr, {});
    const auto written = contentsBelow(out);
    // 300 files + the "many" folder = 301; f300 to f399 stay unwritten.
    EXPECT_EQ(written.size(), 301U);  // the files and their folder
    EXPECT_EQ(written.at("many/f299.txt"), "299");
    EXPECT_FALSE(written.contains("many/f300.txt"));
}

TEST_F(TarStreamTest, NoOwnerSetUserIdOrDeviceIsRestored) {
    fs::create_directories(work_.path() / "special");
    writeFile(work_.path() / "special/tool", "#!/bin/sh\n");
    ::chmod((work_.path() / "special/tool").c_str(), 04755);
    // The character device and the foreign owner (12345) can only be made as root; otherwise only
    // the set-ID bits are checked.
    const bool root = ::geteuid() == 0;
    if (root) {
        runTool(work_.path() / "special", "mknod", {"null-device", "c", "1", "3"});
        runTool(work_.path() / "special", "chown", {"12345:12345", "tool"});
    }
    const fs::path archive = work_.path() / "special.tar.gz";
    runTool(work_.path() / "special", "bsdtar", {"-czf", archive.string(), "."});
    const ArchiveListing listing = listed(archive);
    const fs::path out = work_.path() / "out";
    ExtractArchiveOptions options{out};
    options.smartSubfolder = false;
    (void)ArchiveEngineService().extract(listing, {}, options, nullptr, {});
    struct stat status {};
    ASSERT_EQ(::lstat((out / "tool").c_str(), &status), 0);
    // Neither set-user-ID nor set-group-ID may survive the extraction.
    EXPECT_EQ(status.st_mode & (S_ISUID | S_ISGID), 0U);
    // The extracted file belongs to the extracting user, never to the archived owner.
    EXPECT_EQ(status.st_uid, ::geteuid());
    // symlink_status is used so that a node of any kind, even a dangling link, counts as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "null-device")));
}

TEST_F(TarStreamTest, IntegrityTestCountsTheFilesReadAndFailsOnDamage) {
    const fs::path archive = makeTar("t.tar.bz2", "bzip2");
    const ArchiveListing listing = listed(archive);
    const ArchiveTestResult passed = ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {});
    EXPECT_TRUE(passed.passed);
    // Every file is counted once as tested, and the summary names that same count.
    EXPECT_EQ(passed.testedEntries, listing.info().fileCount);
    EXPECT_EQ(passed.summary, "All " + std::to_string(listing.info().fileCount) +
                                  " files passed integrity verification.");

    std::string bytes = readFile(archive);
    // Cutting 40 bytes from the bzip2 stream breaks its end. The listing made before the cut is
    // reused, so the test must read the file again and fail.
    bytes.resize(bytes.size() - 40);
    writeFile(archive, bytes);
    const ArchiveTestResult failed = ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {});
    EXPECT_FALSE(failed.passed);
    EXPECT_FALSE(failed.summary.empty());
}

TEST_F(TarStreamTest, ConversionCarriesLongNamesAndLinks) {
    const ArchiveListing listing = listed(makeTar("c.tar.zst", "zstd"));
    CreateArchiveOptions options;
    // Converting to zip must keep the 280-byte path and turn the hard link into a file with
    // content.
    options.format = ArchiveCreateFormat::zip;
    const fs::path zip = ArchiveEngineService().convertArchive(listing, work_.path() / "c.zip", options,
                                                               std::nullopt, nullptr, {});
    const ArchiveListing converted = listed(zip);
    EXPECT_NE(findEntry(converted.entries(), kLongPath), nullptr);
    const ArchiveEntry* hard = findEntry(converted.entries(), "hard.txt");
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(hard->uncompressedSize(), 11);  // the content, not a dangling link
}

TEST_F(TarStreamTest, CancellingABigListingStopsEveryToolOfTheRoute) {
    // Symbolic links need nothing on disk, so bsdtar writes 60,000 of them from a manifest.
    {
        // An mtree manifest: each line is a link entry pointing at "t", spread over 50 folders d0
        // to d49 by i % 50.
        std::ofstream manifest(work_.path() / "m.mtree");
        manifest << "#mtree\n";
        for (int i = 0; i < 60000; ++i) manifest << "./d" << i % 50 << "/l" << i << " type=link link=t\n";
    }
    const fs::path archive = work_.path() / "big.tar.gz";
    // Run in the work folder so that "@m.mtree" resolves; the @ makes bsdtar read its entries from
    // the manifest.
    runTool(work_.path(), "bsdtar", {"-czf", archive.string(), "@m.mtree"});

    // The token is shared with the count callback, which cancels on the first count it receives.
    const auto token = std::make_shared<ProcessCancellationToken>();
    std::atomic<std::int64_t> lastCount{0};
    const ArchiveEngineError error = engineErrorOf([&] {
        (void)ArchiveEngineService().listArchive(archive, std::nullopt, token, [&](std::int64_t count) {
            lastCount = count;
            token->cancel();
        });
    });
    EXPECT_EQ(error.kind(), ArchiveEngineError::Case::cancelled);
    // The first count arrives at 2500 files, and the cancel takes effect before any later count.
    EXPECT_EQ(lastCount.load(), 2500);
    // Cancelling stops every tool of the route, leaving no child process behind.
    for (const std::string_view tool : {"7zz", "bsdtar", "lsar"}) {
        EXPECT_TRUE(childProcessesNamed(::getpid(), tool).empty()) << tool;
    }

    // Uncancelled, the count arrives every 2500 files and the listing is whole.
    std::vector<std::int64_t> counts;
    const ArchiveListing listing = ArchiveEngineService().listArchive(
        archive, std::nullopt, nullptr, [&](std::int64_t count) { counts.push_back(count); });
    EXPECT_EQ(listing.info().fileCount, 60000);
    // 60,000 files at one count every 2500 gives 60000 / 2500 = 24 counts, starting at 2500.
    ASSERT_EQ(counts.size(), 24U);
    EXPECT_EQ(counts.front(), 2500);
}

}  // namespace
}  // namespace kelvane
