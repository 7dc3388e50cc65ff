/*
 * Defines both declared categories with a warning-level default, so their info messages stay off
 * until enabled.
 */
#include "window/InterfaceLog.hpp"

namespace kelvane::app {

Q_LOGGING_CATEGORY(interfaceLog, "kelvane.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(focusLog, "kelvane.ui.focus", QtWarningMsg)

}  // namespace kelvane::app
