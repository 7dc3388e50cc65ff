/*
 * Keeps NoticeCard widgets, children of the host, in step with the view model's notices and lays
 * them out centred at the top, with a footer for waiting notices and "Dismiss All". rebuild runs
 * on every notices change and on language change: it reuses cards by notice id, creates cards for
 * new notices, deletes the rest, updates the footer, then calls place and raise. place fits each
 * card to the host's size and stacks the cards. It also runs on host resizes through the event
 * filter and when a card folds or unfolds. Log lines record each new notice, each notice gone,
 * each change in card count and the newest card's close-button position.
 */
#include "window/NoticeStack.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/NoticeCard.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The cards' transparent rim around their dark body (their shadow).
constexpr int kCardRim = 8;

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
}

}  // namespace

NoticeStack::NoticeStack(ArchiveViewModel& viewModel, QWidget* host)
    : QObject(host),
      viewModel_(viewModel),
      host_(host),
      footer_(new QWidget(host)),
      more_(new QLabel(footer_)),
      dismissAll_(new QPushButton(footer_)) {
    setObjectName(QStringLiteral("noticeStack"));
    footer_->setObjectName(QStringLiteral("noticeFooter"));
    footer_->setAttribute(Qt::WA_StyledBackground);
    footer_->setStyleSheet(
        QStringLiteral("#noticeFooter { background: rgba(0,0,0,200); border-radius: 11px; }"
                       "QLabel { color: rgba(255,255,255,210); }"
                       "QPushButton { color: white; background: rgba(255,255,255,36); border: none;"
                       " border-radius: 5px; padding: 2px 9px; }"
                       "QPushButton:hover { background: rgba(255,255,255,60); }"));
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(12, 4, 6, 4);
    row->setSpacing(10);
    more_->setObjectName(QStringLiteral("noticeMore"));
    more_->setFont(WindowStyle::font(11));
    row->addWidget(more_);
    dismissAll_->setObjectName(QStringLiteral("noticeDismissAll"));
    dismissAll_->setFont(WindowStyle::font(11, QFont::Medium));
    row->addWidget(dismissAll_);
    connect(dismissAll_, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            &viewModel_, [this] { viewModel_.dismissAllNotices(); }, Qt::QueuedConnection);
    });
    footer_->hide();
    connect(&viewModel_, &ArchiveViewModel::noticesChanged, this, &NoticeStack::rebuild);
    connect(&viewModel_, &ArchiveViewModel::languageChanged, this, &NoticeStack::retranslate);
    host_->installEventFilter(this);
    retranslate();
    rebuild();
}

QString NoticeStack::message() const {
    return cards_.isEmpty() ? QString() : cards_.front()->text();
}

void NoticeStack::retranslate() {
    dismissAll_->setText(text(S::t("Dismiss All", "Tümünü Kapat")));
    for (NoticeCard* card : cards_) card->retranslate();
    // rebuild refreshes the footer's "More notices" line in the new language.
    rebuild();
}

void NoticeStack::rebuild() {
    const std::vector<NoticeBoard::Shown>& notices = viewModel_.notices();
    // Only the first kMaxShown notices get cards; the rest are only counted in the footer.
    const std::size_t shownCount = std::min(notices.size(), NoticeBoard::kMaxShown);
    QList<NoticeCard*> next;
    for (std::size_t i = 0; i < shownCount; ++i) {
        const NoticeBoard::Shown& shown = notices[i];
        // Reusing a card by id keeps its folded state and scroll position across rebuilds.
        const auto kept = std::find_if(cards_.begin(), cards_.end(),
                                       [&](NoticeCard* card) { return card->id() == shown.id; });
        if (kept != cards_.end()) {
            next.push_back(*kept);
            continue;
        }
        auto* card = new NoticeCard(viewModel_, shown, host_);
        connect(card, &NoticeCard::resized, this, &NoticeStack::place);
        next.push_back(card);
        // logged_ is never cleared, so each notice id is logged once even if its card is dropped
        // and made again.
        if (!logged_.contains(shown.id)) {
            logged_.insert(shown.id);
            // What the card holds, whole: the end-to-end tests read it here.
            QString line = shown.notice.isError ? QStringLiteral("notice (error): ")
                                                : QStringLiteral("notice: ");
            line += oneLine(card->text());
            if (!card->subject().isEmpty()) line += QStringLiteral(" [") + card->subject() + ']';
            qCInfo(interfaceLog).noquote() << line;
        }
    }
    for (NoticeCard* card : cards_) {
        if (next.contains(card)) continue;
        // A card dropped only because newer notices pushed it past kMaxShown is removed without a
        // "gone" line; it gets a fresh card if it comes back into view.
        const bool stillKept = std::any_of(notices.begin(), notices.end(),
                                           [card](const auto& s) { return s.id == card->id(); });
        if (!stillKept) qCInfo(interfaceLog).noquote() << "notice gone:" << oneLine(card->text());
        card->hide();
        // The card is hidden at once and deleted when control returns to the event loop.
        card->deleteLater();
    }
    cards_ = next;

    const std::size_t waiting = notices.size() - shownCount;
    // This counts all notices, shown or waiting. Two or more that do not time out bring up the
    // footer for "Dismiss All" even when none wait.
    const auto dismissable = std::count_if(notices.begin(), notices.end(),
                                           [](const NoticeBoard::Shown& s) { return !s.timesOut; });
    more_->setText(waiting == 0 ? QString()
                                : text(S::t("More notices: %1", "Diğer bildirimler: %1"))
                                      .arg(QLocale().toString(static_cast<qulonglong>(waiting))));
    more_->setVisible(waiting > 0);
    footer_->setVisible(waiting > 0 || dismissable >= 2);
    for (NoticeCard* card : cards_) card->show();
    place();
    raise();
    // Logged only when the number of cards changes.
    if (cards_.size() != loggedCount_) {
        loggedCount_ = cards_.size();
        qCInfo(interfaceLog).noquote()
            << QStringLiteral("notices shown: %1 of %2").arg(cards_.size()).arg(notices.size());
    }
    // Where the newest card's close button is in the window: the end-to-end tests click it.
    if (!cards_.isEmpty() && cards_.front()->closeButton() != nullptr &&
        cards_.front()->id() != loggedTop_) {
        loggedTop_ = cards_.front()->id();
        const QToolButton* close = cards_.front()->closeButton();
        // Measured after place, so the point is the close button's current position in window
        // coordinates.
        const QPoint at = close->mapTo(close->window(), close->rect().center());
        qCInfo(interfaceLog).noquote()
            << QStringLiteral("newest notice's close button at %1,%2").arg(at.x()).arg(at.y());
    }
}

void NoticeStack::place() {
    const int width = std::min(NoticeCard::kMaxWidth, host_->width() - 80);
    // For a host 1000 by 700, cards are at most 560 wide and unfolded text at most 280 high. The
    // text bound never drops below 80.
    const int maxTextHeight = std::max(80, host_->height() * 2 / 5);
    int top = kTopOffset - kCardRim;
    for (NoticeCard* card : cards_) {
        card->fitTo(width, maxTextHeight);
        card->move((host_->width() - card->width()) / 2, top);
        // Consecutive cards overlap by their transparent rims, so the bodies sit kSpacing apart. A
        // card 80 high at top 46 puts the next at 46 + 80 − 16 + 6 = 116.
        top += card->height() - 2 * kCardRim + kSpacing;
    }
    // isVisibleTo checks the footer's visibility relative to the host, so the footer is placed
    // even while the host is not on screen.
    if (footer_->isVisibleTo(host_)) {
        footer_->adjustSize();
        // Adding the rim back puts the footer kSpacing below the last card's body.
        footer_->move((host_->width() - footer_->width()) / 2, top + kCardRim);
    }
}

void NoticeStack::raise() {
    for (NoticeCard* card : cards_) card->raise();
    // The footer is raised last so it stays above the cards.
    footer_->raise();
}

bool NoticeStack::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on after the placing, so the host still handles its resize.
    if (watched == host_ && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvane::app
