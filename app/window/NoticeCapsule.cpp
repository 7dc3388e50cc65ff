/*
 * Shows the view model's current toast as a capsule centred near the top of the parent widget, and
 * lets every click pass through it. A change to the toast message or to its error flag runs
 * refresh. Refresh copies that state into the widget, shows or hides it, places it and repaints. A
 * resize of the parent, seen through the event filter, places it again while it is visible.
 * sizeHint feeds place, and paintEvent draws the shadow, body, symbol and message inside the same
 * margins that sizeHint reserves.
 */
#include "window/NoticeCapsule.hpp"

#include <QEvent>
#include <QPainter>

#include "SymbolIcon.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kIconSide = 16;
constexpr int kShadow = 8;

QFont messageFont() {
    return WindowStyle::font(12.5, QFont::Medium);
}

}  // namespace

NoticeCapsule::NoticeCapsule(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName(QStringLiteral("noticeCapsule"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    connect(&viewModel_, &ArchiveViewModel::toastMessageChanged, this, &NoticeCapsule::refresh);
    connect(&viewModel_, &ArchiveViewModel::toastIsErrorChanged, this, &NoticeCapsule::refresh);
    parent->installEventFilter(this);
}

QSize NoticeCapsule::sizeHint() const {
    const QFontMetrics metrics(messageFont());
    // The text may take the parent's width less 120 pixels, but never less than 120. With a parent
    // 800 wide and a 300-pixel message, textWidth is 301 and the hint is 16 + 32 + 16 + 8 + 301 =
    // 373 wide. With no parent the cap is 600.
    const int maxText = parentWidget() != nullptr ? parentWidget()->width() - 120 : 600;
    const int textWidth = std::min(metrics.horizontalAdvance(message_) + 1, std::max(120, maxText));
    return {2 * kShadow + 2 * kPaddingX + kIconSide + 8 + textWidth,
            2 * kShadow + 2 * kPaddingY + std::max(kIconSide, metrics.height())};
}

void NoticeCapsule::refresh() {
    const std::optional<QString>& message = viewModel_.toastMessage();
    // A message already logged is not logged again on the next refresh. loggedMessage_ is cleared
    // whenever the toast goes away, so the same text shown again later is logged again.
    if (message && *message != loggedMessage_) {
        // Queued: the state object sets the error flag just after the message.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The toast may have been cleared by the time the queued call runs.
                if (!viewModel_.toastMessage()) return;
                qCInfo(interfaceLog).noquote()
                    << (viewModel_.toastIsError() ? "notice (error):" : "notice:")
                    << *viewModel_.toastMessage();
            },
            Qt::QueuedConnection);
    }
    loggedMessage_ = message.value_or(QString());
    message_ = message.value_or(QString());
    isError_ = viewModel_.toastIsError();
    // No message hides the widget, so place and raise run only for a toast that shows, keeping it
    // above siblings added later.
    setVisible(message.has_value());
    if (message) {
        place();
        raise();
    }
    update();
}

void NoticeCapsule::place() {
    if (parentWidget() == nullptr) return;
    const QSize size = sizeHint();
    // Starting kShadow above kTopOffset leaves room for the shadow rim. The dark body then begins
    // 2 pixels above kTopOffset, because paintEvent insets its top by kShadow - 2.
    setGeometry((parentWidget()->width() - size.width()) / 2, kTopOffset - kShadow, size.width(),
                size.height());
}

bool NoticeCapsule::eventFilter(QObject* watched, QEvent* event) {
    // The base result is returned, so the resize still reaches the parent as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void NoticeCapsule::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The body is inset by the shadow rim on each side, 2 pixels less at the top and 2 more at the
    // bottom, so the shadow shifted downward has room below it.
    const QRectF capsule = QRectF(rect()).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
    const double radius = capsule.height() / 2;
    // Eight translucent rounded rects, each half a step larger per side and shifted 4 pixels down,
    // overlap so the shadow is darkest next to the body and fades outward.
    for (int step = kShadow; step > 0; --step) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(
            capsule.adjusted(-step / 2.0, -step / 2.0 + 4, step / 2.0, step / 2.0 + 4),
            radius + step / 2.0, radius + step / 2.0);
    }
    painter.setBrush(QColor(0, 0, 0, 219));
    painter.drawRoundedRect(capsule, radius, radius);
    const QPalette& pal = palette();
    const QIcon icon =
        isError_
            ? SymbolIcon::bundledIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                      QColor(255, 159, 10))
            : SymbolIcon::bundledIcon(QStringLiteral("checkmark.circle.fill"), QColor(48, 209, 88));
    Q_UNUSED(pal);
    const int left = static_cast<int>(capsule.left()) + kPaddingX;
    icon.paint(&painter, QRect(left, static_cast<int>(capsule.center().y()) - kIconSide / 2,
                               kIconSide, kIconSide));
    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    const int textLeft = left + kIconSide + 8;
    // The text box runs from after the icon and its 8-pixel gap to the body's right padding. Text
    // wider than the box is cut in the middle with an ellipsis.
    const QRect textRect(textLeft, static_cast<int>(capsule.top()),
                         static_cast<int>(capsule.right()) - kPaddingX - textLeft + 1,
                         static_cast<int>(capsule.height()));
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(messageFont()).elidedText(message_, Qt::ElideMiddle, textRect.width()));
}

}  // namespace kelvane::app
