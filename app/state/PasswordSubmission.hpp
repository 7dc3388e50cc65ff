// What the password sheet hands back when the user confirms it.
#pragma once

#include <QString>
#include <optional>

#include "state/PendingPasswordAction.hpp"

namespace kelvane::app {

struct PasswordSubmission {
    QString typed;
    // The action to run again with it; none when nothing was waiting.
    std::optional<PendingPasswordAction> action;
};

}  // namespace kelvane::app
