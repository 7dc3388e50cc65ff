/*
 * Supplies the default timer factory: a Qt timer calling onTimeout, which tests may override.
 */
#include "state/DesktopServices.hpp"

#include "state/QtInterfaceTimer.hpp"

namespace kelvane::app {

std::unique_ptr<InterfaceTimer> DesktopServices::createTimer(std::function<void()> onTimeout) {
    return std::make_unique<QtInterfaceTimer>(std::move(onTimeout));
}

}  // namespace kelvane::app
