// One notice of the stack over the workspace: a dark rounded card with its symbol, what it
// is about, its whole text (a long text folds to its first lines behind "Details…"), its
// buttons, and for an error or a notice with buttons a close button. A plain notice lets
// every click through; the others take the clicks that land on them.
#pragma once

#include <QString>
#include <QWidget>

#include "state/NoticeBoard.hpp"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kelvane::app {

class ArchiveViewModel;

class NoticeCard final : public QWidget {
    Q_OBJECT

public:
    // Text longer than this many lines folds behind "Details…".
    static constexpr int kFoldedLines = 5;
    static constexpr int kMaxWidth = 560;

    NoticeCard(ArchiveViewModel& viewModel, const NoticeBoard::Shown& shown, QWidget* parent);

    [[nodiscard]] NoticeBoard::NoticeID id() const { return id_; }
    [[nodiscard]] bool isError() const { return isError_; }
    // Errors and notices with buttons stay and take clicks.
    [[nodiscard]] bool takesClicks() const { return takesClicks_; }
    // The text the card holds, whole.
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString subject() const;
    [[nodiscard]] QToolButton* closeButton() const { return close_; }
    // None when the whole text shows at once.
    [[nodiscard]] QPushButton* detailsButton() const { return details_; }
    [[nodiscard]] bool isFolded() const { return folded_; }
    [[nodiscard]] QList<QPushButton*> actionButtons() const { return actions_; }

    // Lays the card out for at most `maxWidth` pixels; `maxTextHeight` bounds the unfolded
    // text (it scrolls beyond).
    void fitTo(int maxWidth, int maxTextHeight);
    void retranslate();

signals:
    // Its height changed (folded or unfolded): the stack places its cards again.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setFolded(bool folded);
    [[nodiscard]] int textWidthFor(int maxWidth) const;

    NoticeBoard::NoticeID id_;
    bool isError_;
    bool takesClicks_;
    QLabel* icon_;
    QLabel* subject_;
    QLabel* message_;
    QScrollArea* scroller_;
    QPushButton* details_ = nullptr;
    QToolButton* close_ = nullptr;
    QList<QPushButton*> actions_;
    bool folded_ = false;
    int maxWidth_ = kMaxWidth;
    int maxTextHeight_ = 400;
};

}  // namespace kelvane::app
