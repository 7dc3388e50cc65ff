// The notice over the workspace: shown until its time is up or a newer one replaces it,
// whose own time starts then. Beside it stand the questions, which stay until answered. Its timer comes from the desktop seam, so tests move time on
// themselves instead of waiting for it.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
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
    static constexpr std::chrono::milliseconds kDuration{3200};

    // `desktop` must outlive the board.
    explicit NoticeBoard(DesktopServices& desktop, QObject* parent = nullptr);
    ~NoticeBoard() override;

    // The text of the notice shown; none when no notice is shown.
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    // Whether the last notice shown was an error; kept after it has gone.
    [[nodiscard]] bool isError() const { return isError_; }

    void show(const Notice& notice);

    // The questions standing, oldest first.
    [[nodiscard]] const std::vector<NoticeQuestion>& questions() const { return questions_; }
    // Puts up a question with its answers; returns its id.
    std::uint64_t ask(QString text, std::vector<NoticeQuestion::Answer> answers);
    // Takes the question down and runs the chosen answer. An unknown id or answer does nothing.
    void answer(std::uint64_t id, std::size_t answerIndex);
    // Takes the question down without an answer.
    void withdraw(std::uint64_t id);
    // Takes the notice away before its time (quitting).
    void stop();

signals:
    void messageChanged();
    void isErrorChanged();
    void questionsChanged();

private:
    void setMessage(const std::optional<QString>& message);

    std::optional<QString> message_;
    bool isError_ = false;
    std::unique_ptr<InterfaceTimer> dismissal_;
    std::vector<NoticeQuestion> questions_;
    std::uint64_t nextQuestionID_ = 1;
};

}  // namespace kelvane::app
