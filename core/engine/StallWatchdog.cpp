/*
 * Cancels a token of its own when the caller's token is cancelled or when no progress has been
 * reported for longer than the allowed quiet. The constructor starts a watcher thread that wakes
 * every 100 ms, or sooner when the destructor sets done_ and notifies. The destructor joins that
 * thread, so it never outlives the object.
 */
#include "engine/StallWatchdog.hpp"


namespace kelvane {
namespace {

// How often the caller's token and the quiet are looked at.
constexpr std::chrono::milliseconds kLookEvery{100};

}  // namespace

StallWatchdog::StallWatchdog(std::shared_ptr<ProcessCancellationToken> outer,
                             std::chrono::steady_clock::duration allowedQuiet)
    : outer_(std::move(outer)),
      allowedQuiet_(allowedQuiet),
      lastProgress_(Clock::now().time_since_epoch().count()) {
    // A caller that is already cancelled is passed on at once, not after the first 100 ms wait.
    if (outer_ && outer_->isCancelled()) token_->cancel();
    thread_ = std::thread([this] { watch(); });
}

StallWatchdog::~StallWatchdog() {
    {
        const std::lock_guard guard(lock_);
        done_ = true;
    }
    finished_.notify_all();
    thread_.join();
}

void StallWatchdog::watch() {
    std::unique_lock guard(lock_);
    while (!done_) {
        finished_.wait_for(guard, kLookEvery);
        if (done_) return;
        if (outer_ && outer_->isCancelled()) {
            token_->cancel();
            return;
        }
        // The last progress is kept as a tick count in an atomic, so progressed() can store it
        // without taking lock_.
        const Clock::time_point last{Clock::duration(lastProgress_.load())};
        if (Clock::now() - last > allowedQuiet_) {
            stalled_.store(true);
            token_->cancel();
            return;
        }
    }
}

}  // namespace kelvane
