#include "state/NoticeBoard.hpp"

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

void NoticeBoard::stop() {
    dismissal_->stop();
}

void NoticeBoard::setMessage(const std::optional<QString>& message) {
    if (message_ == message) return;
    message_ = message;
    emit messageChanged();
}

}  // namespace kelvane::app
