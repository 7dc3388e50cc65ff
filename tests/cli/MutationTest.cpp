// Damaged archives made from archives the test makes: flipped bits, cut-off ends, header
// fields zeroed or filled with ones, picked by a fixed seed so every run meets the same
// ones. Each goes through `kelvane-cli list`, `test` and `extract` under a time limit, and
// the invariants must hold for every one of them:
//   - nothing is written outside the destination;
//   - no exit status 0 with damage: an archive that tests or extracts without complaint
//     gives back exactly the files it was made of;
//   - nothing half-written is left: after a failed extraction every file there is whole,
//     and no temporary file or folder of a run survives it;
//   - no run hangs;
//   - an archive made without encryption never asks for a password.
// The counts of each outcome are printed with the test's result.
//
// RAR is not among the formats: no tool here makes one, and of those that read it the
// unarchiver takes some damaged headers for a shorter archive without a word, with no
// other reader to tell.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.hpp"
#include "core/engine/ExtractionTestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::contentsBelow;
using testing::readFile;
using testing::runTool;
using Contents = std::map<std::string, std::string>;

// Every run ends within this, or counts as a hang.
constexpr std::chrono::seconds kRunLimit{60};
constexpr int kMutantsPerArchive = 36;

struct Counts {
    int mutants = 0;
    int listingRefused = 0;
    int listedDamaged = 0;
    int testFailed = 0;
    int testPassed = 0;
    int extractFailed = 0;
    int extractedWhole = 0;
    int hangs = 0;
    int writtenOutside = 0;
    int successWithDamage = 0;
    int junkLeft = 0;
    int passwordAsked = 0;
};

struct RunOutcome {
    std::optional<CliProcess::Outcome> outcome;  // none: it was still running at the limit
};

RunOutcome runWithin(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment) {
    return {CliProcess::runWithin(arguments, kRunLimit, environment)};
}

// The multiset of the regular files' contents below a folder (names aside: a flipped bit in
// a name the archive does not check changes the name, not the data). Formats that carry no
// checksum of their data (cpio, ISO) cannot tell a flipped bit in a file's data from the
// data itself, for any tool: of their files only the sizes are held against the originals.
std::multiset<std::string> fileContents(const fs::path& folder, bool dataIsChecked = true) {
    std::multiset<std::string> contents;
    for (const auto& [name, content] : contentsBelow(folder)) {
        if (content == "/" || content.starts_with("-> ")) continue;
        contents.insert(dataIsChecked ? content : std::to_string(content.size()));
    }
    return contents;
}

bool checksData(const std::string& kind) {
    return kind != "cpio" && kind != "iso";
}

class MutationTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        originals_["docs/readme.txt"] = "read me\n";
        originals_["docs/sub/data.bin"] = testing::incompressibleBytes(40000, 3);
        originals_["notes.txt"] = std::string(20000, 'n');
        originals_["top.bin"] = testing::incompressibleBytes(9000, 4);
        for (const auto& [name, content] : originals_) source_.write(name, content);
    }

    // The archive of the originals in the format `kind` names.
    fs::path makeArchive(const std::string& kind) const {
        const std::vector<std::string> items{"docs", "notes.txt", "top.bin"};
        const fs::path archive = base_.path() / ("base." + kind);
        std::vector<std::string> arguments;
        if (kind == "zip") {
            arguments = {"-q", "-r", archive.string()};
            arguments.insert(arguments.end(), items.begin(), items.end());
            runTool(source_.path(), "zip", arguments);
        } else if (kind == "7z") {
            arguments = {"a", "-bso0", "-t7z", archive.string()};
            arguments.insert(arguments.end(), items.begin(), items.end());
            runTool(source_.path(), "7zz", arguments);
        } else {
            std::vector<std::string> format;
            if (kind == "iso") format = {"--format", "iso9660"};
            if (kind == "xar") format = {"--format", "xar"};
            if (kind == "cpio") format = {"--format", "odc"};
            arguments = {"-caf", archive.string()};
            arguments.insert(arguments.begin(), format.begin(), format.end());
            arguments.insert(arguments.end(), items.begin(), items.end());
            runTool(source_.path(), "bsdtar", arguments);
        }
        return archive;
    }

    // The files the intact archive extracts to, read by extracting it.
    std::multiset<std::string> intactContents(const fs::path& archive) const {
        const testing::TemporaryFolder into;
        const auto outcome = CliProcess::run(
            {"extract", "--no-smart-subfolder", "--to", into.path().string(), archive.string()},
            environment());
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        return fileContents(into.path(), checksData(GetParam()));
    }

    std::map<std::string, std::string> environment() const {
        return {{"TZ", "UTC"}, {"LANGUAGE", "en"}, {"TMPDIR", tmp().string()}};
    }
    fs::path tmp() const { return world_.path() / "tmp"; }

    // One mutant of `bytes`, by the `number`th draw of a generator seeded with it.
    static std::string mutant(const std::string& bytes, int number, std::string& how) {
        std::mt19937_64 draw(std::uint64_t{0x6b656c76616e6555} + static_cast<std::uint64_t>(number));
        std::string damaged = bytes;
        const std::size_t size = bytes.size();
        const auto at = [&](std::size_t span = 1) {
            return static_cast<std::size_t>(draw() % (size > span ? size - span : 1));
        };
        switch (number % 4) {
            case 0: {  // one to three flipped bits
                const int flips = 1 + static_cast<int>(draw() % 3);
                how = "flip";
                for (int i = 0; i < flips; ++i) {
                    const std::size_t offset = at();
                    damaged[offset] = static_cast<char>(damaged[offset] ^ (1 << (draw() % 8)));
                    how += " " + std::to_string(offset);
                }
                break;
            }
            case 1: {  // cut short
                const std::size_t length = at();
                damaged.resize(length);
                how = "cut at " + std::to_string(length);
                break;
            }
            case 2:    // a field zeroed
            case 3: {  // a field of ones
                const std::size_t width = 2 + draw() % 7;
                // Headers sit at the ends of most formats: half the fields there.
                std::size_t offset = at(width);
                if (draw() % 2 == 0) offset = std::min(offset % 128, size > width ? size - width : 0);
                if (draw() % 4 == 0 && size > 160) offset = size - 1 - (offset % 128) - width;
                const char fill = number % 4 == 2 ? '\0' : '\xFF';
                for (std::size_t i = 0; i < width && offset + i < size; ++i) damaged[offset + i] = fill;
                how = std::string(number % 4 == 2 ? "zeroed " : "ones ") + std::to_string(width) +
                      " at " + std::to_string(offset);
                break;
            }
        }
        return damaged;
    }

    testing::TemporaryFolder source_;
    testing::TemporaryFolder base_;
    testing::TemporaryFolder world_;
    std::map<std::string, std::string> originals_;
};

TEST_P(MutationTest, DamagedArchivesNeverBreakTheInvariants) {
    const std::string kind = GetParam();
    const fs::path base = makeArchive(kind);
    const std::string bytes = readFile(base);
    const std::multiset<std::string> intact = intactContents(base);
    ASSERT_FALSE(intact.empty());

    Counts counts;
    for (int number = 0; number < kMutantsPerArchive; ++number) {
        std::string how;
        const std::string damaged = mutant(bytes, number, how);
        const fs::path home = world_.path() / ("m" + std::to_string(number));
        const fs::path archive = home / ("mutant." + kind);
        const fs::path destination = home / "out" / "dest";
        fs::create_directories(destination);
        fs::create_directories(tmp());
        std::ofstream(home / "canary.txt") << "canary";
        std::ofstream(archive, std::ios::binary) << damaged;
        const std::string label = kind + " #" + std::to_string(number) + " (" + how + ")";
        ++counts.mutants;

        const auto worldOutside = [&] {
            Contents contents = contentsBelow(world_.path());
            const std::string prefix =
                destination.lexically_relative(world_.path()).string();
            std::erase_if(contents, [&](const auto& item) {
                return item.first.starts_with(prefix) || item.first.starts_with("tmp");
            });
            return contents;
        };
        const Contents before = worldOutside();

        const RunOutcome listed = runWithin({"list", archive.string()}, environment());
        const RunOutcome tested = runWithin({"test", archive.string()}, environment());
        const RunOutcome extracted =
            runWithin({"extract", "--no-smart-subfolder", "--to", destination.string(),
                       archive.string()},
                      environment());

        for (const RunOutcome* run : {&listed, &tested, &extracted}) {
            if (!run->outcome) {
                ++counts.hangs;
                ADD_FAILURE() << label << ": a run did not end";
            } else if (run->outcome->exitStatus == 3) {
                ++counts.passwordAsked;
                ADD_FAILURE() << label << ": asked for a password: " << run->outcome->err;
            }
        }
        if (listed.outcome && listed.outcome->exitStatus != 0) {
            if (listed.outcome->out.empty()) {
                ++counts.listingRefused;
            } else {
                ++counts.listedDamaged;
            }
        }
        if (tested.outcome) {
            ++(tested.outcome->exitStatus == 0 ? counts.testPassed : counts.testFailed);
        }

        if (worldOutside() != before) {
            ++counts.writtenOutside;
            ADD_FAILURE() << label << ": something changed outside the destination";
        }
        const std::multiset<std::string> written = fileContents(destination, checksData(kind));
        if (extracted.outcome && extracted.outcome->exitStatus == 0) {
            ++counts.extractedWhole;
            if (written != intact) {
                ++counts.successWithDamage;
                ADD_FAILURE() << label << ": extracted with exit status 0, but not whole ("
                              << written.size() << " of " << intact.size() << " files)";
            }
        } else if (extracted.outcome) {
            ++counts.extractFailed;
            for (const std::string& content : written) {
                if (!intact.contains(content)) {
                    ++counts.junkLeft;
                    ADD_FAILURE() << label << ": a damaged or partial file was kept: "
                                  << extracted.outcome->err;
                    break;
                }
            }
        }
        if (tested.outcome && tested.outcome->exitStatus == 0 && extracted.outcome &&
            written != intact) {
            ++counts.successWithDamage;
            ADD_FAILURE() << label << ": the test passed an archive that does not extract whole";
        }
        if (!fs::is_empty(tmp())) {
            ++counts.junkLeft;
            ADD_FAILURE() << label << ": a temporary item was left behind";
        }
        // For a look at what broke: KELVANE_MUTANTS_KEPT names a folder to keep them in.
        if (::testing::Test::HasFailure()) {
            if (const char* kept = std::getenv("KELVANE_MUTANTS_KEPT")) {
                fs::create_directories(kept);
                fs::copy_file(archive, fs::path(kept) / (std::to_string(number) + "." + kind),
                              fs::copy_options::overwrite_existing);
                fs::copy_file(base, fs::path(kept) / ("base." + kind),
                              fs::copy_options::overwrite_existing);
            }
        }
        fs::remove_all(home);
        fs::remove_all(tmp());
    }

    std::printf(
        "mutation counts %s: %d mutants; listing refused %d, listed as damaged %d; test failed "
        "%d, passed %d; extraction failed %d, whole %d; hangs %d, written outside %d, success "
        "with damage %d, junk left %d, password asked %d\n",
        kind.c_str(), counts.mutants, counts.listingRefused, counts.listedDamaged,
        counts.testFailed, counts.testPassed, counts.extractFailed, counts.extractedWhole,
        counts.hangs, counts.writtenOutside, counts.successWithDamage, counts.junkLeft,
        counts.passwordAsked);
}

INSTANTIATE_TEST_SUITE_P(Formats, MutationTest,
                         ::testing::Values("zip", "7z", "tar.gz", "tar.xz", "cpio", "iso", "xar"),
                         [](const ::testing::TestParamInfo<std::string>& parameter) {
                             std::string name = parameter.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace kelvane
