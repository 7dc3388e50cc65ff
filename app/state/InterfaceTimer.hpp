// A single-shot timer on the interface thread: the pause before a search runs, the time a
// notice stays. The desktop seam makes them, so a test can run them on a clock of its own
// instead of waiting for real time to pass.
#pragma once

#include <chrono>

namespace kelvane::app {

class InterfaceTimer {
public:
    InterfaceTimer() = default;
    InterfaceTimer(const InterfaceTimer&) = delete;
    InterfaceTimer& operator=(const InterfaceTimer&) = delete;
    virtual ~InterfaceTimer() = default;

    // Starts the wait afresh, dropping one that runs; when it has passed, the callback given
    // at creation runs once on the interface thread.
    virtual void start(std::chrono::milliseconds wait) = 0;
    // The callback does not run for the wait that was running.
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

}  // namespace kelvane::app
