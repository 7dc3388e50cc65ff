// The pieces that tell the user how things stand: the busy display's values, the notice and
// its time, the password prompt and the one rule for what a failure asks of the password.
#include <gtest/gtest.h>

#include <QSignalSpy>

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
    busy.report(0.6, QString(), 15.1);
    EXPECT_FALSE(busy.speedText().isEmpty());

    QSignalSpy ended(&busy, &app::BusyState::isBusyChanged);
    busy.finish();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(busy.progress().has_value());
    EXPECT_TRUE(busy.title().isEmpty());
    EXPECT_TRUE(busy.detail().isEmpty());
    EXPECT_TRUE(busy.speedText().isEmpty());
    // Kept until the next operation starts.
    EXPECT_EQ(busy.operationStartTime(), 10.0);

    busy.show({"Opening entry…", "a.txt", 0, false}, 20.0);
    EXPECT_FALSE(busy.progress().has_value());
}

TEST(NoticeBoardTest, ANoticeStaysItsTimeAndANewerOneStartsItsOwn) {
    FakeDesktopServices desktop(FakeDesktopServices::Time::manual);
    app::NoticeBoard notices(desktop);
    notices.show({QStringLiteral("first"), true});
    desktop.advance(milliseconds(3199));
    EXPECT_EQ(notices.message(), std::optional<QString>(QStringLiteral("first")));
    notices.show({QStringLiteral("second"), false});
    desktop.advance(milliseconds(3199));
    EXPECT_EQ(notices.message(), std::optional<QString>(QStringLiteral("second")));
    EXPECT_FALSE(notices.isError());
    desktop.advance(milliseconds(1));
    EXPECT_FALSE(notices.message().has_value());

    notices.show({QStringLiteral("broken"), true});
    notices.stop();
    desktop.advance(app::NoticeBoard::kDuration * 2);
    EXPECT_EQ(notices.message(), std::optional<QString>(QStringLiteral("broken")));
}

TEST(PasswordRetryTest, OneRuleForWhatAFailureAsksOfThePassword) {
    const QString wrong = QStringLiteral("Incorrect password. Please try again.");
    struct Case {
        const char* label;
        std::exception_ptr failure;
        bool passwordWasGiven;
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
    prompt.cancel();
    EXPECT_FALSE(prompt.isShown());
    EXPECT_FALSE(prompt.error().has_value());
    EXPECT_FALSE(prompt.pendingAction().has_value());
    EXPECT_EQ(prompt.input(), QStringLiteral("typed"));
}

}  // namespace
}  // namespace kelvane::testing
