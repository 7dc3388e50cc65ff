// kelvane-cli list and browse, run as a user would run them.
#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliProcess.hpp"
#include "core/engine/ListingTestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::runTool;

// Splits captured output into lines with feedLines, each line stored as its own string and in
// order. Every line count the tests compare against is the size of this vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    testing::feedLines(text, [&result](std::string_view line) { result.emplace_back(line); });
    return result;
}

// The tests read local times in UTC and messages in English unless they say otherwise.
const std::map<std::string, std::string> kEnvironment{{"TZ", "UTC"}, {"LANGUAGE", "en"}};

// Each test gets freshly written files in source_ and a freshly built sample.zip in out_. So no
// test can see files or archives that another test created.
class KelvaneCliTest : public ::testing::Test {
protected:
    // The contents fix the sizes the tests expect. "hello\n" is 6 bytes and "not really a picture"
    // is 20 bytes. These numbers decide the size sort in the browse test.
    void SetUp() override {
        source_.write("docs/readme.md", "hello\n");
        // Only this entry's uncompressed size of 3000 is pinned, by a prefix check in the listing
        // test.
        source_.write("docs/sub/big.txt", std::string(3000, 'x'));
        // The data is plain text, yet the tests expect the category "image" and a match for the
        // images filter. So both follow the name, not the content.
        source_.write("docs/photo.png", "not really a picture");
        source_.write("top.txt", "top\n");
        // Names with a tab and an escape character must not break a line or a terminal.
        source_.write("odd/tab\there.txt", "t");
        // The two odd/ files keep their own modification times, so the tests check only their
        // names and where they appear.
        source_.write("odd/esc\x1b[31mred.txt", "e");
        // A fixed UTC instant built from sys_days plus hours and minutes. Because kEnvironment
        // sets TZ=UTC, the local time in `list` and the "Z" time in the JSON both come out as
        // 12:34:00 of that day.
        const std::chrono::sys_seconds date(
            std::chrono::sys_days(std::chrono::year(2024) / 1 / 31).time_since_epoch() +
            std::chrono::hours(12) + std::chrono::minutes(34));
        for (const char* file :
             {"docs/readme.md", "docs/sub/big.txt", "docs/photo.png", "top.txt"}) {
            // from_sys converts the system-clock instant to the file clock that last_write_time
            // expects.
            fs::last_write_time(source_.path() / file, fs::file_time_type::clock::from_sys(date));
        }
        // Named one by one, so the archive's order does not depend on the file system's.
        runTool(source_.path(), "zip",
                {"-q", zip().string(), "docs/readme.md", "docs/sub/big.txt", "docs/photo.png",
                 "top.txt", "odd/tab\there.txt", "odd/esc\x1b[31mred.txt"});
    }

    // The archive lives in out_, apart from the files being archived in source_.
    fs::path zip() const { return out_.path() / "sample.zip"; }

    // Takes the environment by value, so a test can pass a changed copy (another LANGUAGE) without
    // touching kEnvironment.
    static CliProcess::Outcome run(const std::vector<std::string>& arguments,
                                   std::map<std::string, std::string> environment = kEnvironment) {
        return CliProcess::run(arguments, environment);
    }

    // Holds the files that go into the archive.
    testing::TemporaryFolder source_;
    // Holds sample.zip and every other file or folder the tests make: missing, empty, damaged and
    // converted archives.
    testing::TemporaryFolder out_;
};

// Exactly six entries, one per file named to zip. The archive holds no folder entries.
TEST_F(KelvaneCliTest, ListPrintsOneLinePerEntryInListingOrder) {
    const auto result = run({"list", zip().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto printed = lines(result.out);
    ASSERT_EQ(printed.size(), 6U);
    // The layout is a kind letter, then the uncompressed and compressed sizes right-aligned, then
    // the date and time, then the path. readme.md shows 6 and 6 for its 6 bytes.
    EXPECT_EQ(printed[0], "F               6              6  2024-01-31 12:34:00  docs/readme.md");
    EXPECT_TRUE(printed[1].starts_with("F            3000 ")) << printed[1];
    EXPECT_TRUE(printed[1].ends_with("  docs/sub/big.txt")) << printed[1];
    // The tab is printed as the two characters backslash and t, so the name cannot split the line.
    // The escape byte below is likewise printed as text.
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
        return line.ends_with("  odd/tab\\there.txt");
    }));
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
        return line.ends_with("  odd/esc\\x1b[31mred.txt");
    }));
}

// The JSON form is a single document with "info" and "entries".
TEST_F(KelvaneCliTest, ListJsonIsOneDocumentWithTheModelsFieldNames) {
    const auto result = run({"list", "--json", zip().string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    ASSERT_EQ(parser.parse(result.out).get(document), simdjson::SUCCESS) << result.out;

    simdjson::dom::object info;
    ASSERT_EQ(document["info"].get(info), simdjson::SUCCESS);
    EXPECT_EQ(std::string_view(info["formatName"]), "ZIP");
    EXPECT_EQ(std::string_view(info["listEngine"]), "sevenZip");
    EXPECT_EQ(int64_t(info["fileCount"]), 6);
    // The zip has no folder entries, so these three folders exist only as prefixes of the file
    // paths.
    EXPECT_EQ(int64_t(info["folderCount"]), 3);  // docs, docs/sub, odd
    EXPECT_EQ(bool(info["isModifiable"]), true);
    EXPECT_EQ(std::string_view(info["url"]), zip().string());
    std::vector<std::string_view> infoKeys;
    for (const auto field : info) infoKeys.push_back(field.key);
    // simdjson walks an object in document order, so this pins the order of the keys as well as
    // their names.
    EXPECT_EQ(infoKeys, (std::vector<std::string_view>{
                            "url", "formatName", "listEngine", "extractEngine", "physicalSize",
                            "totalUncompressedSize", "totalCompressedSize", "fileCount",
                            "folderCount", "isSolid", "hasEncryptedEntries", "isMultiVolume",
                            "volumeCount", "isModifiable", "isDamaged", "damageReport",
                            "loadDurationMs", "nameEncoding", "comment"}));
    EXPECT_EQ(bool(info["isDamaged"]), false);

    simdjson::dom::array entries;
    ASSERT_EQ(document["entries"].get(entries), simdjson::SUCCESS);
    ASSERT_EQ(entries.size(), 6U);
    // The entries keep the listing order, so the first is readme.md and index 2 is photo.png.
    simdjson::dom::object first = entries.at(0);
    std::vector<std::string_view> entryKeys;
    for (const auto field : first) entryKeys.push_back(field.key);
    EXPECT_EQ(entryKeys,
              (std::vector<std::string_view>{
                  "id", "rawPath", "name", "lowercasedName", "lowercasedPath", "parentPath",
                  "isDirectory", "kind", "linkTarget", "uncompressedSize", "compressedSize",
                  "modifiedDate",
                  "isEncrypted", "crc32", "method", "xadIndex", "fileExtension", "category"}));
    EXPECT_EQ(std::string_view(first["id"]), "docs/readme.md");
    EXPECT_EQ(std::string_view(first["parentPath"]), "docs");
    EXPECT_EQ(std::string_view(first["modifiedDate"]), "2024-01-31T12:34:00Z");
    // A .md file falls in codeText.
    EXPECT_EQ(std::string_view(first["category"]), "codeText");
    // Null here; the listing came from the sevenZip engine.
    EXPECT_TRUE(first["xadIndex"].is_null());
    // photo.png is text inside but is classed by its name.
    EXPECT_EQ(std::string_view(entries.at(2)["category"]), "image");

    std::vector<std::string_view> ids;
    for (const auto entry : entries) ids.push_back(std::string_view(entry["id"]));
    // Control characters come back intact through the JSON escapes.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "odd/tab\there.txt"), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "odd/esc\x1b[31mred.txt"), ids.end());
}

// --quiet drops the entry lines, leaving only the stats object as one JSON line.
TEST_F(KelvaneCliTest, StatsFollowTheListingOrStandAloneWhenQuiet) {
    const auto quiet = run({"list", "--stats", "--quiet", zip().string()});
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
    const auto printed = lines(quiet.out);
    ASSERT_EQ(printed.size(), 1U) << quiet.out;
    simdjson::dom::parser parser;
    simdjson::dom::object stats;
    ASSERT_EQ(parser.parse(printed[0]).get(stats), simdjson::SUCCESS);
    std::vector<std::string_view> keys;
    for (const auto field : stats) keys.push_back(field.key);
    // The order matters as well as the names, since keys are read in document order.
    EXPECT_EQ(keys, (std::vector<std::string_view>{"entries", "files", "folders", "loadDurationMs",
                                                   "indexMs", "peakRssKiB"}));
    EXPECT_EQ(int64_t(stats["entries"]), 6);
    EXPECT_EQ(int64_t(stats["files"]), 6);
    EXPECT_EQ(int64_t(stats["folders"]), 3);
    // Loading is expected to take at least one whole millisecond, while indexing may round to
    // zero.
    EXPECT_GE(int64_t(stats["loadDurationMs"]), 1);
    EXPECT_GE(int64_t(stats["indexMs"]), 0);
    // The peak resident size is in KiB and is only required to be plausible for a running process.
    EXPECT_GT(int64_t(stats["peakRssKiB"]), 1000);

    const auto both = run({"list", "--stats", zip().string()});
    ASSERT_EQ(both.exitStatus, 0);
    const auto all = lines(both.out);
    // Seven lines: the six entry lines, then the stats object last.
    ASSERT_EQ(all.size(), 7U);
    EXPECT_TRUE(all.back().starts_with("{\"entries\":6,")) << all.back();
}

// Each browse prints the ids of one folder's view, one per line or as a JSON array.
TEST_F(KelvaneCliTest, BrowsePrintsTheIdsOfTheFolderView) {
    using Ids = std::vector<std::string>;
    // At the root, the folders docs and odd come before the file top.txt.
    EXPECT_EQ(lines(run({"browse", zip().string()}).out), (Ids{"docs", "odd", "top.txt"}));
    EXPECT_EQ(lines(run({"browse", "--folder", "docs", zip().string()}).out),
              (Ids{"docs/sub", "docs/photo.png", "docs/readme.md"}));
    // Sorted by size, descending: photo.png (20 bytes) comes before readme.md (6 bytes). The
    // folder docs/sub stays first in both directions.
    EXPECT_EQ(
        lines(run({"browse", "--folder", "docs", "--sort", "size", "--descending", zip().string()})
                  .out),
        (Ids{"docs/sub", "docs/photo.png", "docs/readme.md"}));
    // Ascending gives readme.md (6) before photo.png (20). The "--folder=docs" spelling is
    // accepted as well as the separate value.
    EXPECT_EQ(lines(run({"browse", "--folder=docs", "--sort", "size", zip().string()}).out),
              (Ids{"docs/sub", "docs/readme.md", "docs/photo.png"}));
    // Search covers the subtree, names and paths alike.
    EXPECT_EQ(lines(run({"browse", "--search", " SUB ", zip().string()}).out),
              (Ids{"docs/sub", "docs/sub/big.txt"}));
    // Without --folder the filter covers the whole archive, yet finds only the .png.
    EXPECT_EQ(lines(run({"browse", "--filter", "images", zip().string()}).out),
              (Ids{"docs/photo.png"}));
    // Filters and --folder combine: only the subfolder of docs remains.
    EXPECT_EQ(lines(run({"browse", "--filter", "folders", "--folder", "docs", zip().string()}).out),
              (Ids{"docs/sub"}));
    // The JSON form is one array on one line, ended by a newline.
    EXPECT_EQ(run({"browse", "--json", "--folder", "docs/sub", zip().string()}).out,
              "[\"docs/sub/big.txt\"]\n");
    // A trailing slash names the same folder.
    EXPECT_EQ(run({"browse", "--json", "--folder", "docs/sub/", zip().string()}).out,
              "[\"docs/sub/big.txt\"]\n");
}

TEST_F(KelvaneCliTest, BrowseOfAFolderThatIsNotThereIsAnError) {
    // An empty answer would read as an empty folder.
    for (const std::string folder : {"nowhere", "docs/readme.md", "docs/nope"}) {
        // The cases are a name absent at the root, a path that is a file, and a missing subfolder.
        const auto result = run({"browse", "--json", "--folder", folder, zip().string()});
        EXPECT_EQ(result.exitStatus, 1) << folder;
        EXPECT_EQ(result.out, "") << folder;
        // The message echoes the folder exactly as it was given.
        EXPECT_EQ(result.err, "kelvane-cli: No such folder in the archive: " + folder + "\n");
    }
}

// Exit status 2 is for usage errors, which print nothing on stdout and something on stderr.
TEST_F(KelvaneCliTest, BadUsageExitsWith2) {
    // The cases are: no archive, two archives, an unknown option, a value on a flag, --password
    // with no value, an unknown filter, an unknown sort, and an unknown command.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"list"},
             {"list", "a.zip", "b.zip"},
             {"list", "--frobnicate", zip().string()},
             {"list", "--json=yes", zip().string()},
             {"list", zip().string(), "--password"},
             {"browse", "--filter", "pictures", zip().string()},
             {"browse", "--sort", "date", zip().string()},
             {"no-such-command"},
         }) {
        const auto result = run(arguments);
        EXPECT_EQ(result.exitStatus, 2) << arguments.front() << " " << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.empty());
    }
    // --help is no error: it exits 0 and its text lists --stats.
    const auto help = run({"list", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("--stats"), std::string::npos);
}

// Exit status 1 for failures, with a single stderr line in the language LANGUAGE picks.
TEST_F(KelvaneCliTest, FailuresExitWithTheirStatusAndOneLineInTheInterfaceLanguage) {
    const auto missing = run({"list", (out_.path() / "missing.zip").string()});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(lines(missing.err).size(), 1U);
    EXPECT_TRUE(missing.err.starts_with("kelvane-cli: Archive file not found.")) << missing.err;

    // Only LANGUAGE changes; TZ stays UTC.
    auto turkish = kEnvironment;
    turkish["LANGUAGE"] = "tr";
    const auto missingInTurkish = run({"list", (out_.path() / "missing.zip").string()}, turkish);
    EXPECT_TRUE(missingInTurkish.err.starts_with("kelvane-cli: Arşiv dosyası bulunamadı."))
        << missingInTurkish.err;

    // Other languages come from the packs the build tree carries next to the program.
    simdjson::dom::parser parser;
    // The German text is read from the de.json pack in the source tree, so the check follows the
    // pack instead of a literal.
    const simdjson::padded_string germanPack =
        simdjson::padded_string::load(KELVANE_SOURCE_PACKS_DIR "/de.json");
    const std::string_view german = parser.parse(germanPack)["strings"]["Archive file not found."];
    auto inGerman = kEnvironment;
    inGerman["LANGUAGE"] = "de";
    const auto missingInGerman = run({"list", (out_.path() / "missing.zip").string()}, inGerman);
    ASSERT_FALSE(german.empty());
    // The translated message is followed by detail in parentheses.
    EXPECT_TRUE(missingInGerman.err.starts_with("kelvane-cli: " + std::string(german) + " ("))
        << missingInGerman.err;

    // A damaged archive (its first header zeroed after the signature): both tools fail;
    // their multi-line complaint becomes one line.
    const fs::path cut = out_.path() / "cut.zip";
    {
        // Keeps the first four bytes and replaces the rest with 200 zero bytes.
        const std::string whole = testing::readFile(zip());
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before the run reads it.
        std::ofstream(cut, std::ios::binary) << whole.substr(0, 4) << std::string(200, '\0');
    }
    // Damage gives exit 1, nothing on stdout, and the tools' complaints joined into one stderr
    // line.
    const auto damaged = run({"list", cut.string()});
    EXPECT_EQ(damaged.exitStatus, 1);
    EXPECT_EQ(lines(damaged.err).size(), 1U) << damaged.err;
    EXPECT_EQ(damaged.out, "");

    // Files that are no archive say so, not "lsar failed (exit 1)".
    const fs::path empty = out_.path() / "x.zip";
    // Creates an empty file named like an archive.
    std::ofstream(empty).close();
    // A folder with an archive's name, which list must reject as a folder.
    fs::create_directory(out_.path() / "y.zip");
    const auto listedEmpty = run({"list", empty.string()});
    EXPECT_EQ(listedEmpty.exitStatus, 1);
    // The message names the file by its file name alone, not its full path.
    EXPECT_EQ(listedEmpty.err, "kelvane-cli: This file is empty, so it holds no archive: x.zip\n");
    const auto listedFolder = run({"list", (out_.path() / "y.zip").string()});
    EXPECT_EQ(listedFolder.exitStatus, 1);
    EXPECT_EQ(listedFolder.err, "kelvane-cli: This is a folder, not an archive: y.zip\n");
    // `extract` gives the same empty-file message, here in Turkish.
    const auto emptyInTurkish = run({"extract", empty.string()}, turkish);
    EXPECT_EQ(emptyInTurkish.err, "kelvane-cli: Bu dosya boş, içinde arşiv yok: x.zip\n");
}

// Exit status 3 is for a missing or wrong password.
TEST_F(KelvaneCliTest, PasswordProblemsExitWith3) {
    // -mhe=on encrypts the headers as well, so even listing needs the password.
    runTool(
        source_.path(), "7zz",
        {"a", "-bd", "-bso0", "-mhe=on", "-pSecret", (out_.path() / "names.7z").string(), "docs"});
    const std::string archive = (out_.path() / "names.7z").string();
    const auto needed = run({"list", archive});
    EXPECT_EQ(needed.exitStatus, 3);
    EXPECT_EQ(needed.err,
              "kelvane-cli: This archive is encrypted. Enter the password to continue. Give the "
              "password with the option --password\n");
    const auto wrong = run({"list", "--password", "nope", archive});
    EXPECT_EQ(wrong.exitStatus, 3);
    EXPECT_EQ(wrong.err,
              "kelvane-cli: Incorrect password. Please try again. Give the password with the "
              "option --password\n");
    // Conversion takes the source's password under another name, and says so.
    const auto converting =
        run({"convert", "--format", "zip", archive, (out_.path() / "out.zip").string()});
    // convert names the option for the source's password, --source-password.
    EXPECT_EQ(converting.exitStatus, 3);
    EXPECT_TRUE(converting.err.ends_with("Give the password with the option --source-password\n"))
        << converting.err;
    // With the right password the listing works. The encrypted filter, limited to docs/sub, finds
    // big.txt.
    const auto right = run({"browse", "--password", "Secret", "--filter", "encrypted", "--folder",
                            "docs/sub", archive});
    EXPECT_EQ(right.exitStatus, 0) << right.err;
    EXPECT_EQ(right.out, "docs/sub/big.txt\n");
}

// The unarchiver spins on this damaged sample; SIGINT to kelvane-cli alone must stop the
// tool through the cancellation token and exit with 130.
TEST_F(KelvaneCliTest, InterruptCancelsTheRunningToolAndExitsWith130) {
    // The archive comes from the fixtures corpus, which is where lsar spins.
    CliProcess process(
        {"list", (fs::path(KELVANE_FIXTURES_DIR) / "corpus/7z/test_read_format_7zip_entries_oom.7z")
                     .string()},
        kEnvironment);
    // Waits until kelvane-cli has started exactly one child named lsar before signalling.
    const std::vector<pid_t> spinning = process.childrenNamedOnceStarted("lsar");
    ASSERT_EQ(spinning.size(), 1U) << "the unarchiver never ran";
    // The signal goes to kelvane-cli's pid only; the child must be stopped by kelvane-cli itself.
    ASSERT_EQ(::kill(process.pid(), SIGINT), 0);
    const auto result = process.wait();
    EXPECT_EQ(result.exitStatus, 130);
    EXPECT_EQ(result.err, "kelvane-cli: Operation cancelled.\n");
    EXPECT_EQ(result.out, "");
    // kill with signal 0 only checks whether the pid exists; a nonzero result means the child is
    // gone.
    EXPECT_NE(::kill(spinning.front(), 0), 0) << "the unarchiver outlived kelvane-cli";
}

}  // namespace
}  // namespace kelvane
