// Files in the way of an extraction, found before any tool runs, and extraction with a
// person's decision for each (replace, skip, keep both), with real archives and all three
// extracting routes (7-Zip, the unarchiver, the tar stream).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/DecidedExtraction.hpp"
#include "engine/ExtractionConflictFinder.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::contentsBelow;
using testing::engineErrorOf;
using testing::entryWithID;
using testing::listed;
using testing::runTool;
using testing::withExtractEngine;
using Contents = std::map<std::string, std::string>;

// Collects each conflict's entry id and sorts the ids, so a check can compare against a fixed list
// whatever order the finder reports conflicts in.
std::vector<std::string> sortedIDs(const std::vector<ExtractionConflict>& conflicts) {
    std::vector<std::string> ids;
    for (const ExtractionConflict& conflict : conflicts) ids.emplace_back(conflict.entry.id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns the first conflict whose entry id equals `id`. It throws when none matches rather than
// returning an end iterator, so a missing conflict fails the test at the lookup instead of reading
// past the vector.
const ExtractionConflict& conflictOf(const std::vector<ExtractionConflict>& conflicts,
                                     std::string_view id) {
    const auto found = std::find_if(conflicts.begin(), conflicts.end(), [id](const auto& conflict) {
        return conflict.entry.id() == id;
    });
    if (found == conflicts.end()) throw std::runtime_error("no conflict " + std::string(id));
    return *found;
}

// A file a person changed after the extraction: other contents, a later time.
void writeEdited(const fs::path& path, const std::string& text) {
    // Parent folders are made first because some tests write into a folder that no extraction has
    // created yet, such as here()/Project before anything was extracted.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Moving the time an hour ahead makes the file differ from an extracted one in its time as
    // well as its contents. This holds even when the new text matches the archive's, which is what
    // looksUnchanged is checked against.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::hours(1));
}

// Each test gets three fresh folders: source_ holds the files the archives are built from, out_
// receives the archives, and target_ is where extractions land.
class ExtractionConflictTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_.write("docs/readme.md", "read me\n");
        source_.write("docs/sub/deep.txt", std::string(3000, 'd'));
        source_.write("top.txt", "top\n");
        // The leading and trailing spaces check that no step between listing, conflict finding and
        // extraction trims a name.
        source_.write(" spaced .txt", "spaces\n");
    }

    // The expected map for a whole-archive extraction without a smart subfolder; folders appear
    // with "/" as their contents, the form contentsBelow is compared in.
    static Contents sourceContents() {
        return {{" spaced .txt", "spaces\n"},
                {"docs", "/"},
                {"docs/readme.md", "read me\n"},
                {"docs/sub", "/"},
                {"docs/sub/deep.txt", std::string(3000, 'd')},
                {"top.txt", "top\n"}};
    }

    fs::path makeZip(const std::string& name) {
        const fs::path archive = out_.path() / name;
        // Three top-level items, so a whole-archive extraction with the smart subfolder goes into
        // a folder named after the archive ("Project.zip" gives "Project"). Running from source_
        // stores the names relative to it.
        runTool(source_.path(), "7zz", {"a", archive.string(), "docs", "top.txt", " spaced .txt"});
        return archive;
    }

    fs::path makeTarGz(const std::string& name) {
        const fs::path archive = out_.path() / name;
        runTool(source_.path(), "bsdtar",
                {"-czf", archive.string(), "docs", "top.txt", " spaced .txt"});
        return archive;
    }

    // Tests pass the route label or the archive name so that each run writes to its own folder.
    fs::path here(const std::string& name = "here") const { return target_.path() / name; }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder out_;
    testing::TemporaryFolder target_;
};

TEST_F(ExtractionConflictTest, FindsTheFilesInTheWayWhereTheSmartSubfolderPutsThem) {
    const ArchiveListing listing = listed(makeZip("Project.zip"));
    const ArchiveEngineService engine;
    // Options built from a destination alone use the smart subfolder, which is why conflicts are
    // expected under here()/Project. Passing false, as further down, puts items straight into
    // here().
    const ExtractArchiveOptions smart(here());

    // Nothing is there yet: nothing is in the way.
    EXPECT_TRUE(engine.findExtractionConflicts(listing, {}, smart, nullptr).empty());

    writeEdited(here() / "Project/top.txt", "mine");
    writeEdited(here() / "Project/docs/readme.md", "my notes");
    // A file where the archive has a folder: for the tool to report, not a question.
    writeEdited(here() / "Project/docs/sub", "not a folder");
    // A folder where the archive has a file is in the way.
    fs::create_directories(here() / "Project/ spaced .txt");
    // Beside the smart subfolder, not in it: not in the way.
    writeEdited(here() / "top.txt", "elsewhere");

    // Three of the five files set up are in the way: top.txt, readme.md and the folder named "
    // spaced .txt". docs/sub is a file where the archive has a folder, so docs/sub/deep.txt cannot
    // exist and is not reported. The top.txt beside Project lies outside the subfolder.
    const std::vector<ExtractionConflict> found =
        engine.findExtractionConflicts(listing, {}, smart, nullptr);
    EXPECT_EQ(sortedIDs(found),
              (std::vector<std::string>{" spaced .txt", "docs/readme.md", "top.txt"}));
    const ExtractionConflict& top = conflictOf(found, "top.txt");
    EXPECT_EQ(top.path, here() / "Project/top.txt");
    EXPECT_FALSE(top.existingIsFolder);
    // Four bytes is the length of "mine", the text writeEdited put there.
    EXPECT_EQ(top.existingSize, 4);
    EXPECT_TRUE(top.existingModified.has_value());
    // Contents and time both differ from what the archive holds, so the file must not pass as one
    // left by an earlier extraction.
    EXPECT_FALSE(top.looksUnchanged());
    EXPECT_TRUE(conflictOf(found, " spaced .txt").existingIsFolder);

    // Without the smart subfolder the archive's items go straight into the folder.
    EXPECT_EQ(sortedIDs(engine.findExtractionConflicts(
                  listing, {}, ExtractArchiveOptions(here(), false), nullptr)),
              (std::vector<std::string>{"top.txt"}));

    // A selection is looked for by its paths, each file once however it was selected.
    const ExtractArchiveOptions into(here() / "Project");
    // A selection gets no smart subfolder, so `into` names here()/Project directly. readme.md is
    // reached both through "docs" and by itself, yet is reported once; top.txt is outside the
    // selection and is not reported.
    const std::vector<ExtractionConflict> picked = engine.findExtractionConflicts(
        listing, {entryWithID(listing, "docs"), entryWithID(listing, "docs/readme.md")}, into,
        nullptr);
    EXPECT_EQ(sortedIDs(picked), (std::vector<std::string>{"docs/readme.md"}));

    // A cancelled search ends as a cancelled operation.
    const auto token = std::make_shared<ProcessCancellationToken>();
    // The token is cancelled before the call, so the search must stop at its first check and
    // report cancellation rather than an empty list.
    token->cancel();
    EXPECT_EQ(
        engineErrorOf([&] { (void)engine.findExtractionConflicts(listing, {}, smart, token); }),
        ArchiveEngineError::cancelled());
}

// Runs once for a ZIP and once for a tar.gz. After a first extraction, every file it wrote counts
// as being in the way, but only the hand-edited top.txt should fail looksUnchanged.
TEST_F(ExtractionConflictTest, FilesAsAnEarlierExtractionLeftThemAreToldFromEditedOnes) {
    for (const std::string name : {"again.zip", "again.tar.gz"}) {
        const ArchiveListing listing =
            listed(name.ends_with(".zip") ? makeZip(name) : makeTarGz(name));
        const ArchiveEngineService engine;
        const ExtractArchiveOptions options(here(name));
        // extract returns the folder it actually wrote into, the smart subfolder here, so the edit
        // lands on the extracted copy.
        const fs::path first = engine.extract(listing, {}, options, nullptr, {});
        writeEdited(first / "top.txt", "edited by hand\n");

        const std::vector<ExtractionConflict> found =
            engine.findExtractionConflicts(listing, {}, options, nullptr);
        EXPECT_EQ(sortedIDs(found), (std::vector<std::string>{" spaced .txt", "docs/readme.md",
                                                              "docs/sub/deep.txt", "top.txt"}))
            << name;
        for (const ExtractionConflict& conflict : found) {
            EXPECT_EQ(conflict.looksUnchanged(), conflict.entry.id() != "top.txt")
                << name << ": " << conflict.entry.id();
        }
    }
}

// The same three decisions are tried through all three extracting routes. The unarchiver route
// reuses the 7-Zip listing with only its extract engine changed.
TEST_F(ExtractionConflictTest, EachDecisionIsKeptByEveryRoute) {
    const fs::path zip = makeZip("decide.zip");
    const ArchiveListing sevenZip = listed(zip);
    const struct {
        std::string label;
        ArchiveListing listing;
    } routes[] = {
        {"7-Zip", sevenZip},
        {"unarchiver", withExtractEngine(sevenZip, ArchiveEngineKind::unarchiver)},
        {"tar stream", listed(makeTarGz("decide.tar.gz"))},
    };
    for (const auto& route : routes) {
        const ArchiveEngineService engine;
        const ExtractArchiveOptions options(here(route.label));
        const fs::path first = engine.extract(route.listing, {}, options, nullptr, {});
        writeEdited(first / "top.txt", "mine\n");
        writeEdited(first / "docs/readme.md", "my own notes\n");
        writeEdited(first / "docs/sub/deep.txt", "third\n");
        // The removed file is then in nobody's way, so it falls under no decision and must simply
        // be extracted again.
        fs::remove(first / " spaced .txt");

        ExtractionDecisions decisions;
        decisions.skip = {entryWithID(route.listing, "top.txt")};
        decisions.replace = {entryWithID(route.listing, "docs/readme.md")};
        decisions.keepBoth = {entryWithID(route.listing, "docs/sub/deep.txt")};
        std::vector<ProgressReport> reports;
        // The second run must land in the same folder as the first, which shows the decisions were
        // applied to the files already there.
        const fs::path second = engine.extractDeciding(
            route.listing, {}, options, decisions, nullptr,
            [&reports](const ProgressReport& report) { reports.push_back(report); });
        EXPECT_EQ(second, first) << route.label;

        Contents got = contentsBelow(second);
        // Skip kept the edited text, replace brought back the archive's text, and keep-both left
        // the edited deep.txt in place.
        EXPECT_EQ(got.at("top.txt"), "mine\n") << route.label;
        EXPECT_EQ(got.at("docs/readme.md"), "read me\n") << route.label;
        EXPECT_EQ(got.at("docs/sub/deep.txt"), "third\n") << route.label;
        // The archive's copy beside the kept one, under a name of the tool's choosing. The
        // unarchiver renames the first folder of the path that is there instead
        // ("docs-1/sub/deep.txt"): the copy is kept, one folder over.
        const bool renamesFolders = route.label == "unarchiver";
        std::vector<std::string> besides;
        for (const auto& [path, bytes] : got) {
            // A copy is any path under docs/sub/ (or any path ending in /sub/deep.txt for the
            // unarchiver) other than the kept original; exactly one must exist and carry the
            // archive's 3000 bytes.
            const bool copy =
                renamesFolders ? path.ends_with("/sub/deep.txt") : path.starts_with("docs/sub/");
            if (copy && path != "docs/sub/deep.txt") {
                besides.push_back(path);
                EXPECT_EQ(bytes, std::string(3000, 'd')) << route.label << ": " << path;
            }
        }
        EXPECT_EQ(besides.size(), 1U) << route.label;
        // A file nobody was asked about comes back as the archive has it.
        EXPECT_EQ(got.at(" spaced .txt"), "spaces\n") << route.label;
        // sourceContents has 6 items. Keep-both adds one file for 7-Zip and the tar stream, 6 + 1
        // = 7. The unarchiver adds docs-1, docs-1/sub and docs-1/sub/deep.txt, 6 + 3 = 9.
        EXPECT_EQ(got.size(), sourceContents().size() + (renamesFolders ? 3 : 1)) << route.label;

        ASSERT_FALSE(reports.empty()) << route.label;
        for (const ProgressReport& report : reports) {
            EXPECT_GE(report.fraction, 0.0) << route.label;
            EXPECT_LE(report.fraction, 1.0) << route.label;
        }
        // The final report must be exactly a full fraction with empty text, whatever came before
        // it.
        EXPECT_EQ(reports.back(), (ProgressReport{1.0, ""})) << route.label;
    }
}

// LoggingToolFolder records the arguments of each 7zz run. Each case checks how many runs one
// decided extraction causes and which 7-Zip overwrite switch each run carries: -aoa overwrites,
// -aos skips, -aou renames.
TEST_F(ExtractionConflictTest, OneDecisionForAllIsOneRunOfItsMode) {
    const testing::LoggingToolFolder tools({"7zz"});
    const ArchiveListing listing = listed(makeZip("runs.zip"));
    const ExtractArchiveOptions options(here());
    const fs::path first = ArchiveEngineService().extract(listing, {}, options, nullptr, {});
    writeEdited(first / "top.txt", "mine\n");
    writeEdited(first / "docs/readme.md", "mine too\n");
    const ArchiveEntry top = entryWithID(listing, "top.txt");
    const ArchiveEntry readme = entryWithID(listing, "docs/readme.md");

    // Keeps only the overwrite switches of one run, in order, and drops archive paths and other
    // switches.
    const auto switchesOf = [](const std::vector<std::string>& run) {
        std::vector<std::string> modes;
        for (const std::string& argument : run) {
            if (argument == "-aoa" || argument == "-aos" || argument == "-aou") {
                modes.push_back(argument);
            }
        }
        return modes;
    };
    // The expected switches show how the aggregate fills ExtractionDecisions. Files in its first
    // member give -aoa, in its second -aos, and in its third -aou. No decisions at all still give
    // one run, with -aos.
    const struct {
        ExtractionDecisions decisions;
        std::vector<std::vector<std::string>> modes;
    } cases[] = {
        {{}, {{"-aos"}}},
        {{{}, {top, readme}, {}}, {{"-aos"}}},
        {{{top, readme}, {}, {}}, {{"-aoa"}}},
        {{{}, {}, {top, readme}}, {{"-aou"}}},
        {{{readme}, {top}, {}}, {{"-aos"}, {"-aoa"}}},
        {{{}, {top}, {readme}}, {{"-aos"}, {"-aou"}}},
    };
    // The log keeps every run across cases, so `seen` is the offset where the current case's runs
    // begin. With 1, 1, 1, 1, 2 and 2 runs per case, the total grows 1, 2, 3, 4, 6, 8.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        (void)DecidedExtraction::extract(listing, {}, options, c.decisions, nullptr, {},
                                         tools.searchFolders());
        const auto runs = tools.runs();
        ASSERT_EQ(runs.size(), seen + c.modes.size());
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            EXPECT_EQ(switchesOf(runs[seen + i]), c.modes[i]) << "run " << i;
        }
        seen = runs.size();
    }
}

}  // namespace
}  // namespace kelvane
