// How much memory an archiver may take. A damaged archive can make a tool allocate without
// end (a few kilobytes of bad headers have made one grow by most of a gigabyte a second);
// under this limit its allocations fail instead, and the run ends with an error rather than
// with the system killing whatever it picks. The limit covers the data a tool allocates
// (RLIMIT_DATA), not the address space it reserves, so tools that reserve generously for
// many threads are not stopped for that.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kelvane {

class ToolMemoryLimit final {
public:
    ToolMemoryLimit() = delete;

    // The share of physical memory a tool may allocate.
    static constexpr double kShareOfPhysicalMemory = 0.75;
    // Never less than this, however little memory the machine reports.
    static constexpr std::uint64_t kMinimumBytes = 512ULL * 1024 * 1024;

    // The limit every tool started from now on runs under: the one set, else the share of
    // physical memory; none when the machine's memory cannot be read and none was set.
    [[nodiscard]] static std::optional<std::uint64_t> bytes();

    // Replaces the limit for tools started later (none: the share of physical memory
    // again). Safe from any thread.
    static void set(std::optional<std::uint64_t> bytes);

    // The shell command that sets the limit and then runs "$0" with "$@" in its place
    // ("ulimit -d KiB; exec …"); none when there is no limit.
    [[nodiscard]] static std::optional<std::string> shellCommand();
};

}  // namespace kelvane
