// The operation runner on its own: the busy display and its order of events, reports that
// come too late, operations side by side, Cancel, and the one set of rules for what a failure
// leads to. The work here is plain code (it throws the engine's errors itself); the real
// engine runs under the runner in every test of the state object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <memory>

#include "StateTestSupport.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "state/BusyState.hpp"
#include "state/NoticeBoard.hpp"
#include "state/OperationRunner.hpp"
#include "state/PasswordPrompt.hpp"

namespace kelvane::testing {
namespace {

using app::BusyDisplay;
using app::Operation;
using app::OperationContext;
using app::OperationRules;
using app::PendingPasswordAction;

// One runner wired to a busy state, a notice board and a password prompt, all over a fake desktop
// whose clock moves only when told to. Members are built in declaration order, so runner_ comes
// last, after everything it refers to.
class OperationRunnerTest : public ::testing::Test {
protected:
    // Runs `operation` and waits until its outcome has been dealt with.
    template <class Result>
    void runToTheEnd(Operation<Result> operation) {
        // drainBackgroundWork waits for the work and delivers its outcome, so the notices, the
        // busy state and the prompt can be checked right after.
        runner_.run(std::move(operation));
        drainBackgroundWork();
    }

    // Detail "file" and progress 0 with the last field true, which makes the display report a
    // progress value starting at 0.0; the first test passes false and finds progress empty.
    static BusyDisplay display(const char* title) {
        return {QString::fromUtf8(title), "file", 0, true};
    }

    FakeDesktopServices desktop_{FakeDesktopServices::Time::manual};
    app::BusyState busy_;
    app::NoticeBoard notices_{desktop_};
    app::PasswordPrompt password_;
    app::OperationRunner runner_{desktop_, busy_, notices_, password_};
};

TEST_F(OperationRunnerTest, TheBusyDisplayEndsBeforeTheSuccessIsReported) {
    bool busyWhenSucceeded = true;
    int result = 0;
    Operation<int> operation;
    operation.busy = BusyDisplay{"Working…", "file.zip", 0, false};
    operation.work = [](const OperationContext&) { return 42; };
    operation.succeeded = [&](int& value) {
        busyWhenSucceeded = busy_.isBusy();
        result = value;
    };
    runner_.run(std::move(operation));
    // The busy display is set while run is still on the calling thread, before the work has ended.
    EXPECT_TRUE(busy_.isBusy());
    EXPECT_EQ(busy_.title(), QStringLiteral("Working…"));
    EXPECT_EQ(busy_.detail(), QStringLiteral("file.zip"));
    EXPECT_FALSE(busy_.progress().has_value());
    drainBackgroundWork();
    EXPECT_EQ(result, 42);
    // The success callback ran only after the busy display had ended.
    EXPECT_FALSE(busyWhenSucceeded);
    EXPECT_FALSE(busy_.isBusy());
    EXPECT_TRUE(busy_.title().isEmpty());
}

TEST_F(OperationRunnerTest, AReportArrivingAfterTheEndOrFromAnOperationNotShownMovesNothing) {
    // Two operations side by side, each holding on until the test lets it go.
    std::promise<void> releaseFirst;
    std::promise<void> releaseSecond;
    // The handler promises sit behind shared_ptr because the work is copied as a callable, and a
    // promise cannot be copied.
    auto firstProgress = std::make_shared<std::promise<ProgressHandler>>();
    auto secondProgress = std::make_shared<std::promise<ProgressHandler>>();
    // Builds work that hands its progress handler out through the promise and then blocks until
    // released.
    const auto holding = [](std::shared_future<void> release,
                            std::shared_ptr<std::promise<ProgressHandler>> progress) {
        return [release, progress](const OperationContext& context) {
            progress->set_value(context.progress);
            release.wait();
            return true;
        };
    };
    Operation<bool> first;
    first.busy = display("First");
    first.work = holding(releaseFirst.get_future().share(), firstProgress);
    Operation<bool> second;
    second.busy = display("Second");
    second.work = holding(releaseSecond.get_future().share(), secondProgress);
    runner_.run(std::move(first));
    runner_.run(std::move(second));
    // Each get blocks until that work has started and published its handler, so both operations
    // are running from here on.
    const ProgressHandler reportFirst = firstProgress->get_future().get();
    const ProgressHandler reportSecond = secondProgress->get_future().get();
    // The operation started last takes over the display.
    EXPECT_EQ(busy_.title(), QStringLiteral("Second"));

    // The first is not what the display shows: its report is dropped.
    reportFirst({0.7, "first's line"});
    // Delivers posted events, so any report the handler posted would have landed before the
    // checks.
    QCoreApplication::sendPostedEvents();
    // Progress and detail still hold the second display's starting values, 0.0 and "file".
    EXPECT_EQ(busy_.progress(), std::optional<double>(0.0));
    EXPECT_EQ(busy_.detail(), QStringLiteral("file"));
    reportSecond({0.25, "second's line"});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(busy_.progress(), std::optional<double>(0.25));
    EXPECT_EQ(busy_.detail(), QStringLiteral("second's line"));

    // When the shown one ends, the display goes back to the other, which then reports.
    releaseSecond.set_value();
    // The busy state stays on while the first is still running, and its reports now move the
    // display.
    ASSERT_TRUE(waitFor([&] { return busy_.title() == QStringLiteral("First"); }));
    EXPECT_TRUE(busy_.isBusy());
    reportFirst({1.0, "first done"});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(busy_.progress(), std::optional<double>(1.0));

    // After the last has ended, a late report of either finds nothing to move.
    releaseFirst.set_value();
    // Once both have ended, reports from either handler are still callable but move neither
    // progress nor detail.
    drainBackgroundWork();
    EXPECT_FALSE(busy_.isBusy());
    reportFirst({1.0, "late"});
    reportSecond({1.0, "late"});
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(busy_.progress().has_value());
    EXPECT_TRUE(busy_.detail().isEmpty());
}

TEST_F(OperationRunnerTest, CancelStopsWhatTheDisplayShowsAndQuittingStopsEverything) {
    // Three that wait; the last works without the display, as checksums do.
    std::vector<std::shared_ptr<ProcessCancellationToken>> tokens(3);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    auto started = std::make_shared<std::atomic<int>>(0);
    for (std::size_t at = 0; at < 3; ++at) {
        Operation<bool> operation;
        // Only the first two are shown on the busy display; the third runs without one.
        if (at < 2) operation.busy = display("Shown");
        operation.work = [&tokens, at, released, started](const OperationContext& context) {
            tokens[at] = context.token;
            ++*started;
            released.wait();
            return true;
        };
        runner_.run(std::move(operation));
    }
    ASSERT_TRUE(waitFor([&] { return started->load() == 3; }));
    // Cancel reaches both shown operations, not only the one on top, and leaves the unshown one
    // running.
    runner_.cancelShown();
    EXPECT_TRUE(tokens[0]->isCancelled());
    EXPECT_TRUE(tokens[1]->isCancelled());
    EXPECT_FALSE(tokens[2]->isCancelled());
    // Stopping everything cancels the unshown operation as well.
    runner_.stopAll();
    EXPECT_TRUE(tokens[2]->isCancelled());
    release.set_value();
    drainBackgroundWork();
    EXPECT_FALSE(busy_.isBusy());
}

// What each failure leads to: one table for every rule of the runner.
TEST_F(OperationRunnerTest, EachFailureEndsInExactlyOneReport) {
    // Report names the single outcome each case must produce; hook means the operation's own
    // failed handler claimed the failure.
    enum class Report { nothing, notice, firstRequest, wrongPasswordRequest, hook };
    struct Case {
        const char* label;
        std::function<ArchiveEngineError()> error;
        bool resumable = false;
        bool passwordWasGiven = false;
        OperationRules::WhenCancelled whenCancelled = OperationRules::WhenCancelled::saysNothing;
        bool hookTakesIt = false;
        bool stillWanted = true;
        Report expected = Report::notice;
        QString notice;
    };
    using Cancelled = OperationRules::WhenCancelled;
    const auto cancelled = [] { return ArchiveEngineError::cancelled(); };
    const auto required = [] { return ArchiveEngineError::passwordRequired(); };
    const auto wrong = [] { return ArchiveEngineError::wrongPassword(); };
    const auto failed = [] { return ArchiveEngineError::processFailed("the tool said no"); };
    const std::vector<Case> cases{
        {"cancelled, quietly",
         cancelled,
         false,
         false,
         Cancelled::saysNothing,
         false,
         true,
         Report::nothing,
         {}},
        {"cancelled, said", cancelled, false, false, Cancelled::saysCancelled, false, true,
         Report::notice, QStringLiteral("Operation cancelled.")},
        {"password needed",
         required,
         true,
         false,
         Cancelled::saysNothing,
         false,
         true,
         Report::firstRequest,
         {}},
        {"wrong password",
         wrong,
         true,
         true,
         Cancelled::saysNothing,
         false,
         true,
         Report::wrongPasswordRequest,
         {}},
        {"still needed after one was given",
         required,
         true,
         true,
         Cancelled::saysNothing,
         false,
         true,
         Report::wrongPasswordRequest,
         {}},
        {"password needed, nothing to resume",
         required,
         false,
         false,
         Cancelled::saysNothing,
         false,
         true,
         Report::notice,
         {}},
        {"the operation's own rule first",
         required,
         true,
         false,
         Cancelled::saysNothing,
         true,
         true,
         Report::hook,
         {}},
        {"any other failure", failed, true, false, Cancelled::saysNothing, false, true,
         Report::notice, QStringLiteral("the tool said no")},
        {"no longer wanted",
         wrong,
         true,
         true,
         Cancelled::saysCancelled,
         false,
         false,
         Report::nothing,
         {}},
    };
    // Each case starts with the prompt closed and a marker notice shown, so any new notice is
    // detected as a change of message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        password_.cancel();
        notices_.show({QStringLiteral("marker"), false, {}, {}});
        bool hookSaw = false;
        Operation<bool> operation;
        operation.busy = display("Failing");
        // The work throws the case's engine error at once, so only the failure path is taken.
        operation.work = [error = c.error](const OperationContext&) -> bool { throw error(); };
        operation.succeeded = [](bool) { ADD_FAILURE() << "a failure was reported as success"; };
        // A prompt can be offered only when there is an action to resume after the password;
        // without one, a missing password becomes a notice.
        if (c.resumable) operation.resumeAfterPassword = PendingPasswordAction::testArchive();
        operation.passwordWasGiven = c.passwordWasGiven;
        operation.whenCancelled = c.whenCancelled;
        // When the operation is no longer wanted, nothing is reported and the failed handler is
        // not called, even when cancellation would be announced.
        operation.stillWanted = [wanted = c.stillWanted] { return wanted; };
        // The handler records that it was consulted and returns whether it claims the failure;
        // when it does, the runner adds no prompt or notice.
        operation.failed = [&hookSaw, takes = c.hookTakesIt](const std::exception_ptr&) {
            hookSaw = true;
            return takes;
        };
        runToTheEnd(std::move(operation));

        EXPECT_FALSE(busy_.isBusy());
        // The failed handler is consulted in every case that is still wanted, including those
        // where it declines.
        EXPECT_EQ(hookSaw, c.stillWanted);
        const bool noticed = notices_.message() != std::optional<QString>(QStringLiteral("marker"));
        EXPECT_EQ(noticed, c.expected == Report::notice);
        if (c.expected == Report::notice) {
            EXPECT_TRUE(notices_.isError());
            if (!c.notice.isEmpty()) {
                EXPECT_EQ(notices_.message(), std::optional<QString>(c.notice));
            }
        }
        const bool asked =
            c.expected == Report::firstRequest || c.expected == Report::wrongPasswordRequest;
        // The prompt opens only for the two request outcomes; a first request carries no error
        // text, and a retry after a given password carries the incorrect-password text.
        EXPECT_EQ(password_.isShown(), asked);
        if (c.expected == Report::firstRequest) {
            EXPECT_FALSE(password_.error().has_value());
        }
        if (c.expected == Report::wrongPasswordRequest) {
            EXPECT_EQ(
                password_.error(),
                std::optional<QString>(QStringLiteral("Incorrect password. Please try again.")));
        }
    }
}

TEST_F(OperationRunnerTest, WorkForATabThatHasEndedNeverStartsAndTakesItsFolderBackWhenItEnds) {
    TemporaryFolder folder;
    const QString cache = QString::fromStdString((folder.path() / "tab").string());
    // The tab's work state owns its cache folder path; ending it removes the folder and marks the
    // tab as ended.
    auto tab = std::make_shared<app::TabWork>(cache);

    // Started while the tab is open, ended after it closed: what it wrote goes again.
    std::promise<void> release;
    auto wrote = std::make_shared<std::promise<void>>();
    Operation<bool> writing;
    writing.tab = tab;
    writing.work = [released = release.get_future().share(), cache,
                    wrote](const OperationContext&) {
        // The work makes the folder and signals it, so the tab is ended only while the work is
        // running.
        std::filesystem::create_directories(cache.toStdString());
        wrote->set_value();
        released.wait();
        return true;
    };
    writing.succeeded = [](bool) { ADD_FAILURE() << "a closed tab's result was delivered"; };
    runner_.run(std::move(writing));
    wrote->get_future().wait();
    tab->endAndRemoveFolder();
    // The work makes the folder once more before it ends, as a stopped tool might.
    std::filesystem::create_directories(cache.toStdString());
    release.set_value();
    drainBackgroundWork();
    // When work for an ended tab finishes, the runner removes the folder again and does not
    // deliver the result.
    EXPECT_FALSE(std::filesystem::exists(cache.toStdString()));

    // Started after the tab closed: never runs.
    bool ran = false;
    Operation<bool> late;
    late.tab = tab;
    late.work = [&ran](const OperationContext&) {
        ran = true;
        return true;
    };
    // Work queued for an ended tab is skipped before it starts, and ending this way raises no
    // error notice.
    runToTheEnd(std::move(late));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(notices_.message() == std::nullopt || !notices_.isError());
}

}  // namespace
}  // namespace kelvane::testing
