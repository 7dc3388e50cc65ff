#include "process/ProcessCancellationToken.hpp"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace kelvane {

bool ProcessCancellationToken::isCancelled() const {
    return cancelled_.load(std::memory_order_acquire);
}

void ProcessCancellationToken::signalAll(int signal) {
    // Signalling under the lock is what keeps this safe: the runner detaches a child under
    // the same lock before reaping it, so every pid here still names our unreaped child.
    for (const pid_t pid : runningProcesses_) {
        ::kill(pid, signal);
    }
}

void ProcessCancellationToken::scheduleForcedStop() {
    if (forcedStopScheduled_) return;
    const std::weak_ptr<ProcessCancellationToken> token = weak_from_this();
    if (token.expired()) return;
    forcedStopScheduled_ = true;
    // The timer holds the token weakly: an operation that ended in the meantime has let
    // the token go, or detached its tools, and nothing is signalled.
    std::thread([token, grace = gracePeriod_] {
        std::this_thread::sleep_for(grace);
        if (const auto alive = token.lock()) {
            std::lock_guard timerGuard(alive->lock_);
            alive->forcedStopScheduled_ = false;
            alive->signalAll(SIGKILL);
        }
    }).detach();
}

void ProcessCancellationToken::cancel() {
    std::lock_guard guard(lock_);
    cancelled_.store(true, std::memory_order_release);
    signalAll(SIGTERM);
    if (!runningProcesses_.empty()) scheduleForcedStop();
}

void ProcessCancellationToken::forceStop() {
    std::lock_guard guard(lock_);
    cancelled_.store(true, std::memory_order_release);
    signalAll(SIGKILL);
}

void ProcessCancellationToken::attach(pid_t pid) {
    std::lock_guard guard(lock_);
    runningProcesses_.push_back(pid);
    if (cancelled_.load(std::memory_order_relaxed)) {
        ::kill(pid, SIGTERM);
        scheduleForcedStop();
    }
}

void ProcessCancellationToken::detach(pid_t pid) {
    std::lock_guard guard(lock_);
    std::erase(runningProcesses_, pid);
}

}  // namespace kelvane
