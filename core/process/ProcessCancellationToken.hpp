// Shared switch through which the interface stops the tool an engine operation is running.
// Once cancelled it stays cancelled; every later run under it refuses to start.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvane {

class ProcessCancellationToken final
    : public std::enable_shared_from_this<ProcessCancellationToken> {
public:
    // How long a tool has to end after the polite request before it is killed outright.
    static constexpr std::chrono::milliseconds kDefaultGracePeriod{2000};

    // `gracePeriod`: see kDefaultGracePeriod.
    explicit ProcessCancellationToken(std::chrono::milliseconds gracePeriod = kDefaultGracePeriod)
        : gracePeriod_(gracePeriod) {}
    ProcessCancellationToken(const ProcessCancellationToken&) = delete;
    ProcessCancellationToken& operator=(const ProcessCancellationToken&) = delete;

    [[nodiscard]] bool isCancelled() const;

    // Marks the token cancelled and asks every attached tool to terminate (SIGTERM). A tool
    // still running when the grace period has passed is killed (SIGKILL): some tools only
    // note the request and go on waiting (on a named pipe among the files to pack, for
    // one). The forced kill needs the token to be owned by a shared pointer, as every
    // engine operation takes it. Safe from any thread at any moment; calling it again is
    // harmless.
    void cancel();

    // Kills every attached tool at once, without a grace period: for a program that must
    // stop now (asked twice to quit) and must not leave tools running behind it.
    void forceStop();

    // Used by the process runner. `attach` records a launched child; when the token is
    // already cancelled the child is asked to terminate at once. `detach` must be called
    // before the child is reaped, so a pid that may have been reused is never signalled.
    void attach(pid_t pid);
    void detach(pid_t pid);

private:
    void signalAll(int signal);
    // Starts the one timer that kills what is left after the grace period; the lock is held.
    void scheduleForcedStop();

    std::chrono::milliseconds gracePeriod_;
    std::mutex lock_;
    // Written under the lock; read without it, because a streaming run asks once per line.
    std::atomic<bool> cancelled_{false};
    bool forcedStopScheduled_ = false;
    // Children launched under this token that have not been reaped yet. Usually one; an
    // operation that runs tools in turn replaces it, concurrent operations add theirs.
    std::vector<pid_t> runningProcesses_;
};

}  // namespace kelvane
