// The one rule for what a failed engine call means for the password: nothing, a request for
// one, or a request after a wrong one (with the engine's message for it).
#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace kelvane::app {

struct PasswordRetry {
    // The reason to show in the password prompt; none for a first request.
    std::optional<QString> reason;

    // What `failure` asks of the password, if anything. `passwordWasGiven`: a password that
    // was typed and is still "required" was not the right one either.
    [[nodiscard]] static std::optional<PasswordRetry> after(const std::exception_ptr& failure,
                                                            bool passwordWasGiven);
};

}  // namespace kelvane::app
