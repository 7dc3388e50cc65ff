// The notices over the workspace, newest first. A plain notice goes after its time, or when
// the same one is shown again (its time then starts afresh); an error, and a notice with
// buttons, stays until the user dismisses it (or chooses a button). Several stay visible
// together: the window shows the newest `kMaxShown` and says how many more there are; the
// board keeps at most `kMaxKept`, dropping the oldest beyond that. The timers come from the
// desktop seam, so tests move time on themselves instead of waiting for it.
// Beside them stand the questions, which stay until answered.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "state/Notice.hpp"
#include "state/NoticeQuestion.hpp"

namespace kelvane::app {

class DesktopServices;
class InterfaceTimer;

class NoticeBoard final : public QObject {
    Q_OBJECT

public:
    using NoticeID = std::uint64_t;
    struct Shown {
        NoticeID id = 0;
        Notice notice;
        // Whether it goes by itself after `kDuration`.
        bool timesOut = false;
    };

    static constexpr std::chrono::milliseconds kDuration{3200};
    // How many the window shows at once.
    static constexpr std::size_t kMaxShown = 4;
    // How many are kept at all.
    static constexpr std::size_t kMaxKept = 50;

    // `desktop` must outlive the board.
    explicit NoticeBoard(DesktopServices& desktop, QObject* parent = nullptr);
    ~NoticeBoard() override;

    // The notices shown, newest first.
    [[nodiscard]] const std::vector<Shown>& notices() const { return notices_; }
    // The text of the newest notice; none when no notice is shown.
    [[nodiscard]] std::optional<QString> message() const;
    // Whether the last notice shown was an error; kept after it has gone.
    [[nodiscard]] bool isError() const { return isError_; }

    // Shows `notice` on top and returns its id (a plain notice already shown is moved up
    // and keeps its id).
    NoticeID show(Notice notice);
    // Takes a notice away; an id no longer shown is ignored.
    void dismiss(NoticeID id);
    void dismissAll();
    // Runs a button's action and takes its notice away.
    void choose(NoticeID id, std::size_t action);
    // The questions standing, oldest first.
    [[nodiscard]] const std::vector<NoticeQuestion>& questions() const { return questions_; }
    // Puts up a question with its answers; returns its id.
    std::uint64_t ask(QString text, std::vector<NoticeQuestion::Answer> answers);
    // Takes the question down and runs the chosen answer. An unknown id or answer does nothing.
    void answer(std::uint64_t id, std::size_t answerIndex);
    // Takes the question down without an answer.
    void withdraw(std::uint64_t id);
    // Takes every notice away, running nothing (quitting).
    void stop();

signals:
    // Any notice came, went or moved.
    void noticesChanged();
    void messageChanged();
    void isErrorChanged();
    void questionsChanged();

private:
    void remove(std::vector<Shown>::iterator where);
    void announce(const std::optional<QString>& messageBefore);

    DesktopServices& desktop_;
    NoticeID nextID_ = 1;
    std::vector<Shown> notices_;
    // The time of a plain notice; kept for the next one when it has run (never destroyed
    // while its own callback runs).
    struct Countdown {
        NoticeID id = 0;
        std::unique_ptr<InterfaceTimer> timer;
    };
    std::vector<std::unique_ptr<Countdown>> countdowns_;
    bool isError_ = false;
    std::vector<NoticeQuestion> questions_;
    std::uint64_t nextQuestionID_ = 1;
};

}  // namespace kelvane::app
