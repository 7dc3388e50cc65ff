// kelvane-cli on archives that must come out as their makers wrote them: links in the
// listing and in checksums, names in legacy code pages with --name-encoding, RAR password
// problems with the password status, and whole tarballs extracted straight away.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliProcess.hpp"
#include "core/engine/FormatsTestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::outputOf;
using testing::TemporaryFolder;

// Every run gets UTC and English, so the times and messages compared below do not depend on the
// machine.
const std::map<std::string, std::string> kEnvironment{{"TZ", "UTC"}, {"LANGUAGE", "en"}};

CliProcess::Outcome run(const std::vector<std::string>& arguments) {
    return CliProcess::run(arguments, kEnvironment);
}

// libx.so is a relative link and mtab an absolute one. zip -y stores both as links rather than as
// the files they point to, and zipping from inside src drops src from every entry id.
TEST(ArchiveFidelityCommandsTest, ListingsSayWhatEachEntryIsAndWhereLinksLead) {
    const TemporaryFolder work;
    work.write("src/lib/libx.so.1", "library");
    fs::create_symlink("libx.so.1", work.path() / "src/lib/libx.so");
    fs::create_symlink("/proc/mounts", work.path() / "src/mtab");
    const fs::path zip = work.path() / "links.zip";
    outputOf("zip", {"-q", "-r", "-y", zip.string(), "."}, work.path() / "src");

    // The JSON listing is folded into a map from id to its kind and link target, with an empty
    // target for entries whose linkTarget is null.
    const auto json = run({"list", "--json", zip.string()});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    ASSERT_EQ(parser.parse(json.out).get(document), simdjson::SUCCESS) << json.out;
    simdjson::dom::array entries;
    ASSERT_EQ(document["entries"].get(entries), simdjson::SUCCESS);
    std::map<std::string, std::pair<std::string, std::string>> kinds;
    for (const simdjson::dom::element entry : entries) {
        std::string_view id;
        std::string_view kind;
        std::string_view target;
        ASSERT_EQ(entry["id"].get(id), simdjson::SUCCESS);
        ASSERT_EQ(entry["kind"].get(kind), simdjson::SUCCESS);
        if (!entry["linkTarget"].is_null()) {
            ASSERT_EQ(entry["linkTarget"].get(target), simdjson::SUCCESS);
        }
        kinds[std::string(id)] = {std::string(kind), std::string(target)};
    }
    // Both link targets must come back exactly as written, whether relative or absolute.
    EXPECT_EQ(kinds.at("lib"), (std::pair<std::string, std::string>{"folder", ""}));
    EXPECT_EQ(kinds.at("lib/libx.so.1"), (std::pair<std::string, std::string>{"file", ""}));
    EXPECT_EQ(kinds.at("lib/libx.so"),
              (std::pair<std::string, std::string>{"symbolicLink", "libx.so.1"}));
    EXPECT_EQ(kinds.at("mtab"),
              (std::pair<std::string, std::string>{"symbolicLink", "/proc/mounts"}));

    const auto text = run({"list", zip.string()});
    // rfind returns the newline that ends the line before, so the character after it starts the
    // mtab line and must be the link letter L. If mtab were the first line, npos plus one wraps to
    // 0, the start of the output.
    const std::size_t mtab = text.out.find("  mtab -> /proc/mounts\n");
    ASSERT_NE(mtab, std::string::npos) << text.out;
    EXPECT_EQ(text.out[text.out.rfind('\n', mtab) + 1], 'L') << text.out;

    // A checksum of a link says where it leads; of a hard link, gives its file's digest.
    const auto link = run({"hash", zip.string(), "mtab"});
    EXPECT_EQ(link.exitStatus, 0) << link.err;
    // The comparison is exact: a link's checksum output is the Link line and its target alone.
    EXPECT_EQ(link.out, "Link    /proc/mounts\n");
    const fs::path tar = testing::kRealWorld / "go-hardlink.tar";
    const auto hard = run({"hash", tar.string(), "hard.txt"});
    EXPECT_EQ(hard.exitStatus, 0) << hard.err;
    // The test expects hard.txt's digest and size to be those of file.txt. tar writes that file's
    // content to standard output, and the test hashes it from a copy on disk.
    const std::string content = outputOf("tar", {"-xOf", tar.string(), "file.txt"});
    const fs::path copy = work.write("file.txt", content);
    EXPECT_NE(hard.out.find("SHA-256 " + testing::sha256Of(copy)), std::string::npos) << hard.out;
    EXPECT_NE(hard.out.find("Bytes   " + std::to_string(content.size())), std::string::npos);
}

TEST(ArchiveFidelityCommandsTest, NameEncodingIsChosenOnTheCommandLine) {
    const TemporaryFolder work;
    // "Café.txt" as CP437 bytes.
    const fs::path folder = work.path() / "src";
    // zip keeps the name's raw bytes, so how they are read is left to kelvane-cli.
    fs::create_directories(folder);
    work.write("src/Caf\x82.txt", "western");
    const fs::path zip = work.path() / "western.zip";
    outputOf("zip", {"-q", "-r", zip.string(), "."}, folder);

    // Without the option the name reads as Café.txt; with cp866 the same byte becomes a different
    // letter. The JSON reports the encoding in lower case even though it was given as CP866.
    const auto detected = run({"list", zip.string()});
    EXPECT_NE(detected.out.find("Café.txt"), std::string::npos) << detected.out;
    const auto chosen = run({"list", "--name-encoding", "cp866", zip.string()});
    EXPECT_NE(chosen.out.find("CafВ.txt"), std::string::npos) << chosen.out;
    const auto json = run({"list", "--json", "--name-encoding", "CP866", zip.string()});
    EXPECT_NE(json.out.find("\"nameEncoding\":\"cp866\""), std::string::npos);

    // Extraction picks the entry by its decoded name and writes it under that name.
    const auto picked =
        run({"extract", "--to", (work.path() / "out").string(), zip.string(), "Café.txt"});
    EXPECT_EQ(picked.exitStatus, 0) << picked.err;
    EXPECT_EQ(testing::readFile(work.path() / "out/Café.txt"), "western");

    // An unknown encoding is a usage error with status 2, and the message must contain cp437.
    const auto unknown = run({"list", "--name-encoding", "klingon", zip.string()});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_NE(unknown.err.find("cp437"), std::string::npos) << unknown.err;
}

TEST(ArchiveFidelityCommandsTest, RarPasswordProblemsExitWithThePasswordStatus) {
    const fs::path corpus = testing::kCorpusFixtures;
    const TemporaryFolder work;
    // Each command meets an encrypted RAR, either without a password or with a wrong one, with
    // names or data encrypted, in both RAR 4 and 5. Every one must exit with 3, and a failure is
    // reported with its archive path.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{
              "list", (corpus / "rar5/test_read_format_rar5_encrypted_filenames.rar").string()},
          std::vector<std::string>{
              "list", "--password", "wrong",
              (corpus / "rar5/test_read_format_rar5_encrypted_filenames.rar").string()},
          std::vector<std::string>{
              "list", "--password", "wrong",
              (corpus / "rar4/test_read_format_rar_encryption_header.rar").string()},
          std::vector<std::string>{
              "extract", "--password", "wrong", "--to", work.path().string(),
              (corpus / "rar4/test_read_format_rar_encryption_data.rar").string()},
          std::vector<std::string>{
              "test", (corpus / "rar5/test_read_format_rar5_encrypted.rar").string()}}) {
        const auto outcome = run(command);
        EXPECT_EQ(outcome.exitStatus, 3) << command.back() << ": " << outcome.err;
    }
    // The right password opens the encrypted names.
    const auto right =
        run({"list", "--password", "password",
             (corpus / "rar5/test_read_format_rar5_encrypted_filenames.rar").string()});
    EXPECT_EQ(right.exitStatus, 0) << right.err;
}

TEST(ArchiveFidelityCommandsTest, WholeTarballsExtractStraightAwayAsTheListedRouteWould) {
    const TemporaryFolder work;
    work.write("project/src/main.c", "int main(void) { return 0; }\n");
    work.write("project/README", "read me\n");
    fs::create_symlink("src/main.c", work.path() / "project/entry.c");
    // rooted.tar.gz has the single folder project at its top. loose.tar.xz packs project's
    // contents from inside it, so several items sit at its top. bsdtar's extraction of rooted is
    // the tree both routes are compared with.
    const fs::path rooted = work.path() / "rooted.tar.gz";
    outputOf("tar", {"-czf", rooted.string(), "-C", work.path().string(), "project"});
    const fs::path loose = work.path() / "loose.tar.xz";
    outputOf("tar", {"-cJf", loose.string(), "-C", (work.path() / "project").string(), "."});
    const fs::path reference = work.path() / "reference";
    fs::create_directories(reference);
    outputOf("bsdtar", {"-xf", rooted.string(), "-C", reference.string()});

    // One folder at the top: it lands in the destination as it is.
    const auto one = run({"extract", "--to", (work.path() / "a").string(), rooted.string()});
    // The printed path is the destination itself, and the tree matches bsdtar's, project folder
    // included.
    EXPECT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(one.out, (work.path() / "a").string() + "\n");
    EXPECT_EQ(testing::treeOf(work.path() / "a"), testing::treeOf(reference));
    // Several items at the top: a folder named after the archive.
    const auto several = run({"extract", "--to", (work.path() / "b").string(), loose.string()});
    // The new folder takes the archive's name without .tar.xz, so loose.tar.xz gives b/loose,
    // whose tree matches project's contents.
    EXPECT_EQ(several.exitStatus, 0) << several.err;
    EXPECT_EQ(several.out, (work.path() / "b/loose").string() + "\n");
    EXPECT_EQ(testing::treeOf(work.path() / "b/loose"), testing::treeOf(reference / "project"));
    // Again into the same place: the overwrite flags hold.
    work.write("b/loose/README", "mine\n");
    // README now differs from the archive's copy. --skip-existing leaves "mine" in place, and
    // --auto-rename writes the archive's README beside it as README_1.
    const auto kept =
        run({"extract", "--skip-existing", "--to", (work.path() / "b").string(), loose.string()});
    EXPECT_EQ(kept.exitStatus, 0) << kept.err;
    EXPECT_EQ(testing::readFile(work.path() / "b/loose/README"), "mine\n");
    const auto renamed =
        run({"extract", "--auto-rename", "--to", (work.path() / "b").string(), loose.string()});
    EXPECT_EQ(renamed.exitStatus, 0) << renamed.err;
    EXPECT_EQ(testing::readFile(work.path() / "b/loose/README_1"), "read me\n");
    // Nothing of the staging folder is left behind.
    for (const auto& item : fs::directory_iterator(work.path() / "b")) {
        EXPECT_FALSE(item.path().filename().string().starts_with(".kelvane")) << item.path();
    }

    // Device and FIFO entries never come out as nodes, whichever route extracts them.
    const fs::path special = work.path() / "special.tar.gz";
    // gzip -f replaces special.tar with special.tar.gz, whose several top items land in c/special.
    // Only the tree is checked here, not the exit status.
    fs::copy_file(testing::kRealWorld / "python-testtar.tar", work.path() / "special.tar");
    outputOf("gzip", {"-f", (work.path() / "special.tar").string()});
    (void)run({"extract", "--to", (work.path() / "c").string(), special.string()});
    ASSERT_TRUE(fs::exists(work.path() / "c/special/ustar/regtype"));
    // Every item of the extracted tree must be a file, a link or a folder.
    for (const auto& [path, kind] : testing::treeOf(work.path() / "c")) {
        EXPECT_TRUE(kind.starts_with("file:") || kind.starts_with("link:") || kind == "folder")
            << path << " is a " << kind;
    }
}

// Extracted straight away, a tarball still answers for its compression's own checksum,
// which bsdtar alone does not check: a gzip trailer that does not match is damage.
TEST(ArchiveFidelityCommandsTest, AWholeTarballWithAWrongStreamChecksumIsDamage) {
    // The 20000 numbered lines make a.txt 108,890 bytes long.
    const TemporaryFolder work;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += std::to_string(i) + "\n";
    work.write("src/a.txt", lines);
    const fs::path good = work.path() / "good.tar.gz";
    outputOf("tar", {"-czf", good.string(), "-C", (work.path() / "src").string(), "a.txt"});
    std::string bytes = testing::readFile(good);
    // The trailer's CRC-32 is the eight bytes' first four.
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0xFF);
    const fs::path bad = work.path() / "bad.tar.gz";
    work.write("bad.tar.gz", bytes);
    const fs::path byBsdtar = work.path() / "by-bsdtar";
    fs::create_directories(byBsdtar);
    outputOf("bsdtar", {"-xf", bad.string(), "-C", byBsdtar.string()});
    ASSERT_EQ(testing::readFile(byBsdtar / "a.txt"), lines);  // bsdtar alone says nothing

    // kelvane-cli must exit with 1, name the archive on standard error, and leave a.txt in neither
    // place an extraction could put it.
    const auto extracted = run({"extract", "--to", (work.path() / "out").string(), bad.string()});
    EXPECT_EQ(extracted.exitStatus, 1) << extracted.err;
    EXPECT_NE(extracted.err.find("bad.tar.gz"), std::string::npos) << extracted.err;
    EXPECT_FALSE(fs::exists(work.path() / "out/bad/a.txt"));
    EXPECT_FALSE(fs::exists(work.path() / "out/a.txt"));

    // The intact archive's one top-level item is a file, not a folder, so it lands in out/good,
    // named after the archive.
    const auto whole = run({"extract", "--to", (work.path() / "out").string(), good.string()});
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_EQ(testing::readFile(work.path() / "out/good/a.txt"), lines);
}

}  // namespace
}  // namespace kelvane
