/*
 * Turns SIGINT and SIGTERM into cancellation of the token last given to watch. install blocks both
 * signals and starts a detached thread that takes them with sigwait. The first signal cancels the
 * watched token, and a second force-stops it and exits with the cancelled status. The flag
 * remembers the first signal, so a token given to watch later is cancelled at once.
 */
#include "InterruptWatcher.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "ExitCode.hpp"

namespace kelvane::cli {
namespace {

std::atomic<bool> interrupted{false};
std::mutex tokenLock;
std::shared_ptr<ProcessCancellationToken> watchedToken;

sigset_t watchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Copies the pointer under the lock and cancels outside it, so cancel never runs while the lock is
// held.
void cancelWatchedToken() {
    std::shared_ptr<ProcessCancellationToken> token;
    {
        const std::lock_guard lock(tokenLock);
        token = watchedToken;
    }
    if (token) token->cancel();
}

}  // namespace

void InterruptWatcher::install() {
    // Both signals are blocked here before the waiting thread starts, so that thread inherits the
    // mask and the signals wait for sigwait instead of taking their default action.
    const sigset_t signals = watchedSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        for (;;) {
            int received = 0;
            if (::sigwait(&signals, &received) != 0) continue;
            if (interrupted.exchange(true)) {
                // Asked twice: stop without waiting for the tool any longer, and take it
                // along rather than leave it running.
                std::shared_ptr<ProcessCancellationToken> token;
                {
                    const std::lock_guard lock(tokenLock);
                    token = watchedToken;
                }
                if (token) token->forceStop();
                ::_exit(static_cast<int>(ExitCode::cancelled));
            }
            cancelWatchedToken();
        }
    }).detach();
}

void InterruptWatcher::watch(std::shared_ptr<ProcessCancellationToken> token) {
    {
        const std::lock_guard lock(tokenLock);
        watchedToken = std::move(token);
    }
    if (interrupted.load()) cancelWatchedToken();
}

bool InterruptWatcher::wasInterrupted() {
    return interrupted.load();
}

}  // namespace kelvane::cli
