// RAR archives: listed by bsdtar where it reads them, volume sets only as their headers
// say, self-extracting programs, password problems that reach the password prompt, and
// neighbouring independent archives that never become one. Stored RAR5 archives come from
// the RAR benchmark's generator (no program on Debian writes RAR); the others are the
// corpus's archives made by RAR itself. unar and bsdtar run directly are the independent
// readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FormatsTestSupport.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/CacheExtractor.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::engineErrorOf;
using testing::extractWithEngine;
using testing::findEntry;
using testing::kCorpusFixtures;
using testing::listed;
using testing::makeStoredRar;
using testing::outputOf;
using testing::TemporaryFolder;
using testing::treeOf;

TEST(RarRouteTest, StoredRarListsThroughBsdtarAndExtractsExactly) {
    const TemporaryFolder work;
    work.write("src/docs/readme.txt", "read me first");
    work.write("src/data.bin", std::string(70000, 'x'));
    fs::create_symlink("docs/readme.txt", work.path() / "src/shortcut");
    fs::create_hard_link(work.path() / "src/data.bin", work.path() / "src/same.bin");
    const fs::path rar = work.path() / "set.rar";
    makeStoredRar(rar, {"--tree", (work.path() / "src").string()});

    const ArchiveListing listing = listed(rar);
    EXPECT_EQ(listing.info().formatName, "RAR5");
    EXPECT_EQ(listing.info().listEngine, ArchiveEngineKind::bsdtar);
    // Extracted by the unarchiver, which checks every file's checksum; bsdtar does not for
    // stored RAR5 files.
    EXPECT_EQ(listing.info().extractEngine, ArchiveEngineKind::unarchiver);
    const ArchiveEntry* shortcut = findEntry(listing.entries(), "shortcut");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->kind(), ArchiveEntryKind::symbolicLink);
    EXPECT_EQ(shortcut->linkTarget(), "docs/readme.txt");
    const ArchiveEntry* same = findEntry(listing.entries(), "same.bin");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->kind(), ArchiveEntryKind::hardLink);
    EXPECT_EQ(same->uncompressedSize(), 70000);

    const fs::path out = work.path() / "out";
    extractWithEngine(listing, out);
    const fs::path reference = work.path() / "unar";
    outputOf("unar", {"-D", "-q", "-o", reference.string(), rar.string()});
    // The unarchiver alone makes a RAR hard link a symbolic one; extracted, it is the hard
    // link the archive holds.
    EXPECT_FALSE(fs::is_symlink(out / "same.bin"));
    EXPECT_EQ(fs::hard_link_count(out / "data.bin"), 2U);
    auto extracted = treeOf(out);
    auto expected = treeOf(reference);
    EXPECT_EQ(extracted.extract("same.bin").mapped(), "file:" + std::string(70000, 'x'));
    expected.erase("same.bin");
    EXPECT_EQ(extracted, expected);
    EXPECT_TRUE(ArchiveEngineService().testArchive(listing, std::nullopt, nullptr, {}).passed);

    const fs::path file = CacheExtractor::extractSingleFileToCache(
        listing, *same, std::nullopt, work.path() / "cache", nullptr);
    EXPECT_EQ(testing::readFile(file), std::string(70000, 'x'));
}

TEST(RarRouteTest, VolumeSetsAreWhatTheHeadersSayNotWhatNamesSuggest) {
    const TemporaryFolder work;
    // RAR's own volumes: one file split across three.
    const auto parts = makeStoredRar(work.path() / "movie.rar",
                                     {"--volume-size", "40k", "--entry",
                                      "film.bin=" + std::string(90000, 'f'), "notes.txt=notes"});
    ASSERT_EQ(parts.size(), 3U);
    for (const fs::path& opened : {parts[0], parts[2]}) {
        SCOPED_TRACE(opened.filename().string());
        const ArchiveListing listing = listed(opened);
        EXPECT_TRUE(listing.info().isMultiVolume);
        EXPECT_EQ(listing.info().volumeCount, 3);
        ASSERT_NE(findEntry(listing.entries(), "film.bin"), nullptr);
        EXPECT_EQ(findEntry(listing.entries(), "film.bin")->uncompressedSize(), 90000);
        ASSERT_NE(findEntry(listing.entries(), "notes.txt"), nullptr);
        const fs::path out = work.path() / ("out-" + opened.filename().string());
        extractWithEngine(listing, out);
        EXPECT_EQ(testing::readFile(out / "film.bin"), std::string(90000, 'f'));
        EXPECT_EQ(testing::readFile(out / "notes.txt"), "notes");
    }

    // Without its last volume, the set is never extracted as if it were whole: bsdtar would
    // hand out the first part of "film.bin" and say nothing.
    fs::rename(parts[2], work.path() / "elsewhere.rar");
    const ArchiveListing cut = listed(parts[0]);
    const ArchiveEngineError failure =
        engineErrorOf([&] { extractWithEngine(cut, work.path() / "out-cut"); });
    EXPECT_EQ(failure.kind(), ArchiveEngineError::Case::processFailed) << failure.payload();
    EXPECT_FALSE(fs::exists(work.path() / "out-cut/film.bin"));
    EXPECT_FALSE(ArchiveEngineService().testArchive(cut, std::nullopt, nullptr, {}).passed);
    fs::rename(work.path() / "elsewhere.rar", parts[2]);

    // Two independent archives whose names differ only in digits: the unarchiver alone
    // takes them for volumes of one set ("report-2024.rar: RAR 5 (2 volumes)").
    const fs::path old = work.path() / "report-2023.rar";
    const fs::path current = work.path() / "report-2024.rar";
    makeStoredRar(old, {"--entry", "old.txt=last year"});
    makeStoredRar(current, {"--entry", "new.txt=this year"});
    ASSERT_NE(outputOf("lsar", {current.string()}).find("2 volumes"), std::string::npos);
    const ArchiveListing listing = listed(current);
    EXPECT_FALSE(listing.info().isMultiVolume);
    EXPECT_EQ(testing::fileIdsOf(listing), (std::vector<std::string>{"new.txt"}));
    for (const ArchiveEngineKind engine :
         {ArchiveEngineKind(ArchiveEngineKind::bsdtar), ArchiveEngineKind(ArchiveEngineKind::unarchiver)}) {
        SCOPED_TRACE(std::string(engine.rawValue()));
        const fs::path out = work.path() / ("neighbours-" + std::string(engine.rawValue()));
        extractWithEngine(testing::withExtractEngine(listing, engine), out);
        EXPECT_EQ(treeOf(out), (std::map<std::string, std::string>{{"new.txt", "file:this year"}}));
        EXPECT_TRUE(ArchiveEngineService()
                        .testArchive(testing::withExtractEngine(listing, engine), std::nullopt,
                                     nullptr, {})
                        .passed);
    }
}

TEST(RarRouteTest, SelfExtractingRarsOpen) {
    const TemporaryFolder work;
    // A program's bytes before the archive, as a self-extractor has them.
    const fs::path stub = work.path() / "setup.exe";
    makeStoredRar(stub, {"--sfx-prefix", "70000", "--entry", "inside.txt=inside"});
    const ArchiveListing generated = listed(stub);
    EXPECT_EQ(testing::fileIdsOf(generated), (std::vector<std::string>{"inside.txt"}));
    extractWithEngine(generated, work.path() / "generated");
    EXPECT_EQ(treeOf(work.path() / "generated"),
              (std::map<std::string, std::string>{{"inside.txt", "file:inside"}}));
    // Self-extractors RAR itself made.
    for (const fs::path& program : {kCorpusFixtures / "rar5/test_read_format_rar5_sfx.exe",
                                    kCorpusFixtures / "rar4/test_read_format_rar_sfx.exe"}) {
        SCOPED_TRACE(program.filename().string());
        const ArchiveListing listing = listed(program);
        EXPECT_FALSE(listing.entries().empty());
        const fs::path out = work.path() / ("out-" + program.filename().string());
        extractWithEngine(listing, out);
        // The unarchiver does not take these programs for archives; bsdtar does.
        const fs::path reference = work.path() / ("bsdtar-" + program.filename().string());
        fs::create_directories(reference);
        outputOf("bsdtar", {"-xf", program.string(), "-C", reference.string()});
        EXPECT_EQ(treeOf(out), treeOf(reference));
    }
}

struct PasswordCase {
    std::string archive;
    std::optional<std::string> password;
    ArchiveEngineError::Case expected;
};

TEST(RarRouteTest, PasswordProblemsReachThePasswordPrompt) {
    // Listing: encrypted names with no password, or a wrong one (RAR5 checks it; RAR 4
    // cannot, and its headers then read as damage).
    for (const PasswordCase& c :
         {PasswordCase{"rar5/test_read_format_rar5_encrypted_filenames.rar", std::nullopt,
                       ArchiveEngineError::Case::passwordRequired},
          PasswordCase{"rar5/test_read_format_rar5_encrypted_filenames.rar", "wrong",
                       ArchiveEngineError::Case::wrongPassword},
          PasswordCase{"rar4/test_read_format_rar_encryption_header.rar", std::nullopt,
                       ArchiveEngineError::Case::passwordRequired},
          PasswordCase{"rar4/test_read_format_rar_encryption_header.rar", "wrong",
                       ArchiveEngineError::Case::wrongPassword}}) {
        SCOPED_TRACE(c.archive + " " + c.password.value_or("(none)"));
        const auto error = engineErrorOf([&] { (void)listed(kCorpusFixtures / c.archive, c.password); });
        EXPECT_EQ(error.kind(), c.expected) << error.errorDescription();
    }
    // Extraction and test: encrypted data, listed without a password.
    const TemporaryFolder work;
    for (const std::string archive : {"rar4/test_read_format_rar_encryption_data.rar",
                                      "rar5/test_read_format_rar5_encrypted.rar"}) {
        SCOPED_TRACE(archive);
        const ArchiveListing listing = listed(kCorpusFixtures / archive);
        EXPECT_TRUE(listing.info().hasEncryptedEntries);
        EXPECT_EQ(listing.info().extractEngine, ArchiveEngineKind::unarchiver);
        for (const PasswordCase& c :
             {PasswordCase{archive, std::nullopt, ArchiveEngineError::Case::passwordRequired},
              PasswordCase{archive, "wrong", ArchiveEngineError::Case::wrongPassword}}) {
            const auto extraction = engineErrorOf([&] {
                extractWithEngine(listing, work.path() / "out", {}, c.password);
            });
            EXPECT_EQ(extraction.kind(), c.expected) << extraction.errorDescription();
            const auto test = engineErrorOf([&] {
                (void)ArchiveEngineService().testArchive(listing, c.password, nullptr, {});
            });
            EXPECT_EQ(test.kind(), c.expected) << test.errorDescription();
        }
    }
}

}  // namespace
}  // namespace kelvane
