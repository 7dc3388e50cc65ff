// Runs every long operation of the state object one way: a fresh cancellation token, the busy
// display (when the operation has one) with progress thinned and guarded against late reports,
// the engine call on a worker, then on the interface thread the end of the busy display and
// exactly one report: the success, a password request, a notice, or nothing.
//
// Operations may run side by side (several archives being read at once): the busy display
// shows the one started last among those still running, Cancel stops all of them, and the
// display goes only when the last of them ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "state/BackgroundTask.hpp"
#include "state/Operation.hpp"

namespace kelvane::app {

class BusyState;
class DesktopServices;
class NoticeBoard;
class PasswordPrompt;

class OperationRunner final : public QObject {
    Q_OBJECT

public:
    // All four must outlive the runner.
    OperationRunner(DesktopServices& desktop, BusyState& busy, NoticeBoard& notices,
                    PasswordPrompt& password, QObject* parent = nullptr);
    // Stops every operation; their outcomes are never reported.
    ~OperationRunner() override;

    template <class Result>
    void run(Operation<Result> operation);

    // The busy display's Cancel: stops every operation that shows in it.
    void cancelShown();
    // Stops every operation, shown or not (quitting).
    void stopAll();

private:
    using TokenPointer = std::shared_ptr<ProcessCancellationToken>;
    struct Running {
        std::uint64_t id = 0;
        TokenPointer token;
        std::optional<BusyDisplay> display;
        double startTime = 0;
    };

    std::uint64_t begin(const std::optional<BusyDisplay>& display, TokenPointer token);
    void end(std::uint64_t id);
    [[nodiscard]] OperationContext contextFor(std::uint64_t id, const TokenPointer& token,
                                              bool withDisplay);
    void report(std::uint64_t id, double fraction, const QString& detail);
    void showDetail(std::uint64_t id, const QString& detail);
    [[nodiscard]] static bool isWanted(const OperationRules& rules);
    void reportFailure(const std::exception_ptr& failure, const OperationRules& rules);

    DesktopServices& desktop_;
    BusyState& busy_;
    NoticeBoard& notices_;
    PasswordPrompt& password_;
    std::uint64_t nextID_ = 1;
    std::vector<Running> running_;
    // The operation the busy display shows; reports of any other are dropped.
    std::optional<std::uint64_t> shown_;
};

template <class Result>
void OperationRunner::run(Operation<Result> operation) {
    const auto token =
        operation.token ? operation.token : std::make_shared<ProcessCancellationToken>();
    if (operation.tab) operation.tab->adopt(token);
    const std::uint64_t id = begin(operation.busy, token);
    const OperationContext context = contextFor(id, token, operation.busy.has_value());
    auto work = std::move(operation.work);
    const std::shared_ptr<TabWork> tab = operation.tab;
    auto rules = std::make_shared<Operation<Result>>(std::move(operation));
    BackgroundTask::run(
        this,
        [work = std::move(work), tab, context](const TaskHandle&) -> Result {
            // Whatever a stopped tool of a closed tab wrote is taken away again.
            struct TabCleanup {
                const std::shared_ptr<TabWork>& tab;
                ~TabCleanup() {
                    if (tab) tab->workFinished();
                }
            } cleanup{tab};
            if (tab && tab->hasEnded()) throw ArchiveEngineError::cancelled();
            return work(context);
        },
        [this, id, rules, token](TaskOutcome<Result> outcome) {
            end(id);
            if (!isWanted(*rules)) return;
            if (outcome.succeeded() && rules->onlyPrepares && token->isCancelled()) {
                reportFailure(std::make_exception_ptr(ArchiveEngineError::cancelled()), *rules);
            } else if (!outcome.succeeded()) {
                reportFailure(outcome.failure, *rules);
            } else if (rules->succeeded) {
                rules->succeeded(*outcome.value);
            }
        });
}

}  // namespace kelvane::app
