/*
 * Paints a QAbstractButton as a rounded pill of fill, optional border, symbol and title, all
 * worked out from the Look, the Metrics and the palette at paint time. Setters store a value, then
 * call updateGeometry where the size may change and update to repaint. sizeHint and paintEvent
 * measure content the same way. When the widget gets less width than it asked for, painting first
 * drops the symbol, then shrinks the font, then elides the title in the middle.
 */
#include "window/PillButton.hpp"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "SymbolIcon.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

// TabFocus means a click never takes focus, so the focus ring is tied to keyboard navigation.
// WA_Hover makes entering and leaving repaint, which the hover fill needs.
PillButton::PillButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void PillButton::setSymbol(const QString& symbolName) {
    symbol_ = symbolName;
    updateGeometry();
    update();
}

void PillButton::setLook(Look look) {
    if (look_ == look) return;
    look_ = look;
    update();
}

void PillButton::setMetrics(const Metrics& metrics) {
    metrics_ = metrics;
    // fillWidth lets a layout stretch the button horizontally; the height is always fixed at the
    // hint.
    setSizePolicy(metrics.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void PillButton::setSymbolColor(std::optional<QColor> color) {
    symbolColor_ = color;
    update();
}

void PillButton::setTitleWeight(QFont::Weight weight) {
    metrics_.weight = weight;
    updateGeometry();
    update();
}

void PillButton::setDisabledOpacity(double opacity) {
    disabledOpacity_ = opacity;
    update();
}

void PillButton::setCompact(bool compact) {
    if (compact_ == compact) return;
    // Compact only holds when there is a symbol to show; without one the button keeps its title.
    // The tooltip carries the title only while the title is hidden.
    compact_ = compact && !symbol_.isEmpty();
    setToolTip(compact_ ? text() : QString());
    updateGeometry();
    update();
}

QString PillButton::shownTitle() const {
    return compact_ ? QString() : text();
}

QFont PillButton::titleFont() const {
    return WindowStyle::font(metrics_.fontSize, metrics_.weight);
}

QSize PillButton::sizeHint() const {
    // Width adds padding on both sides, the symbol, the gap only when both symbol and title show,
    // and the title plus one pixel. For example, paddingX 9, a 13-pixel symbol and a 60-pixel
    // title give 18 + 13 + 5 + 61 = 97.
    const QFontMetrics fm(titleFont());
    int width = 2 * metrics_.paddingX;
    const int iconSide = WindowStyle::px(metrics_.iconSize);
    if (!symbol_.isEmpty()) width += iconSide;
    if (!shownTitle().isEmpty()) {
        if (!symbol_.isEmpty()) width += metrics_.spacing;
        width += fm.horizontalAdvance(shownTitle()) + 1;
    }
    int height = metrics_.height;
    // A height of 0 sizes from content: the taller of the text line and the symbol, plus vertical
    // padding on both sides.
    if (height == 0) height = std::max(fm.height(), iconSide) + 2 * metrics_.paddingY;
    // fixedWidth replaces the computed width but leaves the height alone.
    if (metrics_.fixedWidth > 0) width = metrics_.fixedWidth;
    return {width, height};
}

QSize PillButton::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A stretchy or shrinkable button may go down to padding, symbol and 40 pixels of cut title,
    // but never above its hint. With the numbers above that is min(97, 18 + 13 + 40) = 71. A
    // compact button, or one that can't shrink, asks for its whole hint.
    if (!compact_ && (metrics_.fillWidth || metrics_.minimumScale < 1.0)) {
        return {
            std::min(hint.width(), 2 * metrics_.paddingX + WindowStyle::px(metrics_.iconSize) + 40),
            hint.height()};
    }
    return hint;
}

QColor PillButton::contentColor() const {
    const QPalette& pal = palette();
    switch (look_) {
        case Look::prominent:
            return QColor(Qt::white);
        case Look::destructive:
            return WindowStyle::red(pal);
        case Look::quiet:
        case Look::soft:
            return WindowStyle::secondary(pal);
        case Look::accentTint:
        case Look::bare:
        case Look::plain:
        case Look::emphasis:
            return WindowStyle::primary(pal);
    }
    // Reached only if look_ holds a value outside the listed cases.
    return WindowStyle::primary(pal);
}

void PillButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it: fill, content and focus ring alike.
    if (!isEnabled()) painter.setOpacity(disabledOpacity_);
    const QPalette& pal = palette();
    const QColor primary = WindowStyle::primary(pal);
    // Inset by half a pixel so thin strokes sit on whole pixels inside the widget instead of being
    // clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A negative radius makes a capsule: half the box height, about 14 for the default height of
    // 28.
    const double radius = metrics_.radius < 0 ? box.height() / 2 : metrics_.radius;

    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    switch (look_) {
        case Look::prominent:
            fill = WindowStyle::accent(pal);
            break;
        case Look::plain:
        case Look::destructive:
            fill = WindowStyle::faded(primary, 0.07);
            if (metrics_.border) border = WindowStyle::faded(primary, 0.11);
            break;
        case Look::soft:
            fill = WindowStyle::faded(primary, 0.06);
            break;
        case Look::emphasis:
            fill = WindowStyle::faded(primary, 0.08);
            break;
        case Look::accentTint:
            fill = WindowStyle::faded(WindowStyle::accent(pal), 0.14);
            break;
        case Look::quiet:
        case Look::bare:
            break;
    }
    // Pressed darkens an existing fill by 15 % or gives a transparent one primary at 8 %. Hover,
    // except on the accent fill, gives primary at the fill's alpha plus 0.04, e.g. plain 0.07
    // becomes 0.11, or 5 % where there was no fill.
    if (isDown())
        fill = fill.alpha() == 0 ? WindowStyle::faded(primary, 0.08) : fill.darker(115);
    else if (underMouse() && isEnabled() && look_ != Look::prominent)
        fill = fill.alpha() == 0
                   ? WindowStyle::faded(primary, 0.05)
                   : WindowStyle::faded(primary, static_cast<double>(fill.alphaF()) + 0.04);
    // Quiet and bare looks draw no shape at all unless pressed or hovered.
    if (fill.alpha() > 0 || border.alpha() > 0) {
        painter.setPen(border.alpha() > 0 ? QPen(border, 0.75) : Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }

    const QColor content = contentColor();
    const int iconSide = WindowStyle::px(metrics_.iconSize);
    const QFont font = titleFont();
    const QFontMetrics fm(font);
    const QString title = shownTitle();
    const int textWidth = title.isEmpty() ? 0 : fm.horizontalAdvance(title);
    int contentWidth = (symbol_.isEmpty() ? 0 : iconSide) +
                       (textWidth > 0 && !symbol_.isEmpty() ? metrics_.spacing : 0) + textWidth;
    const int available = width() - 2 * metrics_.paddingX;
    QFont drawnFont = font;
    QString shown = title;
    bool showSymbol = !symbol_.isEmpty();
    // First fallback when content overflows: drop the symbol unless keepSymbol asks to keep it,
    // and leave the title whole.
    if (contentWidth > available && textWidth > 0 && showSymbol && !metrics_.keepSymbol) {
        // A narrow button keeps its words and gives up the symbol first.
        showSymbol = false;
        contentWidth = textWidth;
    }
    // Second fallback: shrink the font toward the room left, no further than minimumScale, then
    // cut in the middle whatever still doesn't fit. For a room of 60 and an 80-pixel title with
    // minimumScale 0.8, scale is max(0.8, 0.75) = 0.8, and the shrunk title is elided to 60
    // pixels.
    if (contentWidth > available && textWidth > 0) {
        const int room = available - (showSymbol ? iconSide + metrics_.spacing : 0);
        const double scale = std::max(metrics_.minimumScale, static_cast<double>(room) / textWidth);
        if (scale < 1.0) drawnFont.setPointSizeF(font.pointSizeF() * scale);
        shown = QFontMetrics(drawnFont).elidedText(title, Qt::ElideMiddle, std::max(room, 0));
        // The content now fills the whole available width, so centring below places it at the
        // padding.
        contentWidth = available;
    }
    // Centred otherwise, but never closer to the leading edge than the padding.
    int x = metrics_.leading ? metrics_.paddingX
                             : std::max(metrics_.paddingX, (width() - contentWidth) / 2);
    // Placed left to right, then mirrored in a right-to-left layout: the symbol leads.
    const auto place = [this](const QRect& logical) {
        return QStyle::visualRect(layoutDirection(), rect(), logical);
    };
    if (showSymbol) {
        const QColor tint = symbolColor_.value_or(content);
        const QIcon icon = SymbolIcon::bundledIcon(symbol_, tint);
        icon.paint(&painter, place(QRect(x, (height() - iconSide) / 2, iconSide, iconSide)));
        x += iconSide + metrics_.spacing;
    }
    if (!shown.isEmpty()) {
        painter.setFont(drawnFont);
        painter.setPen(content);
        // Left means the leading edge here: the painter follows the layout direction.
        painter.drawText(place(QRect(x, 0, width() - x - metrics_.paddingX + 1, height())),
                         Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    // keyboardFocus_ is set only for Tab or Backtab focus, so focus given by code or a shortcut
    // draws no ring.
    if (keyboardFocus_ && hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // On the accent fill an accent ring would vanish: the text colour marks it there.
        painter.setPen(QPen(look_ == Look::prominent ? primary : WindowStyle::accent(pal), 2));
        painter.setBrush(Qt::NoBrush);
        // Drawn one pixel in so the 2-pixel pen stays inside the widget.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
}

void PillButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void PillButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void PillButton::changeEvent(QEvent* event) {
    // Colours are read at paint time and the disabled opacity depends on the enabled state, so
    // both changes only need a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace kelvane::app
