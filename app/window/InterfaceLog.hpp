// What the window shows that a person reads rather than clicks: notices, sheets opening and
// closing, the password sheet's error. Logged under "kelvane.ui" at the info level, which is
// off unless asked for (QT_LOGGING_RULES="kelvane.ui.info=true"), so that a session driven
// from outside can follow what a user would have seen.
#pragma once

#include <QLoggingCategory>

namespace kelvane::app {

Q_DECLARE_LOGGING_CATEGORY(interfaceLog)
// Where the keyboard focus goes ("kelvane.ui.focus"), for following keyboard use.
Q_DECLARE_LOGGING_CATEGORY(focusLog)

}  // namespace kelvane::app
