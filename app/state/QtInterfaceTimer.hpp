// The interface timer of the running application: a single-shot QTimer.
#pragma once

#include <QTimer>
#include <functional>

#include "state/InterfaceTimer.hpp"

namespace kelvane::app {

class QtInterfaceTimer final : public InterfaceTimer {
public:
    explicit QtInterfaceTimer(std::function<void()> onTimeout);

    void start(std::chrono::milliseconds wait) override;
    void stop() override;
    [[nodiscard]] bool isActive() const override;

private:
    QTimer timer_;
};

}  // namespace kelvane::app
