// The pieces that tell the user how things stand: the busy display's values, the notice and
// its time, the password prompt and the one rule for what a failure asks of the password.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "fakes/FakeDesktopServices.hpp"
#include "state/BusyState.hpp"
#include "state/NoticeBoard.hpp"
#include "state/PasswordPrompt.hpp"
#include "state/PasswordRetry.hpp"

namespace kelvane::testing {
namespace {

using app::PendingPasswordAction;
using std::chrono::milliseconds;

// The show call gives a total of 100 MiB at time 10.0, and its last field true makes progress
// start at 0.0. At 0.5 and time 15.0, 50 MiB have passed in 5 s. That is 10 MiB per second, shown
// as "10.0 MB/s". Below 1 % no speed is shown.
TEST(BusyStateTest, ShowsReportsAndFinishesInItsOrder) {
    app::BusyState busy;
    busy.show({"Extracting archive…", "big.zip", 100 * 1048576, true}, 10.0);
    EXPECT_TRUE(busy.isBusy());
    EXPECT_EQ(busy.progress(), std::optional<double>(0.0));
    EXPECT_EQ(busy.operationTotalBytes(), 100 * 1048576);

    busy.report(0.005, "first.bin", 12.0);  // below 1 %: no speed yet
    EXPECT_TRUE(busy.speedText().isEmpty());
    EXPECT_EQ(busy.detail(), QStringLiteral("first.bin"));
    busy.report(0.5, QString(), 15.0);  // an empty line keeps the previous one
    EXPECT_EQ(busy.detail(), QStringLiteral("first.bin"));
    EXPECT_EQ(busy.speedText(), QStringLiteral("10.0 MB/s"));
    // Only a tenth of a second after the last report, the speed text is still shown.
    busy.report(0.6, QString(), 15.1);
    EXPECT_FALSE(busy.speedText().isEmpty());

    // Finishing emits isBusyChanged once and clears progress, title, detail and speed. The start
    // time stays until the next show.
    QSignalSpy ended(&busy, &app::BusyState::isBusyChanged);
    busy.finish();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(busy.progress().has_value());
    EXPECT_TRUE(busy.title().isEmpty());
    EXPECT_TRUE(busy.detail().isEmpty());
    EXPECT_TRUE(busy.speedText().isEmpty());
    // Kept until the next operation starts.
    EXPECT_EQ(busy.operationStartTime(), 10.0);

    // With the last field false, progress has no value, unlike the first show.
    busy.show({"Opening entry…", "a.txt", 0, false}, 20.0);
    EXPECT_FALSE(busy.progress().has_value());
}

// Returns the notice texts in the board's order, which the checks below show is newest first.
std::vector<QString> textsOf(const app::NoticeBoard& board) {
    std::vector<QString> texts;
    for (const app::NoticeBoard::Shown& shown : board.notices()) texts.push_back(shown.notice.text);
    return texts;
}

// The fields are text, isError, subject and actions, in that order: not an error, with no subject
// and no buttons.
app::Notice plain(const char* text) {
    return {QString::fromUtf8(text), false, {}, {}};
}

app::Notice error(const char* text, const char* subject) {
    return {QString::fromUtf8(text), true, QString::fromUtf8(subject), {}};
}

// A plain notice is still there at 3199 ms and gone at 3200 ms. An error outlives a hundred times
// kDuration.
TEST(NoticeBoardTest, APlainNoticeGoesAfterItsTimeAndAnErrorStaysUntilDismissed) {
    FakeDesktopServices desktop(FakeDesktopServices::Time::manual);
    app::NoticeBoard notices(desktop);
    const auto first = notices.show(error("first broken", "a.zip"));
    notices.show(plain("Copied to clipboard"));
    desktop.advance(milliseconds(3199));
    EXPECT_EQ(textsOf(notices), (std::vector<QString>{QStringLiteral("Copied to clipboard"),
                                                      QStringLiteral("first broken")}));
    // False while the error is held, because the newest notice is the plain one.
    EXPECT_FALSE(notices.isError());
    desktop.advance(milliseconds(1));
    // The plain one went; the error stays however long it is left.
    EXPECT_EQ(textsOf(notices), std::vector<QString>{QStringLiteral("first broken")});
    desktop.advance(app::NoticeBoard::kDuration * 100);
    EXPECT_EQ(notices.message(), std::optional<QString>(QStringLiteral("first broken")));
    EXPECT_EQ(notices.notices().front().notice.subject, QStringLiteral("a.zip"));

    // Ten failures in a row are ten notices, newest first, each naming its archive.
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "archive-" + QByteArray::number(i) + ".zip";
        notices.show(error("Unsupported or damaged archive.", name.constData()));
    }
    // The first error plus the ten new ones make 11.
    ASSERT_EQ(notices.notices().size(), 11U);
    EXPECT_EQ(notices.notices().front().notice.subject, QStringLiteral("archive-9.zip"));
    // The oldest notice, the first one shown, sits at the back.
    EXPECT_EQ(notices.notices().back().id, first);

    QSignalSpy changed(&notices, &app::NoticeBoard::noticesChanged);
    notices.dismiss(first);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notices.notices().size(), 10U);
    // The id is already gone, so the count stays at one: dismissing an absent id emits nothing.
    notices.dismiss(first);  // gone already
    EXPECT_EQ(changed.count(), 1);
    notices.dismissAll();
    EXPECT_FALSE(notices.message().has_value());
}

// The second "Copied" show at 2000 ms returns the first id and moves that notice to the front.
// "Extracted", shown at 0, goes at 3200 ms. "Copied" lasts until 5200 ms, which is 3200 ms after
// the second show.
TEST(NoticeBoardTest, TheSamePlainNoticeAgainIsOneNoticeWhoseTimeStartsAfresh) {
    FakeDesktopServices desktop(FakeDesktopServices::Time::manual);
    app::NoticeBoard notices(desktop);
    const auto first = notices.show(plain("Copied to clipboard"));
    notices.show(plain("Extracted to photos"));
    desktop.advance(milliseconds(2000));
    EXPECT_EQ(notices.show(plain("Copied to clipboard")), first);
    EXPECT_EQ(textsOf(notices), (std::vector<QString>{QStringLiteral("Copied to clipboard"),
                                                      QStringLiteral("Extracted to photos")}));
    desktop.advance(milliseconds(1200));
    EXPECT_EQ(textsOf(notices), std::vector<QString>{QStringLiteral("Copied to clipboard")});
    desktop.advance(milliseconds(2000));
    EXPECT_FALSE(notices.message().has_value());
}

// The notice has a button and is not an error, yet it outlasts ten times kDuration. Index 1 is
// past its one button and runs nothing. The first valid choose runs the action and removes the
// notice, so the second choose finds nothing.
TEST(NoticeBoardTest, AButtonRunsItsActionOnceAndTheBoardKeepsItsBound) {
    FakeDesktopServices desktop(FakeDesktopServices::Time::manual);
    app::NoticeBoard notices(desktop);
    int updates = 0;
    const auto asking = notices.show({QStringLiteral("An update is ready"),
                                      false,
                                      {},
                                      {{QStringLiteral("Update"), [&] { ++updates; }}}});
    desktop.advance(app::NoticeBoard::kDuration * 10);
    ASSERT_EQ(notices.notices().size(), 1U);
    notices.choose(asking, 1);  // no such button
    EXPECT_EQ(updates, 0);
    notices.choose(asking, 0);
    notices.choose(asking, 0);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(notices.notices().empty());

    // Beyond the bound the oldest go, plain ones before those that wait for the user.
    notices.show(error("kept", "old.zip"));
    // Adding kMaxKept more errors keeps the count at kMaxKept, and "newer" at the back shows the
    // oldest error, "kept", was dropped.
    for (std::size_t i = 0; i < app::NoticeBoard::kMaxKept; ++i) {
        notices.show(error("newer", "x.zip"));
    }
    EXPECT_EQ(notices.notices().size(), app::NoticeBoard::kMaxKept);
    EXPECT_EQ(notices.notices().back().notice.text, QStringLiteral("newer"));
    notices.dismissAll();
    notices.show(error("error", "a.zip"));
    // One error and kMaxKept plus one plain notices exceed the bound. "error" still at the back
    // shows plain notices are dropped before it.
    for (std::size_t i = 0; i < app::NoticeBoard::kMaxKept; ++i) {
        notices.show(plain(("done " + QByteArray::number(static_cast<qulonglong>(i))).constData()));
    }
    notices.show(plain("last"));
    EXPECT_EQ(notices.notices().size(), app::NoticeBoard::kMaxKept);
    EXPECT_EQ(notices.notices().back().notice.text, QStringLiteral("error"));

    // After stop, no message is left once time passes, although the error shown earlier was never
    // dismissed.
    notices.stop();
    desktop.advance(app::NoticeBoard::kDuration * 2);
    EXPECT_FALSE(notices.message().has_value());
}

// If after returns nothing, no retry is asked; otherwise reason is the text to show. A missing
// password with none given asks with no reason, while one that was given counts as wrong. A
// cancellation or a failure other than an engine error gives no retry.
TEST(PasswordRetryTest, OneRuleForWhatAFailureAsksOfThePassword) {
    const QString wrong = QStringLiteral("Incorrect password. Please try again.");
    struct Case {
        const char* label;
        std::exception_ptr failure;
        bool passwordWasGiven;
        // The outer optional says whether a retry is expected, and the inner one holds its reason.
        std::optional<std::optional<QString>> expected;
    };
    const std::vector<Case> cases{
        {"needed, none given", std::make_exception_ptr(ArchiveEngineError::passwordRequired()),
         false, std::optional<QString>()},
        {"needed although given", std::make_exception_ptr(ArchiveEngineError::passwordRequired()),
         true, std::optional<QString>(wrong)},
        {"wrong", std::make_exception_ptr(ArchiveEngineError::wrongPassword()), true,
         std::optional<QString>(wrong)},
        {"cancelled", std::make_exception_ptr(ArchiveEngineError::cancelled()), false,
         std::nullopt},
        {"not an engine error", std::make_exception_ptr(std::runtime_error("disk full")), true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto retry = app::PasswordRetry::after(c.failure, c.passwordWasGiven);
        ASSERT_EQ(retry.has_value(), c.expected.has_value());
        if (retry) {
            EXPECT_EQ(retry->reason, *c.expected);
        }
    }
}

// A request clears the text left over in the field and any error. A successful submit hands over
// the typed text and the pending action, then hides the prompt and forgets the action.
TEST(PasswordPromptTest, AsksHandsTheTypedTextOverAndForgetsOnCancel) {
    app::PasswordPrompt prompt;
    prompt.setInput(QStringLiteral("left over"));
    prompt.request(PendingPasswordAction::testArchive(), std::nullopt);
    EXPECT_TRUE(prompt.isShown());
    EXPECT_TRUE(prompt.input().isEmpty());
    EXPECT_FALSE(prompt.error().has_value());

    // An empty field submits nothing; white space is content.
    EXPECT_FALSE(prompt.submit().has_value());
    EXPECT_TRUE(prompt.isShown());
    prompt.setInput(QStringLiteral(" "));
    const auto submitted = prompt.submit();
    ASSERT_TRUE(submitted.has_value());
    EXPECT_EQ(submitted->typed, QStringLiteral(" "));
    ASSERT_TRUE(submitted->action.has_value());
    EXPECT_EQ(submitted->action->kind, PendingPasswordAction::Kind::testArchive);
    EXPECT_FALSE(prompt.isShown());
    EXPECT_FALSE(prompt.pendingAction().has_value());

    // A newer request replaces the waiting one; cancelling keeps the field's text.
    EXPECT_TRUE(prompt.requestAfter(std::make_exception_ptr(ArchiveEngineError::wrongPassword()),
                                    true, PendingPasswordAction::convertArchive("/x.7z")));
    EXPECT_TRUE(prompt.error().has_value());
    EXPECT_FALSE(prompt.requestAfter(std::make_exception_ptr(ArchiveEngineError::cancelled()),
                                     false, PendingPasswordAction::testArchive()));
    EXPECT_EQ(prompt.pendingAction()->kind, PendingPasswordAction::Kind::convertArchive);
    prompt.setInput(QStringLiteral("typed"));
    // Cancel hides the prompt and clears the error and the pending action, but the field keeps
    // "typed".
    prompt.cancel();
    EXPECT_FALSE(prompt.isShown());
    EXPECT_FALSE(prompt.error().has_value());
    EXPECT_FALSE(prompt.pendingAction().has_value());
    EXPECT_EQ(prompt.input(), QStringLiteral("typed"));
}

}  // namespace
}  // namespace kelvane::testing
