// Two real tools joined by a pipe: lines of the second, standard error and exit status of
// both, early stops, cancellation, failures to start and callbacks that throw. Nothing may
// outlive a run: no child, no descriptor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/process/ProcessTestSupport.hpp"
#include "process/ProcessCancelled.hpp"
#include "process/ProcessPipeline.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane {
namespace {

using Tool = ProcessPipeline::Tool;

// Fixture whose TearDown checks, after every test, that no child process is left and the open
// descriptor count is back to the baseline taken in SetUp.
class ProcessPipelineTest : public ::testing::Test {
protected:
    // Baseline taken before the test body runs, so every pipe end the pipeline opens must be
    // closed again by the time streamStdoutLines returns or throws.
    void SetUp() override { descriptorsBefore_ = testing::openDescriptorCount(); }
    // Runs after a test whose call threw too, so a cancelled or failed pipeline must still have
    // reaped both tools and closed every pipe.
    void TearDown() override {
        EXPECT_TRUE(testing::hasNoChildProcess()) << "a tool outlived the run";
        EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore_) << "a pipe was left open";
    }

    // Wraps the path writeTool returns for this name and body into a Tool with no arguments;
    // scripts live in folder_, so a name only has to be unique within one test.
    Tool script(const std::string& name, const std::string& body) {
        return {testing::writeTool(folder_, name, body), {}};
    }

    testing::TemporaryFolder folder_;
    std::size_t descriptorsBefore_ = 0;
};

// The producer's last line has no newline and the lines arrive unsorted; "a", "b", "c" coming back
// shows sort read all of the producer's output, and the producer's standard error reaches both the
// chunk callback and result.producer.stderrTail.
TEST_F(ProcessPipelineTest, TheConsumerReadsTheProducerAndItsLinesComeInOrder) {
    const Tool producer = script("produce.sh", "printf 'b\\na\\nc'\nprintf 'made 3\\n' >&2");
    const Tool consumer{"/usr/bin/sort", {}};
    std::vector<std::string> lines;
    std::string producerErr;
    const PipelineResult result = ProcessPipeline::streamStdoutLines(
        producer, consumer, nullptr, [&](std::string_view line) { lines.emplace_back(line); },
        [&](std::string_view chunk) { producerErr += chunk; });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(producerErr, "made 3\n");
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.producer.stderrTail, "made 3\n");
}

// Exit codes 3 and 5 differ, so a swap between the producer's and the consumer's results would
// show; either nonzero code makes succeeded() false.
TEST_F(ProcessPipelineTest, EachToolKeepsItsOwnExitCodeAndStandardError) {
    const Tool producer = script("produce.sh", "echo data; echo 'producer says' >&2; exit 3");
    const Tool consumer = script("consume.sh", "cat; echo 'consumer says' >&2; exit 5");
    std::vector<std::string> lines;
    const PipelineResult result = ProcessPipeline::streamStdoutLines(
        producer, consumer, nullptr, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, std::vector<std::string>{"data"});
    EXPECT_EQ(result.producer.exitCode, 3);
    EXPECT_EQ(result.consumer.exitCode, 5);
    EXPECT_EQ(result.producer.stderrTail, "producer says\n");
    EXPECT_EQ(result.consumer.stderrTail, "consumer says\n");
    EXPECT_FALSE(result.succeeded());
}

// head exits after three lines, closing the pipe; yes then dies of SIGPIPE on its next write, and
// a signal death is reported as 128 plus the signal number, 128 + 13 = 141 on Linux.
TEST_F(ProcessPipelineTest, AConsumerThatStopsEarlyEndsAnEndlessProducer) {
    // `yes` never ends on its own: only the closed pipe (SIGPIPE) stops it.
    std::vector<std::string> lines;
    const PipelineResult result = ProcessPipeline::streamStdoutLines(
        {"/usr/bin/yes", {"row"}}, {"/usr/bin/head", {"-n", "3"}}, nullptr,
        [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"row", "row", "row"}));
    // head itself succeeds even though its input was cut off.
    EXPECT_EQ(result.consumer.exitCode, 0);
    EXPECT_EQ(result.producer.exitCode, 128 + SIGPIPE);
}

TEST_F(ProcessPipelineTest, CancellingStopsBothToolsAndReportsCancelled) {
    auto token = std::make_shared<ProcessCancellationToken>();
    // Both would run for minutes; the first line cancels.
    const Tool producer = script("produce.sh", "echo first; exec sleep 600");
    const Tool consumer = script("consume.sh", "cat; exec sleep 600");
    std::vector<std::string> lines;
    // The callback cancels on the first line, so both tools, each sleeping 600 s, must be killed
    // and the call must throw ProcessCancelled instead of returning a result.
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines(producer, consumer, token,
                                                          [&](std::string_view line) {
                                                              lines.emplace_back(line);
                                                              token->cancel();
                                                          }),
                 ProcessCancelled);
    // Exactly one line shows no further line was delivered after the cancel.
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
}

// No line ever arrives, so no callback can notice the cancel; the 200 ms sleep gives the pipeline
// time to start both tools before the token is set.
TEST_F(ProcessPipelineTest, CancellingFromAnotherThreadStopsASilentPipeline) {
    auto token = std::make_shared<ProcessCancellationToken>();
    const Tool producer = script("produce.sh", "exec sleep 600");
    const Tool consumer = script("consume.sh", "exec cat");
    std::thread canceller([token] {
        // Nothing is printed, so the cancel has to reach the running tools.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        token->cancel();
    });
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines(producer, consumer, token,
                                                          [](std::string_view) {}),
                 ProcessCancelled);
    // Joined after EXPECT_THROW so the thread has finished before it goes out of scope; destroying
    // a joinable std::thread calls std::terminate.
    canceller.join();
}

// The token is cancelled before the call; the marker file's absence shows the producer script
// never ran at all, not just that its output was ignored.
TEST_F(ProcessPipelineTest, ATokenCancelledBeforehandStartsNothing) {
    auto token = std::make_shared<ProcessCancellationToken>();
    token->cancel();
    const auto marker = folder_.path() / "ran";
    const Tool producer = script("produce.sh", "touch '" + marker.string() + "'");
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines(producer, {"/bin/cat", {}}, token,
                                                          [](std::string_view) {}),
                 ProcessCancelled);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The missing path is tried first as producer and then as consumer; TearDown then checks that the
// tool which did start was stopped and its pipe ends closed.
TEST_F(ProcessPipelineTest, AToolThatCannotStartIsASystemErrorAndLeavesNothingRunning) {
    const Tool missing{folder_.path() / "missing", {}};
    // The consumer starts first and must be stopped when the producer cannot start.
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines(missing, {"/bin/cat", {}}, nullptr,
                                                          [](std::string_view) {}),
                 std::system_error);
    // Second case: the missing tool is the consumer, and /bin/echo as producer must not be left
    // running either.
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines({"/bin/echo", {"x"}}, missing, nullptr,
                                                          [](std::string_view) {}),
                 std::system_error);
}

// The callback's exception leaves streamStdoutLines with its own type; both tools would otherwise
// sleep 600 s, so TearDown's checks fail unless they were killed.
TEST_F(ProcessPipelineTest, ALineCallbackThatThrowsStopsBothTools) {
    const Tool producer = script("produce.sh", "echo first; exec sleep 600");
    const Tool consumer = script("consume.sh", "cat; exec sleep 600");
    EXPECT_THROW((void)ProcessPipeline::streamStdoutLines(
                     producer, consumer, nullptr,
                     [](std::string_view) { throw std::runtime_error("parser gave up"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace kelvane
