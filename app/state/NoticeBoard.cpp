#include "state/NoticeBoard.hpp"

#include <algorithm>

#include "state/DesktopServices.hpp"

namespace kelvane::app {

NoticeBoard::NoticeBoard(DesktopServices& desktop, QObject* parent)
    : QObject(parent), dismissal_(desktop.createTimer([this] { setMessage(std::nullopt); })) {}

NoticeBoard::~NoticeBoard() = default;

void NoticeBoard::show(const Notice& notice) {
    dismissal_->stop();
    setMessage(notice.text);
    if (isError_ != notice.isError) {
        isError_ = notice.isError;
        emit isErrorChanged();
    }
    dismissal_->start(kDuration);
}

std::uint64_t NoticeBoard::ask(QString text, std::vector<NoticeQuestion::Answer> answers) {
    const std::uint64_t id = nextQuestionID_++;
    questions_.push_back({id, std::move(text), std::move(answers)});
    emit questionsChanged();
    return id;
}

void NoticeBoard::answer(std::uint64_t id, std::size_t answerIndex) {
    const auto found = std::find_if(questions_.begin(), questions_.end(),
                                    [id](const NoticeQuestion& question) { return question.id == id; });
    if (found == questions_.end() || answerIndex >= found->answers.size()) return;
    // Taken down first: the answer may put up another question.
    const std::function<void()> chosen = found->answers[answerIndex].chosen;
    questions_.erase(found);
    emit questionsChanged();
    if (chosen) chosen();
}

void NoticeBoard::withdraw(std::uint64_t id) {
    if (std::erase_if(questions_, [id](const NoticeQuestion& question) { return question.id == id; }) > 0) {
        emit questionsChanged();
    }
}

void NoticeBoard::stop() {
    dismissal_->stop();
}

void NoticeBoard::setMessage(const std::optional<QString>& message) {
    if (message_ == message) return;
    message_ = message;
    emit messageChanged();
}

}  // namespace kelvane::app
