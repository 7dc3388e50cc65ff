// Stops a tool that has stopped getting anywhere. bsdtar spins on some damaged archives
// (a RAR whose folder claims data, a disc image whose continuation entries loop), printing
// nothing but warnings, and would hold a listing forever; a listing that produces no entry
// for a while is given up, so the next reader can take over. The tool runs under a token of
// the watchdog's own, cancelled when the caller's is or when the quiet lasts too long.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class StallWatchdog final {
public:
    StallWatchdog(std::shared_ptr<ProcessCancellationToken> outer,
                  std::chrono::steady_clock::duration allowedQuiet);
    ~StallWatchdog();
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

    // The token to run the tool under.
    [[nodiscard]] const std::shared_ptr<ProcessCancellationToken>& token() const { return token_; }
    // The tool got somewhere (an entry was listed).
    void progressed() { lastProgress_.store(Clock::now().time_since_epoch().count()); }
    // True once the watchdog stopped the tool for its quiet.
    [[nodiscard]] bool stalled() const { return stalled_.load(); }
    // True when the caller's token was cancelled.
    [[nodiscard]] bool cancelledByCaller() const { return outer_ && outer_->isCancelled(); }

private:
    using Clock = std::chrono::steady_clock;

    void watch();

    std::shared_ptr<ProcessCancellationToken> outer_;
    std::shared_ptr<ProcessCancellationToken> token_ = std::make_shared<ProcessCancellationToken>();
    Clock::duration allowedQuiet_;
    std::atomic<Clock::rep> lastProgress_;
    std::atomic<bool> stalled_{false};
    std::mutex lock_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace kelvane
