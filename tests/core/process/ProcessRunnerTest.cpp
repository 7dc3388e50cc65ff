// Running real tools: collected output, tails, chunk reports, environment, working folder,
// exit status and launch failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/process/ProcessTestSupport.hpp"
#include "process/ProcessCancelled.hpp"
#include "process/ProcessRunner.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
// Size in bytes of the tail kept of a tailed stream: 32768 = 32 KiB, and tests expect exactly the
// last kBound bytes whenever more was written.
constexpr std::size_t kBound = 32768;

// Builds count lines, each a number zero-padded to width digits plus a newline, so every line is
// width + 1 bytes: numberedLines(12000, 9) is 12000 × 10 = 120,000 bytes; width must be at least
// the digit count of count - 1.
std::string numberedLines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        text += std::string(static_cast<std::size_t>(width) - number.size(), '0') + number + "\n";
    }
    return text;
}

// Splits text on '\n' without a trailing empty part: "a\nb\n" and "a\nb" both give {"a", "b"}, and
// empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On the last part end is npos, and substr clamps the oversized count to the rest of the
        // text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class ProcessRunnerTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder_;
};

TEST_F(ProcessRunnerTest, CollectsBothStreamsAndTheExitCode) {
    const auto tool =
        writeTool(folder_, "tool.sh", "printf 'out put'\nprintf 'err or' >&2\nexit 7");
    // Only the tool and an empty argument list; working directory, environment and the other
    // options keep their defaults.
    const ProcessResult result = ProcessRunner::run(tool, {});
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.stdoutBytes, "out put");
    EXPECT_EQ(result.stderrBytes, "err or");
}

// Spaces, "$HOME", a glob, an empty string, an option-like "-p" and both quote kinds must come
// back exactly, one bracket pair per argument; a shell in between would split, expand or drop
// them.
TEST_F(ProcessRunnerTest, PassesArgumentsVerbatimWithoutAShell) {
    const auto tool =
        writeTool(folder_, "args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    const ProcessResult result =
        ProcessRunner::run(tool, {"two words", "$HOME", "*", "", "-p", "a'b\"c"});
    EXPECT_EQ(result.stdoutBytes, "[two words][$HOME][*][][-p][a'b\"c]");
}

// The script kills its own shell with SIGKILL, so the expected status is 128 + 9 = 137.
TEST_F(ProcessRunnerTest, ReportsATerminatingSignalAs128PlusItsNumber) {
    const auto tool = writeTool(folder_, "killed.sh", "kill -KILL $$");
    EXPECT_EQ(ProcessRunner::run(tool, {}).exitCode, 128 + SIGKILL);
}

// 120,000 bytes in one cat exceed kBound; the kept tail is cut at an exact byte offset, here
// inside a line, since 32768 is not a multiple of the 10-byte lines.
TEST_F(ProcessRunnerTest, TailsStandardErrorAboveTheBoundFromOneBigWrite) {
    const std::string stream = numberedLines(12000, 9);  // 120,000 bytes
    const auto data = folder_.write("big.txt", stream);
    const auto tool = writeTool(folder_, "tool.sh", "cat \"$1\" >&2");
    const ProcessResult result = ProcessRunner::run(tool, {data.string()});
    EXPECT_EQ(result.stderrBytes, stream.substr(stream.size() - kBound));
}

// 400 × 100 = 40,000 bytes arrive over many reads, so the tail has to be kept correct while
// appending, not only trimmed once at the end.
TEST_F(ProcessRunnerTest, TailsStandardErrorAboveTheBoundFromManySmallWrites) {
    // 400 writes of 100 bytes each.
    const auto tool = writeTool(folder_, "tool.sh",
                                "i=0\nwhile [ $i -lt 400 ]; do printf '%099d\\n' $i >&2; "
                                "i=$((i+1)); done");
    // Same bytes the script prints: width 99 plus the newline matches printf '%099d\n'.
    const std::string stream = numberedLines(400, 99);
    const ProcessResult result = ProcessRunner::run(tool, {});
    EXPECT_EQ(result.stderrBytes, stream.substr(stream.size() - kBound));
}

// 30,000 bytes stay under 32768, so nothing is cut.
TEST_F(ProcessRunnerTest, KeepsStandardErrorBelowTheBoundWhole) {
    const std::string stream = numberedLines(3000, 9);  // 30,000 bytes
    const auto data = folder_.write("small.txt", stream);
    const auto tool = writeTool(folder_, "tool.sh", "cat \"$1\" >&2");
    EXPECT_EQ(ProcessRunner::run(tool, {data.string()}).stderrBytes, stream);
}

// Standard output is tailed by default as well; the fifth argument true keeps all 1,000,000 bytes,
// while the two nullopt arguments leave the working directory and environment as inherited.
TEST_F(ProcessRunnerTest, TailsStandardOutputUnlessAskedToKeepItWhole) {
    const std::string stream = numberedLines(100000, 9);  // 1,000,000 bytes
    const auto data = folder_.write("big.txt", stream);
    const ProcessResult tailed = ProcessRunner::run("/bin/cat", {data.string()});
    EXPECT_EQ(tailed.stdoutBytes, stream.substr(stream.size() - kBound));
    const ProcessResult whole =
        ProcessRunner::run("/bin/cat", {data.string()}, std::nullopt, std::nullopt, true);
    EXPECT_EQ(whole.stdoutBytes, stream);
}

// A tool that fills both pipes at once only finishes when both are read while it runs.
TEST_F(ProcessRunnerTest, DrainsBothLargeStreamsAtOnce) {
    const std::string stream = numberedLines(200000, 9);  // 2,000,000 bytes
    const auto data = folder_.write("big.txt", stream);
    const auto tool = writeTool(folder_, "tool.sh", "cat \"$1\" >&2 &\ncat \"$1\"\nwait");
    const ProcessResult result =
        ProcessRunner::run(tool, {data.string()}, std::nullopt, std::nullopt, true);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutBytes, stream);
    // The keep-whole flag acts on standard output only: standard error is still cut to its tail.
    EXPECT_EQ(result.stderrBytes, stream.substr(stream.size() - kBound));
}

TEST_F(ProcessRunnerTest, ReportsChunksOfBothStreamsThatAreValidText) {
    // Each stream gets a single write, so each arrives as one chunk.
    const auto tool =
        writeTool(folder_, "tool.sh", "printf ' 45%% docs/a.txt'\nprintf 'Ar\\305\\237iv' >&2");
    std::string reported;
    // A '|' follows each reported chunk, so finding the text followed by '|' shows it came as one
    // whole chunk.
    const auto report = [&](std::string_view chunk) { reported += std::string(chunk) + "|"; };
    (void)ProcessRunner::run(tool, {}, std::nullopt, std::nullopt, false, nullptr, report);
    EXPECT_NE(reported.find(" 45% docs/a.txt|"), std::string::npos) << reported;
    EXPECT_NE(reported.find("Ar\xC5\x9Fiv|"), std::string::npos) << reported;
}

// The bytes 0xFF 0xFE are not valid UTF-8: they are kept in stderrBytes, but the callback is never
// called with them.
TEST_F(ProcessRunnerTest, CollectsButDoesNotReportAnIllFormedChunk) {
    const auto tool = writeTool(folder_, "tool.sh", "printf '\\377\\376' >&2");
    int reports = 0;
    const ProcessResult result = ProcessRunner::run(tool, {}, std::nullopt, std::nullopt, false,
                                                    nullptr, [&](std::string_view) { ++reports; });
    EXPECT_EQ(result.stderrBytes, "\xFF\xFE");
    EXPECT_EQ(reports, 0);
}

// stdoutString replaces the invalid 0xFF with U+FFFD (EF BF BD) and keeps the valid bytes around
// it; the valid two-byte sequence on standard error passes through unchanged.
TEST_F(ProcessRunnerTest, DecodesCollectedBytesWithRepair) {
    const auto tool = writeTool(folder_, "tool.sh", "printf 'a\\377b'\nprintf '\\303\\274' >&2");
    const ProcessResult result = ProcessRunner::run(tool, {});
    EXPECT_EQ(result.stdoutString(),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(result.stderrString(), "\xC3\xBC");
}

TEST_F(ProcessRunnerTest, MergesTheGivenEnvironmentIntoTheProgramsOwn) {
    testing::ScopedEnvironment environment;
    environment.set("XZ_OPT", "-1");
    environment.set("KELVANE_INHERITED", "kept");

    // The given map overrides an inherited variable of the same name (XZ_OPT -9 wins over -1 and
    // appears once), adds new names (GZIP) and keeps all others (KELVANE_INHERITED, HOME).
    const auto merged = linesOf(
        ProcessRunner::run("/usr/bin/env", {}, std::nullopt,
                           std::map<std::string, std::string>{{"XZ_OPT", "-9"}, {"GZIP", "-5"}})
            .stdoutBytes);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "XZ_OPT=-9"), 1);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "XZ_OPT=-1"), 0);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "GZIP=-5"), 1);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "KELVANE_INHERITED=kept"), 1);
    EXPECT_NE(std::find(merged.begin(), merged.end(), "HOME=" + std::string(::getenv("HOME"))),
              merged.end());

    // Without a map the child sees the test process's environment as it stands, including the
    // values set above.
    const auto inherited = linesOf(ProcessRunner::run("/usr/bin/env", {}).stdoutBytes);
    EXPECT_EQ(std::count(inherited.begin(), inherited.end(), "XZ_OPT=-1"), 1);
    EXPECT_EQ(std::count(inherited.begin(), inherited.end(), "KELVANE_INHERITED=kept"), 1);
}

// The folder name holds a space; pwd -P prints the physical path, so both expectations go through
// fs::canonical; without a directory the child runs in the test's current one.
TEST_F(ProcessRunnerTest, RunsInTheGivenWorkingDirectory) {
    const fs::path inside = folder_.path() / "work dir";
    fs::create_directories(inside);
    const ProcessResult here = ProcessRunner::run("/bin/pwd", {"-P"}, inside);
    EXPECT_EQ(here.stdoutBytes, fs::canonical(inside).string() + "\n");
    const ProcessResult inherited = ProcessRunner::run("/bin/pwd", {"-P"});
    EXPECT_EQ(inherited.stdoutBytes, fs::canonical(fs::current_path()).string() + "\n");
}

TEST_F(ProcessRunnerTest, StandardInputIsAtEndOfFileAtOnce) {
    // `cat` without arguments copies its input: it must end at once, having read nothing.
    const ProcessResult result = ProcessRunner::run("/bin/cat", {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutBytes, "");
}

// The launch failure comes through as the platform's error naming the tool, from both
// operations; it is neither a result nor a cancellation.
TEST_F(ProcessRunnerTest, ToolThatCannotStartThrowsThePlatformError) {
    // Three launch failures: a missing path gives ENOENT, while a plain written file and a
    // directory both give EACCES.
    const fs::path missing = folder_.path() / "no-such-tool";
    const fs::path notExecutable = folder_.write("plain.sh", "#!/bin/sh\necho hi\n");
    const fs::path directory = folder_.path();

    struct Case {
        fs::path tool;
        int error;
    };
    for (const Case& c :
         {Case{missing, ENOENT}, Case{notExecutable, EACCES}, Case{directory, EACCES}}) {
        // Each call must throw std::system_error carrying the expected errno and naming the tool
        // path in its message; returning normally or throwing ProcessCancelled fails the case.
        const auto expectError = [&](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no error for " << c.tool;
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code().value(), c.error) << c.tool;
                EXPECT_NE(std::string(error.what()).find(c.tool.string()), std::string::npos)
                    << error.what();
            } catch (const ProcessCancelled&) {
                ADD_FAILURE() << "reported cancelled for " << c.tool;
            }
        };
        // Both run, with an argument, and streamStdoutLines, with none, must report the same
        // failure.
        expectError([&] { (void)ProcessRunner::run(c.tool, {"x"}); });
        expectError([&] {
            (void)ProcessRunner::streamStdoutLines(c.tool, {}, nullptr, [](std::string_view) {});
        });
    }
    // A failed launch must not leave a child behind, from either operation.
    EXPECT_TRUE(testing::hasNoChildProcess());
}

// A tool may exit while something it started still holds its pipes open; the run ends
// with the tool and does not wait for that straggler.
TEST_F(ProcessRunnerTest, EndsWhenTheToolExitsEvenIfItsChildHoldsThePipes) {
    // The script starts sleep in the background, prints its pid and exits; the sleep inherits both
    // pipes, keeping them open long after the script is gone.
    const auto tool = writeTool(folder_, "tool.sh", "sleep 600 &\necho $!\nexit 0");
    const ProcessResult result = ProcessRunner::run(tool, {});
    EXPECT_EQ(result.exitCode, 0);
    // The printed pid is killed so the straggler does not outlive the test; kill returning 0 also
    // shows it was still running when the run had already returned.
    const pid_t straggler = std::stoi(result.stdoutBytes);
    EXPECT_EQ(::kill(straggler, SIGKILL), 0);

    std::vector<std::string> lines;
    const StreamResult streamed = ProcessRunner::streamStdoutLines(
        tool, {}, nullptr, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(streamed.exitCode, 0);
    // ASSERT stops the test before lines[0] is read when no line arrived.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(::kill(std::stoi(lines[0]), SIGKILL), 0);
}

}  // namespace
}  // namespace kelvane
