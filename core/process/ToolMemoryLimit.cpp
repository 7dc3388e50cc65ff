#include "process/ToolMemoryLimit.hpp"

#include <sys/resource.h>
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

void ToolMemoryLimit::applyTo(pid_t pid) {
    const auto limit = bytes();
    if (!limit) return;
    const rlimit value{static_cast<rlim_t>(*limit), static_cast<rlim_t>(*limit)};
    (void)::prlimit(pid, RLIMIT_DATA, &value, nullptr);
}

}  // namespace kelvane
