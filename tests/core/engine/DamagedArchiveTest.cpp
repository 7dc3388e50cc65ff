// Archives that are damaged, cut short, encrypted or oddly named, made here with the real
// tools: a failure is reported as what it is (never as a password problem when nothing is
// encrypted), a run that fails leaves no junk behind, and a selection that matches nothing
// never passes for success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using Case = ArchiveEngineError::Case;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::entryWithID;
using testing::incompressibleBytes;
using testing::listed;
using testing::runTool;
using testing::withExtractEngine;
using Contents = std::map<std::string, std::string>;

// Keeps the entries and tree of an intact archive's listing but points its info at another file,
// so a damaged copy is extracted by the listing of the archive it was made from, and not by
// whatever a damaged file would list.
ArchiveListing pointedAt(const ArchiveListing& listing, const fs::path& url) {
    ArchiveInfo info = listing.info();
    info.url = url;
    return ArchiveListing(info, listing.entries(), listing.tree());
}

// A copy of `archive` with `count` bytes from `offset` on inverted.
fs::path damagedCopy(const fs::path& archive, const fs::path& copy, std::size_t offset,
                     std::size_t count) {
    // The range stops at the end of the file, so an offset past the end gives an unchanged copy.
    // Inverting changes every byte in range, for example 0x41 to 0xBE, so no byte can be left
    // equal by chance.
    std::string bytes = testing::readFile(archive);
    for (std::size_t i = offset; i < offset + count && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(~static_cast<unsigned char>(bytes[i]));
    }
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned and read.
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

// Keeps the first half, rounded down: 1001 bytes become 500. The cut drops whatever the format
// stores in the second half.
fs::path truncatedCopy(const fs::path& archive, const fs::path& copy) {
    const std::string bytes = testing::readFile(archive);
    std::ofstream(copy, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return copy;
}

// Each test gets two empty folders of its own. `big.bin` is 200000 bytes that will not compress,
// so it takes up most of each archive, and an offset halfway through an archive falls inside its
// stored data.
class DamagedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_.write("a.txt", "alpha");
        source_.write("passwords.txt", "not a secret");
        source_.write("big.bin", incompressibleBytes(200000));
    }

    // Each run extracts into its own folder below `out_`, so one run's leftovers cannot pass for
    // another's.
    [[nodiscard]] fs::path destination(const std::string& name = "dest") const {
        return out_.path() / name;
    }

    // Every regular file below the folder with a size its listing entry does not have.
    static std::vector<std::string> filesOfWrongSize(const fs::path& folder,
                                                     const ArchiveListing& listing) {
        // A folder the run never created gives an empty result, and so counts as no wrong files.
        std::vector<std::string> wrong;
        if (!fs::exists(folder)) return wrong;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            if (!item.is_regular_file()) continue;
            // The path is relative and uses forward slashes, the same form as the listing's entry
            // IDs. Without that, `findEntry` would miss files in subfolders.
            const std::string id = item.path().lexically_relative(folder).generic_string();
            const ArchiveEntry* entry = testing::findEntry(listing.entries(), id);
            // Files with no listing entry are ignored. Only a file whose size differs from its
            // entry counts, which is how a half-written file left by a failed run shows up.
            if (entry != nullptr &&
                static_cast<std::int64_t>(item.file_size()) != entry->uncompressedSize()) {
                wrong.push_back(id);
            }
        }
        return wrong;
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
};

// --- Folder names made from archive names ---

TEST(SmartSubfolderName, IsAlwaysOneOrdinaryFolderName) {
    // Names left with only dots, spaces or nothing once the extension is removed fall back to the
    // fixed name. Other names keep their inner dots: `a.b.zip` gives `a.b`, `..a` is an ordinary
    // name and not `..`, and `.hidden.tar.gz` loses both extension parts.
    const std::map<std::string, std::string> cases{
        {"/d/...zip", "Extracted"}, {"/d/..tar.gz", "Extracted"}, {"/d/. .7z", "Extracted"},
        {"/d/.zip", "Extracted"},   {"/d/. . .rar", "Extracted"}, {"/d/ .zip", "Extracted"},
        {"/d/a.b.zip", "a.b"},      {"/d/..a.zip", "..a"},        {"/d/.hidden.tar.gz", ".hidden"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ArchiveExtractor::cleanArchiveBaseName(path), expected) << path;
    }
    EXPECT_EQ(ArchiveExtractor::kFallbackFolderName, "Extracted");
}

TEST_F(DamagedArchiveTest, ArchiveNamedDotDotNeverSpillsIntoTheParentFolder) {
    // Each name is used as the archive's file name inside `out_`.
    for (const std::string name : {"...zip", "..tar.gz", ". .7z"}) {
        SCOPED_TRACE(name);
        const fs::path archive = out_.path() / name;
        // `bsdtar` writes the `.tar.gz` name and `7zz` writes the other two, so each archive
        // really has the format its name claims.
        if (name.ends_with(".tar.gz")) {
            runTool(source_.path(), "bsdtar", {"-czf", archive.string(), "a.txt", "passwords.txt"});
        } else {
            runTool(source_.path(), "7zz", {"a", archive.string(), "a.txt", "passwords.txt"});
        }
        // The name lengths 6, 8 and 5 give each pass its own home folder.
        const fs::path home = out_.path() / ("home" + std::to_string(name.size()));
        fs::create_directories(home / "Downloads");
        // A file in the folder above `Downloads` with the same name as an archive entry. If the
        // subfolder name resolved to `..`, extraction would land here and overwrite it.
        std::ofstream(home / "a.txt") << "the user's own";

        const fs::path written = ArchiveEngineService().extract(
            listed(archive), {}, ExtractArchiveOptions(home / "Downloads"), nullptr, {});
        EXPECT_EQ(written, home / "Downloads" / "Extracted");
        // The exact tree shows that the only new folder is `Extracted` and that the user's file is
        // untouched.
        EXPECT_EQ(contentsBelow(home),
                  (Contents{{"a.txt", "the user's own"},
                            {"Downloads", "/"},
                            {"Downloads/Extracted", "/"},
                            {"Downloads/Extracted/a.txt", "alpha"},
                            {"Downloads/Extracted/passwords.txt", "not a secret"}}));
    }
}

// --- Damage is damage, not a password problem ---

TEST_F(DamagedArchiveTest, DamagedUnencryptedArchivesFailAsDamageThroughBothTools) {
    // The zip and the tar.gz hold the same three files, so each tool is tried on both formats.
    const fs::path zip = out_.path() / "plain.zip";
    runTool(source_.path(), "7zz", {"a", zip.string(), "a.txt", "passwords.txt", "big.bin"});
    const fs::path tarGz = out_.path() / "plain.tar.gz";
    runTool(source_.path(), "bsdtar",
            {"-czf", tarGz.string(), "a.txt", "passwords.txt", "big.bin"});

    struct Sample {
        std::string name;
        ArchiveListing listing;
    };
    const ArchiveListing zipListing = listed(zip);
    const ArchiveListing tarListing = listed(tarGz);
    // 64 bytes are inverted at each archive's middle.
    const std::size_t zipMiddle = testing::readFile(zip).size() / 2;
    const std::size_t tarMiddle = testing::readFile(tarGz).size() / 2;
    // Every pairing of format and tool gets its own damaged copy (d1 to d4), so one run cannot
    // disturb the file another run reads.
    const std::vector<Sample> samples{
        {"zip via 7zz", pointedAt(withExtractEngine(zipListing, ArchiveEngineKind::sevenZip),
                                  damagedCopy(zip, out_.path() / "d1.zip", zipMiddle, 64))},
        {"zip via unar", pointedAt(withExtractEngine(zipListing, ArchiveEngineKind::unarchiver),
                                   damagedCopy(zip, out_.path() / "d2.zip", zipMiddle, 64))},
        {"tar.gz via unar",
         pointedAt(withExtractEngine(tarListing, ArchiveEngineKind::unarchiver),
                   damagedCopy(tarGz, out_.path() / "d3.tar.gz", tarMiddle, 64))},
        {"tar.gz via 7zz", pointedAt(withExtractEngine(tarListing, ArchiveEngineKind::sevenZip),
                                     damagedCopy(tarGz, out_.path() / "d4.tar.gz", tarMiddle, 64))},
    };
    const ArchiveEngineService engine;
    int index = 0;
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        // The listing must report no encryption; otherwise a password error could be the right
        // answer and the test would prove nothing.
        ASSERT_FALSE(sample.listing.info().hasEncryptedEntries);
        const fs::path into = destination("x" + std::to_string(index++));
        const ArchiveEngineError error = engineErrorOf([&] {
            (void)engine.extract(sample.listing, {}, ExtractArchiveOptions(into, false), nullptr,
                                 {});
        });
        // Damage must come back as a process failure, and its message must report how many
        // complete files were written.
        EXPECT_EQ(error.kind(), Case::processFailed) << error.payload();
        EXPECT_NE(error.payload().find("Complete files written: "), std::string::npos)
            << error.payload();
        // Files the failed run did write must all have their listed sizes: a partly written file
        // must not remain.
        EXPECT_EQ(filesOfWrongSize(into, sample.listing), std::vector<std::string>{});

        ArchiveTestResult result;
        // Testing a damaged archive must report failure in its result and must not throw.
        EXPECT_NO_THROW(result = engine.testArchive(sample.listing, std::nullopt, nullptr, {}));
        EXPECT_FALSE(result.passed) << result.summary;
    }
}

TEST_F(DamagedArchiveTest, TruncatedDiscImageNeitherTestsAsPassedNorLeavesEmptyFiles) {
    testing::TemporaryFolder disc;
    // 30 files of 20000 bytes each, seeded by their index so their contents differ, put roughly
    // 600000 bytes of data into the image.
    for (int i = 0; i < 30; ++i) {
        disc.write("d/f" + std::to_string(i) + ".bin",
                   incompressibleBytes(20000, static_cast<std::uint64_t>(i)));
    }
    const fs::path iso = out_.path() / "disc.iso";
    runTool(disc.path(), "bsdtar", {"--format", "iso9660", "-cf", iso.string(), "d"});
    const fs::path half = truncatedCopy(iso, out_.path() / "half.iso");
    // The half image still lists all 30 files, so its directory survives the cut while the data of
    // later files is gone.
    const ArchiveListing listing = listed(half);
    ASSERT_EQ(listing.info().fileCount, 30);

    const ArchiveEngineService engine;
    for (const ArchiveEngineKind tool :
         {ArchiveEngineKind::unarchiver, ArchiveEngineKind::sevenZip}) {
        // The trace label is 7 for 7zz and 1 for unar.
        SCOPED_TRACE((tool == ArchiveEngineKind::sevenZip ? 7 : 1));
        const ArchiveListing viaTool = withExtractEngine(listing, tool);
        const ArchiveTestResult result = engine.testArchive(viaTool, std::nullopt, nullptr, {});
        EXPECT_FALSE(result.passed) << result.summary;

        const fs::path into =
            destination("iso" + std::to_string((tool == ArchiveEngineKind::sevenZip ? 7 : 1)));
        const ArchiveEngineError error = engineErrorOf([&] {
            (void)engine.extract(viaTool, {}, ExtractArchiveOptions(into, false), nullptr, {});
        });
        EXPECT_EQ(error.kind(), Case::processFailed) << error.payload();
        // Sizes are checked against the listing of the truncated image, so any file written short
        // is caught.
        EXPECT_EQ(filesOfWrongSize(into, listing), std::vector<std::string>{});
    }
}

// --- Passwords: nothing left behind ---

TEST_F(DamagedArchiveTest, FailedPasswordRunsRemoveWhatTheyCreatedAndNothingElse) {
    const fs::path zip = out_.path() / "aes.zip";
    // AES-256 with the password `secret`. The check below makes sure the listing reports the
    // encryption.
    runTool(source_.path(), "7zz",
            {"a", "-psecret", "-mem=AES256", zip.string(), "a.txt", "passwords.txt", "big.bin"});
    const ArchiveListing listing = listed(zip);
    ASSERT_TRUE(listing.info().hasEncryptedEntries);

    const ArchiveEngineService engine;
    int index = 0;
    for (const ArchiveEngineKind tool :
         {ArchiveEngineKind::sevenZip, ArchiveEngineKind::unarchiver}) {
        // A wrong password must fail as `wrongPassword`, and no password as `passwordRequired`.
        for (const std::optional<std::string>& password :
             {std::optional<std::string>("wrong"), std::optional<std::string>()}) {
            SCOPED_TRACE(std::to_string((tool == ArchiveEngineKind::sevenZip ? 7 : 1)) + " " +
                         password.value_or("-"));
            const fs::path into = destination("p" + std::to_string(index++));
            // The user's own files are in the folder before the run. `passwords.txt` has the same
            // name as an archive entry, and with `skipExisting` it must survive.
            fs::create_directories(into / "mine");
            std::ofstream(into / "mine" / "keep.txt") << "keep";
            std::ofstream(into / "passwords.txt") << "the user's own";
            ExtractArchiveOptions options(into, false, ExtractOverwriteMode::skipExisting,
                                          password);
            const ArchiveEngineError error = engineErrorOf([&] {
                (void)engine.extract(withExtractEngine(listing, tool), {}, options, nullptr, {});
            });
            EXPECT_EQ(error.kind(), password ? Case::wrongPassword : Case::passwordRequired)
                << error.payload();
            // The folder must end exactly as it began: nothing the failed run created stays, and
            // nothing the user had is changed or removed.
            EXPECT_EQ(contentsBelow(into), (Contents{{"mine", "/"},
                                                     {"mine/keep.txt", "keep"},
                                                     {"passwords.txt", "the user's own"}}));
        }
    }
}

TEST_F(DamagedArchiveTest, ARunThatKeepsNothingTakesBackTheFoldersItMadeButNoneOfTheUsers) {
    const fs::path zip = out_.path() / "aes.zip";
    runTool(source_.path(), "7zz",
            {"a", "-psecret", "-mem=AES256", zip.string(), "a.txt", "passwords.txt", "big.bin"});
    const ArchiveListing listing = listed(zip);
    // The token is cancelled before any run starts, so the attempt given the right password still
    // ends as `cancelled`.
    const auto cancelled = std::make_shared<ProcessCancellationToken>();
    cancelled->cancel();
    struct Attempt {
        std::string name;
        std::optional<std::string> password;
        std::shared_ptr<ProcessCancellationToken> token;
        Case expected;
    };
    const std::vector<Attempt> attempts{
        {"wrong", "wrong", nullptr, Case::wrongPassword},
        {"none", std::nullopt, nullptr, Case::passwordRequired},
        {"cancelled", "secret", cancelled, Case::cancelled},
    };
    const ArchiveEngineService engine;
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        // The smart subfolder ("aes") below a folder that does not exist yet either.
        const fs::path parent = destination(attempt.name) / "new";
        const ArchiveEngineError madeHere = engineErrorOf([&] {
            (void)engine.extract(
                listing, {},
                ExtractArchiveOptions(parent, true, ExtractOverwriteMode::overwrite,
                                      attempt.password),
                attempt.token, {});
        });
        EXPECT_EQ(madeHere.kind(), attempt.expected) << madeHere.payload();
        EXPECT_FALSE(fs::exists(destination(attempt.name))) << "a folder made for the run stays";

        // A folder that was there before stays, empty or not.
        fs::create_directories(destination(attempt.name) / "aes");
        const ArchiveEngineError existing = engineErrorOf([&] {
            (void)engine.extract(
                listing, {},
                ExtractArchiveOptions(destination(attempt.name), true,
                                      ExtractOverwriteMode::overwrite, attempt.password),
                attempt.token, {});
        });
        EXPECT_EQ(existing.kind(), attempt.expected) << existing.payload();
        EXPECT_TRUE(fs::is_directory(destination(attempt.name) / "aes"));
        EXPECT_TRUE(fs::is_empty(destination(attempt.name) / "aes"));
    }
}

// --- Names that are not UTF-8 ---

TEST_F(DamagedArchiveTest, SelectionThatMatchesNothingIsAFailureNotASuccess) {
    testing::TemporaryFolder latin;
    // `\xE9` is a single Latin-1 byte and not valid UTF-8, so the archive stores a name the
    // listing cannot show as it is.
    latin.write("caf\xE9.txt", "latin-1 name");
    latin.write("ok.txt", "fine");
    const fs::path tar = out_.path() / "latin.tar";
    runTool(latin.path(), "bsdtar",
            {"--format", "ustar", "-cf", tar.string(), "caf\xE9.txt", "ok.txt"});
    const ArchiveListing listing = listed(tar);
    // The listing shows that name with the UTF-8 replacement character (EF BF BD), so the entry's
    // ID matches no name that is actually stored in the archive.
    const ArchiveEntry repaired = entryWithID(listing, "caf\xEF\xBF\xBD.txt");
    const ArchiveEngineService engine;

    const ArchiveEngineError extraction = engineErrorOf([&] {
        (void)engine.extract(withExtractEngine(listing, ArchiveEngineKind::sevenZip), {repaired},
                             ExtractArchiveOptions(destination("sel")), nullptr, {});
    });
    // Extracting a selection that matches nothing must fail and report 0 of 1 extracted. It must
    // not succeed while writing nothing.
    EXPECT_EQ(extraction.kind(), Case::processFailed);
    EXPECT_NE(extraction.payload().find("0 of 1"), std::string::npos) << extraction.payload();

    // A selection that matches is still fine.
    (void)engine.extract(listing, {entryWithID(listing, "ok.txt")},
                         ExtractArchiveOptions(destination("ok")), nullptr, {});
    // Selecting one valid entry from the same listing extracts that entry and nothing more.
    EXPECT_EQ(contentsBelow(destination("ok")), (Contents{{"ok.txt", "fine"}}));

    // Deleting the unmatched entry follows the same rule and reports 0 of 1.
    const ArchiveEngineError deletion = engineErrorOf(
        [&] { engine.deleteEntries({repaired}, listing, std::nullopt, nullptr, {}); });
    EXPECT_EQ(deletion.kind(), Case::processFailed);
    EXPECT_NE(deletion.payload().find("0 of 1"), std::string::npos) << deletion.payload();
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

TEST_F(DamagedArchiveTest, UnarchiverSelectorsThatLookLikeOptionsAreNames) {
    testing::TemporaryFolder dashed;
    // A file named `-r`, which a command line could take for an option.
    dashed.write("-r", "dash");
    dashed.write("b.txt", "other");
    const fs::path zip = out_.path() / "dash.zip";
    // The `./` prefix makes `7zz` read `-r` as a file name while the archive is being made.
    runTool(dashed.path(), "7zz", {"a", zip.string(), "./-r", "b.txt"});
    // Name mode: the entry carries no unarchiver index.
    const ArchiveListing listing = withExtractEngine(listed(zip), ArchiveEngineKind::unarchiver);
    // With no unarchiver index on the entry, it must be selected by its name, which is the path
    // that has to pass `-r` as a name rather than an option.
    ASSERT_FALSE(entryWithID(listing, "-r").xadIndex().has_value());
    (void)ArchiveEngineService().extract(listing, {entryWithID(listing, "-r")},
                                         ExtractArchiveOptions(destination("dash")), nullptr, {});
    // Only the selected entry is extracted, with its contents, which shows `-r` was read as a name
    // and not as an option.
    EXPECT_EQ(contentsBelow(destination("dash")), (Contents{{"-r", "dash"}}));
}

}  // namespace
}  // namespace kelvane
