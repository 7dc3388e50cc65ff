/*
 * Keeps `running_` in start order, each operation with its token, its optional display and its
 * start time. `begin` adds an operation and `end` takes it out, while `shown_` names the one whose
 * progress reaches `busy_`. Progress and detail reports are posted back to the runner and dropped
 * unless they come from `shown_`. When the work ends, `reportFailure` tries in turn the
 * operation's own failure handler, the password sheet and a silent cancellation, and last an error
 * notice.
 */
#include "state/OperationRunner.hpp"

#include <algorithm>

#include "engine/ProgressThrottle.hpp"
#include "state/BusyState.hpp"
#include "state/DesktopServices.hpp"
#include "state/EngineFailure.hpp"
#include "state/NoticeBoard.hpp"
#include "state/PasswordPrompt.hpp"

namespace kelvane::app {

OperationRunner::OperationRunner(DesktopServices& desktop, BusyState& busy, NoticeBoard& notices,
                                 PasswordPrompt& password, QObject* parent)
    : QObject(parent), desktop_(desktop), busy_(busy), notices_(notices), password_(password) {}

OperationRunner::~OperationRunner() {
    stopAll();
}

void OperationRunner::cancelShown() {
    for (const Running& operation : running_) {
        // Operations without a display (previews, checksums) keep running.
        if (operation.display) operation.token->cancel();
    }
}

void OperationRunner::stopAll() {
    for (const Running& operation : running_) operation.token->cancel();
}

std::uint64_t OperationRunner::begin(const std::optional<BusyDisplay>& display,
                                     TokenPointer token) {
    const std::uint64_t id = nextID_++;
    // The start time is kept so the display can be shown again from it when this operation takes
    // it back in `end`.
    Running operation{id, std::move(token), display, desktop_.nowSeconds()};
    if (display) {
        shown_ = id;
        busy_.show(*display, operation.startTime);
    }
    running_.push_back(std::move(operation));
    return id;
}

void OperationRunner::end(std::uint64_t id) {
    std::erase_if(running_, [id](const Running& operation) { return operation.id == id; });
    // Ending one that is not shown leaves the display as it is.
    if (shown_ != id) return;
    // The latest of those still running takes the display over, as it was when it began;
    // its next report brings it up to date.
    const auto next = std::find_if(running_.rbegin(), running_.rend(),
                                   [](const Running& operation) { return operation.display; });
    // For example, A and then B start with displays, so B is shown. When B ends, A is shown again
    // from its own start time; when A ends, the display finishes.
    if (next == running_.rend()) {
        shown_.reset();
        busy_.finish();
        return;
    }
    shown_ = next->id;
    busy_.show(*next->display, next->startTime);
}

OperationContext OperationRunner::contextFor(std::uint64_t id, const TokenPointer& token,
                                             bool withDisplay) {
    // The no-op `showDetail` lets work call it without checking; `progress` stays empty without a
    // display.
    OperationContext context{token, {}, [](std::function<QString()>) {}};
    if (!withDisplay) return context;
    // Guards against the runner being destroyed: checked before posting and again when the posted
    // call runs.
    QPointer<OperationRunner> self(this);
    context.progress = ProgressThrottle::wrap([self, id](double fraction, std::string detail) {
        if (self.isNull()) return;
        BackgroundTask::post(self.data(), [self, id, fraction, detail = std::move(detail)] {
            if (!self.isNull()) self->report(id, fraction, QString::fromStdString(detail));
        });
    });
    context.showDetail = [self, id](std::function<QString()> makeText) {
        if (self.isNull()) return;
        BackgroundTask::post(self.data(), [self, id, makeText = std::move(makeText)] {
            // `makeText` runs here, in the posted call, not where `showDetail` was called.
            if (!self.isNull()) self->showDetail(id, makeText());
        });
    };
    return context;
}

void OperationRunner::report(std::uint64_t id, double fraction, const QString& detail) {
    // A late report of an operation that ended, or one the display no longer shows, must not
    // move the bar of the one it shows.
    if (shown_ != id) return;
    busy_.report(fraction, detail, desktop_.nowSeconds());
}

void OperationRunner::showDetail(std::uint64_t id, const QString& detail) {
    if (shown_ == id) busy_.setDetail(detail);
}

bool OperationRunner::isWanted(const OperationRules& rules) {
    if (rules.tab && rules.tab->hasEnded()) return false;
    // With no `stillWanted`, the outcome is wanted unless the tab has ended.
    return !rules.stillWanted || rules.stillWanted();
}

void OperationRunner::reportFailure(const std::exception_ptr& failure,
                                    const OperationRules& rules) {
    // A handler that deals with the failure stops every later step, cancellations included.
    if (rules.failed && rules.failed(failure)) return;
    if (rules.resumeAfterPassword &&
        password_.requestAfter(failure, rules.passwordWasGiven, *rules.resumeAfterPassword)) {
        return;
    }
    if (EngineFailure::kindOf(failure) == ArchiveEngineError::Case::cancelled &&
        rules.whenCancelled == OperationRules::WhenCancelled::saysNothing) {
        return;
    }
    // An error notice, so it stays until dismissed, named by the rules' subject.
    notices_.show({EngineFailure::text(failure), true, rules.subject, {}});
}

}  // namespace kelvane::app
