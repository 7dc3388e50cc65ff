// The password sheet's state: whether it shows, what is typed, why it asks again, and the
// action waiting for the password. It asks; running the action again is the state object's.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <optional>

#include "state/PasswordSubmission.hpp"
#include "state/PendingPasswordAction.hpp"

namespace kelvane::app {

class PasswordPrompt final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool isShown() const { return isShown_; }
    [[nodiscard]] const QString& input() const { return input_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const std::optional<PendingPasswordAction>& pendingAction() const {
        return pendingAction_;
    }

    // Shows the sheet for `action`, with `error` as the reason (none for a first request) and
    // an empty field. A request while the sheet shows replaces the waiting action.
    void request(PendingPasswordAction action, const std::optional<QString>& error);
    // When `failure` is a password problem, asks for a password to run `action` again and
    // answers true.
    bool requestAfter(const std::exception_ptr& failure, bool passwordWasGiven,
                      PendingPasswordAction action);
    void setInput(const QString& text);
    // Closes the sheet and hands over the typed text with the waiting action; with an empty
    // field nothing happens (white space counts as content).
    [[nodiscard]] std::optional<PasswordSubmission> submit();
    // Closes the sheet; the waiting action is dropped. The field keeps its text.
    void cancel();

signals:
    void isShownChanged();
    void inputChanged();
    void errorChanged();

private:
    void setShown(bool shown);
    void setError(const std::optional<QString>& error);

    bool isShown_ = false;
    QString input_;
    std::optional<QString> error_;
    std::optional<PendingPasswordAction> pendingAction_;
};

}  // namespace kelvane::app
