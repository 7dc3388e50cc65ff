#include "process/ToolMemoryLimit.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace kelvane {
namespace {

// 0: no limit set, the share of physical memory applies.
std::atomic<std::uint64_t> setBytes{0};

std::optional<std::uint64_t> shareOfPhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    const double physical = static_cast<double>(pages) * static_cast<double>(pageSize);
    const auto share = static_cast<std::uint64_t>(physical * ToolMemoryLimit::kShareOfPhysicalMemory);
    return std::max(share, ToolMemoryLimit::kMinimumBytes);
}

}  // namespace

std::optional<std::uint64_t> ToolMemoryLimit::bytes() {
    if (const std::uint64_t chosen = setBytes.load(std::memory_order_relaxed); chosen != 0) {
        return chosen;
    }
    return shareOfPhysicalMemory();
}

void ToolMemoryLimit::set(std::optional<std::uint64_t> bytes) {
    setBytes.store(bytes.value_or(0), std::memory_order_relaxed);
}

std::optional<std::string> ToolMemoryLimit::shellCommand() {
    const auto limit = bytes();
    if (!limit) return std::nullopt;
    // The shell counts this limit in KiB and sets it hard and soft, so the tool cannot
    // raise it again. Should the shell refuse (a lower hard limit is already in force, for
    // one), the tool runs under that one.
    return "ulimit -d " + std::to_string(*limit / 1024) + " 2>/dev/null; exec \"$0\" \"$@\"";
}

}  // namespace kelvane
