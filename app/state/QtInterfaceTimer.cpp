/*
 * Adapts a single-shot QTimer to the InterfaceTimer interface, running the given callback once
 * each time a started wait runs out.
 */
#include "state/QtInterfaceTimer.hpp"

#include <utility>

namespace kelvane::app {

QtInterfaceTimer::QtInterfaceTimer(std::function<void()> onTimeout) {
    timer_.setSingleShot(true);
    // The lambda owns the moved callback for the timer's whole life.
    QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
}

void QtInterfaceTimer::start(std::chrono::milliseconds wait) {
    timer_.start(wait);
}

void QtInterfaceTimer::stop() {
    timer_.stop();
}

bool QtInterfaceTimer::isActive() const {
    return timer_.isActive();
}

}  // namespace kelvane::app
