// The notices at the top of the window, newest on top: at most NoticeBoard::kMaxShown
// cards, then a line saying how many more wait, with "Dismiss All" when more than one can
// be dismissed. The cards are the window's own children, placed one under the other, so
// that a plain card lets every click through to what lies under it while a card that stays
// (an error, a notice with buttons) takes the clicks that land on it. The stack stays above
// the busy cover.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "state/NoticeBoard.hpp"

class QLabel;
class QPushButton;
class QWidget;

namespace kelvane::app {

class ArchiveViewModel;
class NoticeCard;

class NoticeStack final : public QObject {
    Q_OBJECT

public:
    static constexpr int kTopOffset = 54;
    // Room between two cards.
    static constexpr int kSpacing = 6;

    // The cards are children of `host` (the window's content).
    NoticeStack(ArchiveViewModel& viewModel, QWidget* host);

    [[nodiscard]] const QList<NoticeCard*>& cards() const { return cards_; }
    // The newest notice's text as its card shows it; empty with none.
    [[nodiscard]] QString message() const;
    // The line under the cards, shown while more notices wait or several can go at once.
    [[nodiscard]] QWidget* footer() const { return footer_; }
    [[nodiscard]] QLabel* moreLabel() const { return more_; }
    [[nodiscard]] QPushButton* dismissAllButton() const { return dismissAll_; }

    // Puts the cards above every other child of the host.
    void raise();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();
    void retranslate();

    ArchiveViewModel& viewModel_;
    QWidget* host_;
    QList<NoticeCard*> cards_;
    QWidget* footer_;
    QLabel* more_;
    QPushButton* dismissAll_;
    // Notices already written to the interface log.
    QSet<NoticeBoard::NoticeID> logged_;
    qsizetype loggedCount_ = 0;
    NoticeBoard::NoticeID loggedTop_ = 0;
};

}  // namespace kelvane::app
