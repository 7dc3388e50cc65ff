/*
 * Builds one card of the notice stack from a NoticeBoard::Shown: a symbol, an optional subject
 * line, the text in a scroll area, a row with the fold button and one button per action, and a
 * close button for cards that take clicks. The stack sizes it through fitTo, which takes the text
 * width from textWidthFor and decides whether the text shows folded, whole or scrolled. The fold
 * button flips folded_, refits with the last bounds and emits resized so the stack places its
 * cards again. Action and close clicks reach the view model through queued calls. paintEvent draws
 * the shadow and dark body inside the layout's margins.
 */
#include "window/NoticeCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

constexpr int kPaddingX = 14;
constexpr int kPaddingY = 9;
constexpr int kIconSide = 16;
constexpr int kShadow = 8;
constexpr int kGap = 8;
// The close button's square.
constexpr int kCloseSide = 18;

// The card is dark in both appearances; its buttons are light on it.
const char* const kButtonStyle =
    "QPushButton { color: white; background: rgba(255,255,255,36); border: none;"
    " border-radius: 5px; padding: 3px 10px; }"
    "QPushButton:hover { background: rgba(255,255,255,60); }"
    "QPushButton:pressed { background: rgba(255,255,255,84); }"
    "QPushButton:focus { outline: none; border: 1px solid rgba(255,255,255,150); }"
    "QToolButton { border: none; border-radius: 4px; background: transparent; }"
    "QToolButton:hover { background: rgba(255,255,255,40); }"
    "QToolButton:focus { border: 1px solid rgba(255,255,255,150); }"
    // The text lies on the card itself: no field behind it in either appearance.
    "QScrollArea, QScrollArea > QWidget, QLabel { background: transparent; border: none; }"
    "QLabel#noticeText { color: white; }"
    "QLabel#noticeSubject { color: rgba(255,255,255,190); }";

// An error takes the warning symbol even when it has actions. Of the rest, a notice with actions
// gets a blue symbol and a plain one the green check mark.
QIcon symbolOf(const Notice& notice) {
    if (notice.isError) {
        return SymbolIcon::bundledIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                       QColor(255, 159, 10));
    }
    if (!notice.actions.empty()) {
        return SymbolIcon::bundledIcon(QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
                                       QColor(10, 132, 255));
    }
    return SymbolIcon::bundledIcon(QStringLiteral("checkmark.circle.fill"), QColor(48, 209, 88));
}

}  // namespace

NoticeCard::NoticeCard(ArchiveViewModel& viewModel, const NoticeBoard::Shown& shown,
                       QWidget* parent)
    : QWidget(parent),
      id_(shown.id),
      isError_(shown.notice.isError),
      takesClicks_(!shown.timesOut),
      icon_(new QLabel(this)),
      subject_(new QLabel(this)),
      message_(new QLabel),
      scroller_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("noticeCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QString::fromLatin1(kButtonStyle));
    // A card that times out lets every click pass to what lies beneath it, and its text is then
    // not selectable either.
    if (!takesClicks_) setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(this);
    // The margins are the shadow rim plus padding, 2 pixels less at the top and 2 more at the
    // bottom. This matches the inset paintEvent uses for the dark body.
    row->setContentsMargins(kShadow + kPaddingX, kShadow - 2 + kPaddingY, kShadow + kPaddingX,
                            kShadow + 2 + kPaddingY);
    row->setSpacing(kGap);
    icon_->setPixmap(symbolOf(shown.notice).pixmap(kIconSide, kIconSide));
    // An icon one message line high, aligned to the top, centres the symbol on the first text line
    // however many lines follow.
    icon_->setFixedSize(kIconSide, QFontMetrics(WindowStyle::font(12.5)).height());
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);
    light.setColor(QPalette::Text, Qt::white);
    subject_->setObjectName(QStringLiteral("noticeSubject"));
    subject_->setFont(WindowStyle::font(11, QFont::DemiBold));
    // dim starts from the light palette, so the subject differs from the message only in its
    // translucent window text.
    QPalette dim = light;
    dim.setColor(QPalette::WindowText, QColor(255, 255, 255, 190));
    subject_->setPalette(dim);
    subject_->setTextFormat(Qt::PlainText);
    subject_->setText(shown.notice.subject);
    subject_->setVisible(!shown.notice.subject.isEmpty());
    column->addWidget(subject_);

    message_->setObjectName(QStringLiteral("noticeText"));
    message_->setFont(WindowStyle::font(12.5, QFont::Medium));
    message_->setPalette(light);
    // Tool output is text, never markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setText(shown.notice.text);
    message_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Selection is offered only on cards that receive the mouse.
    if (takesClicks_) message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setAutoFillBackground(false);
    // setWidget reparents message_, which was created without a parent, into the scroll area.
    scroller_->setWidget(message_);
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars start off. fitTo turns the vertical one on only for text taller than its
    // bound.
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->setAutoFillBackground(false);
    scroller_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroller_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    details_ = new QPushButton(this);
    details_->setObjectName(QStringLiteral("noticeDetails"));
    details_->setFont(WindowStyle::font(11, QFont::Medium));
    // The fold button stays hidden until fitTo finds the text long.
    details_->hide();
    connect(details_, &QPushButton::clicked, this, [this] { setFolded(!folded_); });
    buttons->addWidget(details_);
    buttons->addStretch(1);
    for (std::size_t i = 0; i < shown.notice.actions.size(); ++i) {
        auto* action = new QPushButton(shown.notice.actions[i].label, this);
        action->setObjectName(QStringLiteral("noticeAction"));
        action->setFont(WindowStyle::font(11.5, QFont::DemiBold));
        // Each lambda captures the notice id and its own index i by value, so the queued call
        // still names the right action after the card is gone.
        connect(action, &QPushButton::clicked, this, [&viewModel, id = id_, i] {
            // Queued: choosing takes the notice away, and with it this card.
            QMetaObject::invokeMethod(
                &viewModel, [&viewModel, id, i] { viewModel.chooseNoticeAction(id, i); },
                Qt::QueuedConnection);
        });
        buttons->addWidget(action);
        actions_.push_back(action);
    }
    column->addLayout(buttons);
    row->addLayout(column, 1);

    if (takesClicks_) {
        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("noticeClose"));
        close_->setIcon(
            SymbolIcon::bundledIcon(QStringLiteral("xmark"), QColor(255, 255, 255, 210)));
        close_->setIconSize(QSize(10, 10));
        close_->setFixedSize(kCloseSide, kCloseSide);
        close_->setAutoRaise(true);
        // Queued like the action buttons, since dismissing also removes this card.
        connect(close_, &QToolButton::clicked, this, [&viewModel, id = id_] {
            QMetaObject::invokeMethod(
                &viewModel, [&viewModel, id] { viewModel.dismissNotice(id); },
                Qt::QueuedConnection);
        });
        row->addWidget(close_, 0, Qt::AlignTop);
    }
    // Long texts start folded.
    folded_ = true;
    // folded_ is set before retranslate so the fold button reads "Details…". The card gets no size
    // here; that waits for a call to fitTo.
    retranslate();
}

QString NoticeCard::text() const {
    return message_->text();
}

QString NoticeCard::subject() const {
    return subject_->text();
}

void NoticeCard::retranslate() {
    if (close_ != nullptr) close_->setToolTip(qs(S::t("Dismiss", "Kapat")));
    details_->setText(folded_ ? qs(S::t("Details…", "Ayrıntılar…"))
                              : qs(S::t("Fewer Details", "Daha Az Ayrıntı")));
}

int NoticeCard::textWidthFor(int maxWidth) const {
    // Worked example: chrome = 2 × (8 + 14) + 16 + 8 = 68, or 68 + 8 + 18 = 94 with a close
    // button. For a maxWidth of 560 the room is then 466, and it never drops below 120.
    int chrome = 2 * (kShadow + kPaddingX) + kIconSide + kGap;
    if (close_ != nullptr) chrome += kGap + kCloseSide;
    const int room = std::max(120, maxWidth - chrome);
    // As wide as its longest line needs, up to the room there is.
    const QFontMetrics metrics(message_->font());
    int widest = 0;
    // The widest hard line, plus 2 pixels of slack, bounds the width, so a short message gives a
    // narrow card.
    for (const QString& line : message_->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
    }
    widest =
        std::max(widest, QFontMetrics(subject_->font()).horizontalAdvance(subject_->text()) + 2);
    int buttonsWidth = 0;
    // Each action button counts with its 6 pixels of spacing, and the fold button is added only
    // when there are actions, so the whole button row fits.
    for (QPushButton* action : actions_) buttonsWidth += action->sizeHint().width() + 6;
    if (!actions_.isEmpty()) buttonsWidth += details_->sizeHint().width() + 6;
    widest = std::max(widest, buttonsWidth);
    return std::min(room, widest);
}

void NoticeCard::fitTo(int maxWidth, int maxTextHeight) {
    maxWidth_ = maxWidth;
    maxTextHeight_ = maxTextHeight;
    const int width = textWidthFor(maxWidth);
    const QFontMetrics metrics(message_->font());
    // whole is the label's height when wrapped to the chosen width.
    const int whole = message_->heightForWidth(width);
    const int foldedHeight = kFoldedLines * metrics.lineSpacing();
    // A text is long only when it exceeds five lines by more than half a line. With an 18-pixel
    // line spacing the folded height is 90 and the limit is 99, so six full lines (108) fold but a
    // slight overshoot does not.
    const bool long_ = whole > foldedHeight + metrics.lineSpacing() / 2;
    details_->setVisible(long_);
    int shown = whole;
    // Folded long text shows its first five lines without a scroll bar. Text taller than
    // maxTextHeight shows at that bound, never below the folded height, and scrolls. Anything else
    // shows whole.
    if (long_ && folded_) {
        shown = foldedHeight;
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (whole > maxTextHeight) {
        shown = std::max(foldedHeight, maxTextHeight);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Reserving the scroll bar's width beside the text keeps the wrapping width equal to the one
    // whole was measured for.
    const int scrollBar = scroller_->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                              ? scroller_->verticalScrollBar()->sizeHint().width()
                              : 0;
    message_->setFixedWidth(width);
    scroller_->setFixedSize(width + scrollBar, shown);
    // Folding again jumps back to the first lines.
    if (long_ && folded_) scroller_->verticalScrollBar()->setValue(0);
    // Activating the layout first makes sizeHint reflect the new fixed sizes. The fixed card size
    // is what the stack reads to place the card.
    layout()->activate();
    setFixedSize(layout()->sizeHint());
}

void NoticeCard::setFolded(bool folded) {
    folded_ = folded;
    retranslate();
    // Refits with the bounds of the last fitTo, then resized lets the stack move the cards below.
    fitTo(maxWidth_, maxTextHeight_);
    emit resized();
}

void NoticeCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
    // The radius is capped at 14 so a tall card keeps rounded corners instead of becoming a pill.
    // A body under 28 pixels high is fully round.
    const double radius = std::min(card.height() / 2, 14.0);
    painter.setPen(Qt::NoPen);
    for (int step = kShadow; step > 0; --step) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(
            card.adjusted(-step / 2.0, -step / 2.0 + 4, step / 2.0, step / 2.0 + 4),
            radius + step / 2.0, radius + step / 2.0);
    }
    painter.setBrush(QColor(0, 0, 0, 219));
    painter.drawRoundedRect(card, radius, radius);
    if (isError_) {
        // A thin edge in the error's orange tells an error from a result at a glance.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 159, 10, 150), 1));
        // The half-pixel inset lays the 1-pixel pen on whole pixels inside the body.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

}  // namespace kelvane::app
