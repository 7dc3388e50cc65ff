// Every tool runs under a memory limit, so a damaged archive that makes a tool allocate
// without end ends in a failed run, not in the machine's memory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "process/ProcessPipeline.hpp"
#include "process/ProcessRunner.hpp"
#include "process/ToolMemoryLimit.hpp"

namespace kelvane {
namespace {

// The "Max data size" soft limit of a process that printed its /proc/self/limits.
std::string dataLimitIn(const std::string& limits) {
    std::istringstream lines(limits);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Max data size")) continue;
        std::istringstream fields(line.substr(std::string("Max data size").size()));
        std::string soft;
        fields >> soft;
        return soft;
    }
    return "missing";
}

class ToolMemoryLimitTest : public ::testing::Test {
protected:
    void TearDown() override { ToolMemoryLimit::set(std::nullopt); }
};

TEST_F(ToolMemoryLimitTest, ToolsRunUnderAShareOfPhysicalMemory) {
    const ProcessResult result = ProcessRunner::run("/bin/cat", {"/proc/self/limits"});
    const std::string limit = dataLimitIn(result.stdoutString());
    EXPECT_NE(limit, "unlimited");
    EXPECT_NE(limit, "missing");
    ASSERT_TRUE(ToolMemoryLimit::bytes().has_value());
    // Set in whole KiB.
    EXPECT_EQ(limit, std::to_string(*ToolMemoryLimit::bytes() / 1024 * 1024));
}

TEST_F(ToolMemoryLimitTest, EveryWayOfRunningAToolHonoursTheLimitSet) {
    ToolMemoryLimit::set(200ULL * 1024 * 1024);
    EXPECT_EQ(dataLimitIn(ProcessRunner::run("/bin/cat", {"/proc/self/limits"}).stdoutString()),
              "209715200");

    std::string streamed;
    (void)ProcessRunner::streamStdoutLines("/bin/cat", {"/proc/self/limits"}, nullptr,
                                           [&](std::string_view line) {
                                               streamed += std::string(line) + "\n";
                                           });
    EXPECT_EQ(dataLimitIn(streamed), "209715200");

    std::string piped;
    (void)ProcessPipeline::streamStdoutLines({"/bin/cat", {"/proc/self/limits"}},
                                             {"/bin/cat", {"-"}}, nullptr,
                                             [&](std::string_view line) {
                                                 piped += std::string(line) + "\n";
                                             });
    EXPECT_EQ(dataLimitIn(piped), "209715200");
}

// A tool that allocates without end stops at the limit instead of taking the machine.
TEST_F(ToolMemoryLimitTest, AToolThatAllocatesWithoutEndFails) {
    ToolMemoryLimit::set(64ULL * 1024 * 1024);
    const ProcessResult result =
        ProcessRunner::run("/bin/sh", {"-c", "x=a; while :; do x=$x$x; done"});
    EXPECT_NE(result.exitCode, 0);
}

}  // namespace
}  // namespace kelvane
