/*
 * Holds the password sheet: the action to run again, the error shown, the typed input and whether
 * the sheet is shown, each setter emitting only when its value changes. `request` fills the sheet,
 * `submit` hands the input over with the action, and `cancel` drops the action.
 */
#include "state/PasswordPrompt.hpp"

#include <utility>

#include "state/PasswordRetry.hpp"

namespace kelvane::app {

void PasswordPrompt::request(PendingPasswordAction action, const std::optional<QString>& error) {
    pendingAction_ = std::move(action);
    setError(error);
    // The sheet opens empty rather than with the last password typed.
    setInput(QString());
    setShown(true);
}

bool PasswordPrompt::requestAfter(const std::exception_ptr& failure, bool passwordWasGiven,
                                  PendingPasswordAction action) {
    const std::optional<PasswordRetry> retry = PasswordRetry::after(failure, passwordWasGiven);
    // Not a password problem, so the caller reports the failure some other way.
    if (!retry) return false;
    request(std::move(action), retry->reason);
    return true;
}

void PasswordPrompt::setInput(const QString& text) {
    if (input_ == text) return;
    input_ = text;
    emit inputChanged();
}

std::optional<PasswordSubmission> PasswordPrompt::submit() {
    // An empty input leaves the sheet open and the action pending.
    if (input_.isEmpty()) return std::nullopt;
    setShown(false);
    setError(std::nullopt);
    PasswordSubmission submission{input_, std::exchange(pendingAction_, std::nullopt)};
    return submission;
}

void PasswordPrompt::cancel() {
    setShown(false);
    setError(std::nullopt);
    pendingAction_.reset();
}

void PasswordPrompt::setShown(bool shown) {
    if (isShown_ == shown) return;
    isShown_ = shown;
    emit isShownChanged();
}

void PasswordPrompt::setError(const std::optional<QString>& error) {
    if (error_ == error) return;
    error_ = error;
    emit errorChanged();
}

}  // namespace kelvane::app
