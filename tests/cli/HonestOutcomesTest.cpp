// kelvane-cli on damaged, truncated and hostile input, on special files and under
// concurrent runs, as a user meets it: the exit status and standard error never hide
// damage, no run hangs, and concurrent runs lose nothing.
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.hpp"
#include "core/engine/ExtractionTestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::readFile;
using testing::runTool;

const std::map<std::string, std::string> kEnvironment{{"TZ", "UTC"}, {"LANGUAGE", "en"}};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class HonestOutcomesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            originals_[name] = testing::incompressibleBytes(20000, static_cast<std::uint64_t>(i));
            source_.write(name, originals_[name]);
        }
    }

    static CliProcess::Outcome run(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment =
                                       kEnvironment) {
        return CliProcess::run(arguments, environment);
    }

    std::string archive(const std::string& name) const { return (out_.path() / name).string(); }

    // A stored ZIP of the four files with one byte of the second file's data flipped.
    std::string zipWithDamagedSecondFile() const {
        const std::string whole = archive("crc.zip");
        runTool(source_.path(), "zip", {"-q", "-0", whole, "f1.bin", "f2.bin", "f3.bin", "f4.bin"});
        std::string bytes = readFile(whole);
        const std::size_t start = bytes.find(originals_.at("f2.bin").substr(0, 64));
        bytes[start + 100] = static_cast<char>(bytes[start + 100] ^ 1);
        std::ofstream(whole, std::ios::binary | std::ios::trunc) << bytes;
        return whole;
    }

    // The ZIP cut where its third file's local header begins.
    std::string zipCutAfterTwoFiles() const {
        const std::string whole = archive("whole.zip");
        runTool(source_.path(), "zip", {"-q", "-0", whole, "f1.bin", "f2.bin", "f3.bin", "f4.bin"});
        const std::string bytes = readFile(whole);
        const std::string header("PK\x03\x04", 4);
        const std::size_t third = bytes.find(header, bytes.find(header, bytes.find(header) + 4) + 4);
        const std::string cut = archive("cut.zip");
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, third);
        return cut;
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
    std::map<std::string, std::string> originals_;
};

TEST_F(HonestOutcomesTest, AFailedTestIsReportedOnStandardErrorNamingTheArchive) {
    const std::string damaged = zipWithDamagedSecondFile();
    const auto tested = run({"test", damaged});
    EXPECT_EQ(tested.exitStatus, 1);
    EXPECT_EQ(tested.out, "");
    ASSERT_FALSE(tested.err.empty());
    EXPECT_LE(linesOf(tested.err).size(), 2U) << tested.err;
    EXPECT_NE(tested.err.find("crc.zip"), std::string::npos) << tested.err;

    const auto extracted = run({"extract", "--to", archive("out"), damaged});
    EXPECT_EQ(extracted.exitStatus, 1);
    EXPECT_EQ(extracted.out, "");
    EXPECT_LE(linesOf(extracted.err).size(), 2U) << extracted.err;
    EXPECT_NE(extracted.err.find("crc.zip"), std::string::npos) << extracted.err;
    // Whole files stay; the one that failed its check does not.
    EXPECT_FALSE(fs::exists(fs::path(archive("out")) / "crc" / "f2.bin"));
    EXPECT_EQ(readFile(fs::path(archive("out")) / "crc" / "f3.bin"), originals_["f3.bin"]);
}

TEST_F(HonestOutcomesTest, AnArchiveReadOnlyInPartIsReportedDamagedByEveryCommand) {
    const std::string cut = zipCutAfterTwoFiles();
    const auto listed = run({"list", cut});
    EXPECT_EQ(listed.exitStatus, 1);
    EXPECT_EQ(linesOf(listed.out).size(), 2U) << listed.out;
    EXPECT_NE(listed.err.find("damaged"), std::string::npos) << listed.err;

    const auto json = run({"list", "--json", cut});
    simdjson::dom::parser parser;
    const simdjson::padded_string text(json.out);
    simdjson::dom::element document;
    ASSERT_EQ(parser.parse(text).get(document), simdjson::SUCCESS) << json.out;
    EXPECT_TRUE(bool(document["info"]["isDamaged"]));

    const auto tested = run({"test", cut});
    EXPECT_EQ(tested.exitStatus, 1);
    EXPECT_EQ(tested.out, "");
    EXPECT_NE(tested.err.find("cut.zip"), std::string::npos) << tested.err;

    const auto extracted = run({"extract", "--to", archive("out"), cut});
    EXPECT_EQ(extracted.exitStatus, 1);
    EXPECT_NE(extracted.err.find("damaged"), std::string::npos) << extracted.err;
    EXPECT_EQ(readFile(fs::path(archive("out")) / "cut" / "f1.bin"), originals_["f1.bin"]);
}

// A package cut short inside its headers lists as a package without files, without a
// complaint from the reader; it is damaged, not empty.
// A cpio that 7-Zip reads as only its end record ("data after the end of archive", no
// entries), where bsdtar finds two files: never an empty success.
TEST_F(HonestOutcomesTest, AnArchiveSevenZipReadsAsEmptyWithAWarningIsNoSuccess) {
    const fs::path cpio =
        fs::path(KELVANE_FIXTURES_DIR) / "corpus/cpio/test_gcpio_compat_ref_nosym.newc";
    const auto listed = run({"list", cpio.string()});
    EXPECT_EQ(listed.exitStatus, 1) << listed.out;
    EXPECT_NE(listed.err.find("damaged or truncated"), std::string::npos) << listed.err;
    EXPECT_EQ(run({"test", cpio.string()}).exitStatus, 1);
    EXPECT_EQ(run({"extract", "--to", archive("out"), cpio.string()}).exitStatus, 1);
}

TEST_F(HonestOutcomesTest, ATruncatedPackageIsDamagedNotEmpty) {
    const std::string whole =
        readFile(fs::path(KELVANE_FIXTURES_DIR) / "realworld/hello-2.0-1.x86_64.rpm");
    for (const std::size_t length : {std::size_t{3000}, whole.size() / 2, whole.size() - 200}) {
        const std::string cut = archive("cut-" + std::to_string(length) + ".rpm");
        std::ofstream(cut, std::ios::binary) << whole.substr(0, length);
        const auto listed = run({"list", cut});
        EXPECT_EQ(listed.exitStatus, 1) << length;
        EXPECT_NE(listed.err.find("damaged or truncated"), std::string::npos) << listed.err;
        EXPECT_EQ(run({"test", cut}).exitStatus, 1) << length;
        const fs::path into = fs::path(archive("out-" + std::to_string(length)));
        EXPECT_EQ(run({"extract", "--to", into.string(), cut}).exitStatus, 1) << length;
        EXPECT_FALSE(fs::exists(into) && !fs::is_empty(into)) << length;
    }
}

// A download cut short: the listing says so in plain words and points to salvage, which
// keeps every file the archive holds whole up to the cut, and says how many.
TEST_F(HonestOutcomesTest, ATruncatedDownloadIsSalvaged) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "s/f" + std::to_string(1000 + i) + ".txt";
        files[name] = testing::incompressibleBytes(3000, static_cast<std::uint64_t>(100 + i));
        source_.write(name, files[name]);
    }
    const std::string whole = archive("whole.tar.xz");
    runTool(source_.path(), "bsdtar", {"-cJf", whole, "s"});
    const std::string bytes = readFile(whole);
    const std::string cut = archive("download.tar.xz");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    const auto extracted = run({"extract", "--to", archive("plain"), cut});
    EXPECT_EQ(extracted.exitStatus, 1);
    EXPECT_NE(extracted.err.find("damaged or truncated: download.tar.xz"), std::string::npos)
        << extracted.err;
    EXPECT_NE(extracted.err.find("--salvage"), std::string::npos) << extracted.err;

    const auto salvaged = run({"extract", "--salvage", "--to", archive("saved"), cut});
    EXPECT_EQ(salvaged.exitStatus, 0) << salvaged.err;
    const fs::path savedFolder = fs::path(archive("saved")) / "download";
    EXPECT_EQ(salvaged.out, savedFolder.string() + "\n");
    // Every file kept is whole.
    const auto saved = testing::contentsBelow(savedFolder);
    std::size_t savedFiles = 0;
    for (const auto& [name, content] : saved) {
        if (content == "/") continue;
        ++savedFiles;
        EXPECT_EQ(content, files[name]) << name;
    }
    // An independent reader gets no more whole files out of it.
    const fs::path independent = out_.path() / "bsdtar";
    fs::create_directories(independent);
    (void)ProcessRunner::run("/usr/bin/bsdtar", {"-xf", cut, "-C", independent.string()});
    std::size_t wholeByBsdtar = 0;
    for (const auto& [name, content] : testing::contentsBelow(independent)) {
        if (content != "/" && files.contains(name) && files[name] == content) ++wholeByBsdtar;
    }
    EXPECT_GT(savedFiles, 100U);
    EXPECT_EQ(savedFiles, wholeByBsdtar);
    EXPECT_NE(salvaged.err.find("Files saved: " + std::to_string(savedFiles)), std::string::npos)
        << salvaged.err;
}

// A cut initrd (a cpio in gzip): 7-Zip alone would list it as one file of the size the
// missing end of the stream is taken to claim. It is damage, and salvage reads its files.
TEST_F(HonestOutcomesTest, ATruncatedCompressedCpioIsDamageNotOneHugeFile) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "usr/lib/m" + std::to_string(1000 + i) + ".ko";
        files[name] = testing::incompressibleBytes(5000, static_cast<std::uint64_t>(700 + i));
        source_.write(name, files[name]);
    }
    const std::string whole = archive("initrd.gz");
    runTool(source_.path(), "bsdtar", {"-c", "--format", "newc", "-z", "-f", whole, "usr"});
    const auto wholeListing = run({"list", whole});
    EXPECT_EQ(wholeListing.exitStatus, 0) << wholeListing.err;
    EXPECT_NE(wholeListing.out.find("usr/lib/m1199.ko"), std::string::npos);

    const std::string bytes = readFile(whole);
    const std::string cut = archive("cut/initrd.gz");
    fs::create_directories(fs::path(cut).parent_path());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const auto listed = run({"list", cut});
    EXPECT_EQ(listed.exitStatus, 1) << listed.out;
    EXPECT_NE(listed.err.find("damaged or truncated: initrd.gz"), std::string::npos) << listed.err;
    EXPECT_EQ(run({"test", cut}).exitStatus, 1);

    const auto salvaged = run({"extract", "--salvage", "--to", archive("saved"), cut});
    EXPECT_EQ(salvaged.exitStatus, 0) << salvaged.err;
    std::size_t savedFiles = 0;
    for (const auto& [name, content] : testing::contentsBelow(fs::path(archive("saved")) / "initrd")) {
        if (content == "/") continue;
        ++savedFiles;
        EXPECT_EQ(content, files[name]) << name;
    }
    EXPECT_GT(savedFiles, 50U);
    EXPECT_LT(savedFiles, files.size());

    // A compressed file that is no archive lists as its one file, cut or not (the listing
    // reads no further than the stream's head); its test reads the whole and finds the cut.
    source_.write("notes.txt", testing::incompressibleBytes(200000, 5));
    runTool(source_.path(), "gzip", {"-k", "notes.txt"});
    const std::string notes = (source_.path() / "notes.txt.gz").string();
    EXPECT_EQ(run({"list", notes}).exitStatus, 0);
    EXPECT_EQ(run({"test", notes}).exitStatus, 0);
    const std::string notesBytes = readFile(notes);
    const std::string cutNotes = archive("cut/notes.txt.gz");
    std::ofstream(cutNotes, std::ios::binary) << notesBytes.substr(0, notesBytes.size() / 2);
    for (int run_ = 0; run_ < 3; ++run_) {
        const auto notesListed = run({"list", cutNotes});
        EXPECT_EQ(notesListed.exitStatus, 0) << notesListed.err;
        EXPECT_NE(notesListed.out.find("notes.txt"), std::string::npos) << notesListed.out;
    }
    const auto notesTested = run({"test", cutNotes});
    EXPECT_EQ(notesTested.exitStatus, 1) << notesTested.out;
    EXPECT_NE(notesTested.err.find("damaged or truncated"), std::string::npos) << notesTested.err;
}

// A named pipe among the sources would keep 7-Zip waiting for a writer for ever.
TEST_F(HonestOutcomesTest, CreatingFromAFolderWithANamedPipeNeitherHangsNorPacksIt) {
    source_.write("folder/a.txt", "a");
    const fs::path pipe = source_.path() / "folder" / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string format : {"zip", "tar", "tar.gz"}) {
        const std::string destination = archive("piped." + format);
        const auto created = CliProcess::runWithin(
            {"create", "--format", format, destination, (source_.path() / "folder").string()},
            std::chrono::seconds(60), kEnvironment);
        ASSERT_TRUE(created.has_value()) << format << ": still running after a minute";
        EXPECT_EQ(created->exitStatus, 0) << format << ": " << created->err;
        EXPECT_NE(created->err.find(pipe.string()), std::string::npos) << created->err;
        const ProcessResult names = ProcessRunner::run("/usr/bin/bsdtar", {"-tf", destination});
        EXPECT_NE(names.stdoutString().find("folder/a.txt"), std::string::npos) << format;
        EXPECT_EQ(names.stdoutString().find("pipe"), std::string::npos) << format;
    }
}

// A settings file that is a named pipe would block every command reading it.
TEST_F(HonestOutcomesTest, ASettingsFileThatIsANamedPipeBlocksNothing) {
    const std::string zip = archive("plain.zip");
    runTool(source_.path(), "zip", {"-q", zip, "f1.bin"});
    const fs::path config = out_.path() / "config";
    fs::create_directories(config / "Tessaloom");
    ASSERT_EQ(::mkfifo((config / "Tessaloom" / "defaults.json").c_str(), 0600), 0);
    auto environment = kEnvironment;
    environment["XDG_CONFIG_HOME"] = config.string();
    const auto listed = CliProcess::runWithin({"list", zip}, std::chrono::seconds(60), environment);
    ASSERT_TRUE(listed.has_value()) << "still running after a minute";
    EXPECT_EQ(listed->exitStatus, 0) << listed->err;
}

// A translation holding terminal escape codes is shown with the codes escaped.
TEST_F(HonestOutcomesTest, ControlCharactersOfATranslationNeverReachTheTerminal) {
    const fs::path data = out_.path() / "data";
    const fs::path custom = data / "Tessaloom" / "Localizations" / "Custom";
    fs::create_directories(custom);
    std::ofstream(custom / "de.json")
        << R"({"Archive file not found.": "\u001b]0;owned\u0007\u001b[31mNicht da\u001b[0m"})";
    auto environment = kEnvironment;
    environment["LANGUAGE"] = "de";
    environment["XDG_DATA_HOME"] = data.string();
    const auto listed = run({"list", archive("missing.zip")}, environment);
    EXPECT_EQ(listed.exitStatus, 1);
    EXPECT_NE(listed.err.find("Nicht da"), std::string::npos) << listed.err;
    EXPECT_EQ(listed.err.find('\x1b'), std::string::npos) << listed.err;
    EXPECT_EQ(listed.err.find('\x07'), std::string::npos) << listed.err;
}

// Packs translate a test summary by its pattern with "%d" or by its complete sentence, as
// it was always looked up; the complete sentence wins, from the Custom folder too.
TEST_F(HonestOutcomesTest, TestSummariesUseACompleteSentenceFromAPack) {
    const std::string zip = archive("two.zip");
    runTool(source_.path(), "zip", {"-q", zip, "f1.bin", "f2.bin"});
    const fs::path data = out_.path() / "data";
    const fs::path custom = data / "Tessaloom" / "Localizations" / "Custom";
    auto environment = kEnvironment;
    environment["LANGUAGE"] = "de";
    environment["XDG_DATA_HOME"] = data.string();
    // The bundled pack's pattern.
    simdjson::dom::parser parser;
    const simdjson::padded_string germanPack =
        simdjson::padded_string::load(KELVANE_SOURCE_PACKS_DIR "/de.json");
    std::string pattern(
        std::string_view(parser.parse(germanPack)["strings"]
                                                 ["All %d files passed CRC integrity verification."]));
    pattern.replace(pattern.find("%d"), 2, "2");
    EXPECT_EQ(run({"test", zip}, environment).out, pattern + "\n");

    fs::create_directories(custom);
    std::ofstream(custom / "de.json")
        << R"({"All 2 files passed CRC integrity verification.": "Beide Dateien sind heil."})";
    EXPECT_EQ(run({"test", zip}, environment).out, "Beide Dateien sind heil.\n");
}

// Two Kelvane processes adding to one archive at once take turns: neither addition is lost.
TEST_F(HonestOutcomesTest, ConcurrentAdditionsToOneArchiveLoseNothing) {
    for (const std::string format : {"zip", "7z"}) {
        const std::string target = archive("shared." + format);
        runTool(source_.path(), "7zz", {"a", "-bso0", target, "f1.bin"});
        std::vector<std::string> expected{"f1.bin"};
        for (int round = 0; round < 6; ++round) {
            const std::string first = "r" + std::to_string(round) + "a.txt";
            const std::string second = "r" + std::to_string(round) + "b.txt";
            source_.write(first, first);
            source_.write(second, second);
            CliProcess one({"add", target, (source_.path() / first).string()}, kEnvironment);
            CliProcess two({"add", target, (source_.path() / second).string()}, kEnvironment);
            const auto oneOutcome = one.wait();
            const auto twoOutcome = two.wait();
            EXPECT_EQ(oneOutcome.exitStatus, 0) << oneOutcome.err;
            EXPECT_EQ(twoOutcome.exitStatus, 0) << twoOutcome.err;
            expected.push_back(first);
            expected.push_back(second);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> held = testing::idsOf(testing::listed(target).entries());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, expected) << format;
    }
}

// Ten extractions of one archive into one folder at once, each renaming what is taken:
// every one of them writes every file.
TEST_F(HonestOutcomesTest, ConcurrentRenamingExtractionsIntoOneFolderLoseNothing) {
    const std::string zip = archive("many.zip");
    runTool(source_.path(), "zip", {"-q", zip, "f1.bin", "f2.bin", "f3.bin"});
    const fs::path rar =
        fs::path(KELVANE_FIXTURES_DIR) / "corpus/rar5/test_read_format_rar5_multiple_files_solid.rar";
    for (const std::string& source : {zip, rar.string()}) {
        const fs::path into = out_.path() / ("into-" + fs::path(source).stem().string());
        std::vector<std::unique_ptr<CliProcess>> runs;
        for (int i = 0; i < 10; ++i) {
            runs.push_back(std::make_unique<CliProcess>(
                std::vector<std::string>{"extract", "--no-smart-subfolder", "--auto-rename",
                                         "--to", into.string(), source},
                kEnvironment));
        }
        for (auto& process : runs) {
            const auto outcome = process->wait();
            EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        }
        const auto perRun = static_cast<std::size_t>(testing::listed(source).info().fileCount);
        std::size_t written = 0;
        for (const auto& item : fs::recursive_directory_iterator(into)) {
            if (item.is_regular_file()) ++written;
        }
        EXPECT_EQ(written, 10 * perRun) << source;
    }
}

}  // namespace
}  // namespace kelvane
