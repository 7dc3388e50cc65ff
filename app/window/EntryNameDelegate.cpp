/*
 * Paints the name cell of the entry table by letting the style draw the row's background,
 * selection and focus with text and icon stripped, then drawing its own icon, title, lock and
 * subtitle on top. Positions are worked out left to right and mirrored through QStyle::visualRect
 * for right-to-left layouts. Tinted icons are cached per symbol for the current palette in
 * iconCache_, which empties whenever the window colour changes. Selected rows draw a
 * white-on-highlight icon built fresh and never cached.
 */
#include "window/EntryNameDelegate.hpp"

#include <QApplication>
#include <QPainter>

#include "SymbolIcon.hpp"
#include "window/EntryTableModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

EntryNameDelegate::EntryNameDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QIcon EntryNameDelegate::iconFor(const QString& symbol, const QPalette& palette) const {
    // The cache holds icons for one palette only; a palette with a different window colour empties
    // it so every tint is rebuilt from the new colours.
    if (cachedForWindowColor_ != palette.color(QPalette::Window).rgb()) {
        iconCache_.clear();
        cachedForWindowColor_ = palette.color(QPalette::Window).rgb();
    }
    const auto found = iconCache_.constFind(symbol);
    if (found != iconCache_.constEnd()) return *found;
    // Any symbol not named below keeps this blue tint.
    QColor tint = WindowStyle::blue(palette);
    if (symbol == QLatin1String("folder.fill"))
        tint = WindowStyle::accent(palette);
    else if (symbol == QLatin1String("photo.fill"))
        tint = WindowStyle::purple(palette);
    else if (symbol == QLatin1String("film.fill"))
        tint = WindowStyle::pink(palette);
    else if (symbol == QLatin1String("doc.text.fill"))
        tint = WindowStyle::green(palette);
    else if (symbol == QLatin1String("doc.richtext.fill"))
        tint = WindowStyle::red(palette);
    else if (symbol == QLatin1String("archivebox.fill"))
        tint = WindowStyle::orange(palette);
    else if (symbol == QLatin1String("doc"))
        tint = WindowStyle::secondary(palette);
    // Each symbol is built once and served from the cache until the palette changes.
    const QIcon icon = SymbolIcon::bundledIcon(symbol, tint);
    iconCache_.insert(symbol, icon);
    return icon;
}

void EntryNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // A copy filled from the index with its text and icon cleared, so the style paints only the
    // background, alternating colour, selection and focus frame.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    // Without a widget in the option, the application style draws instead.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    const QRect cell = option.rect;
    // Laid out left to right, then mirrored in a right-to-left window, so the icon stays
    // beside the name at the row's leading edge.
    const auto place = [&option, &cell](const QRect& logical) {
        return QStyle::visualRect(option.direction, cell, logical);
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QString symbol = index.data(EntryTableModel::kSymbolRole).toString();
    // On the selection colour every kind's tint would sink in; the symbol turns white.
    const QIcon icon =
        selected ? SymbolIcon::bundledIcon(symbol, palette.color(QPalette::HighlightedText))
                 : iconFor(symbol, palette);
    // An 18 px icon 6 px in from the cell's left edge, vertically centred: in a 26 px row its top
    // sits 4 px down.
    const QRect iconRect(cell.left() + 6, cell.top() + (cell.height() - 18) / 2, 18, 18);
    icon.paint(painter, place(iconRect));

    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(EntryTableModel::kSubtitleRole).toString();
    const bool encrypted = index.data(EntryTableModel::kEncryptedRole).toBool();
    const QFont titleFont = index.data(Qt::FontRole).value<QFont>();
    const QFont subtitleFont = WindowStyle::font(9.5);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);

    // Text starts 7 px past the icon: the icon's right edge is left+23, so text begins at left+31.
    const int textLeft = iconRect.right() + 1 + 7;
    const int textRight = cell.right() - 6;
    // An encrypted entry reserves 15 px on the title line, a 4 px gap plus the 11 px lock.
    const int lockWidth = encrypted ? 4 + 11 : 0;
    // Clamped at zero for very narrow cells; in a 230 px cell textRight is left+223, leaving 192
    // px, or 177 px with a lock.
    const int titleRoom = std::max(0, textRight - textLeft - lockWidth);
    // Title and optional subtitle together are centred as one block in the row.
    const int blockHeight =
        titleMetrics.height() + (subtitle.isEmpty() ? 0 : subtitleMetrics.height());
    int y = cell.top() + (cell.height() - blockHeight) / 2;

    const QColor textColor =
        selected ? palette.color(QPalette::HighlightedText) : WindowStyle::primary(palette);
    painter->setFont(titleFont);
    painter->setPen(textColor);
    // Middle elision keeps both the start of the name and its extension.
    const QString shownTitle = titleMetrics.elidedText(title, Qt::ElideMiddle, titleRoom);
    painter->drawText(place(QRect(textLeft, y, titleRoom, titleMetrics.height())),
                      Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
    if (encrypted) {
        // The lock follows the width of the title actually drawn, so it sits just after a short
        // name rather than at the column's end.
        const int lockX = textLeft + titleMetrics.horizontalAdvance(shownTitle) + 4;
        SymbolIcon::bundledIcon(QStringLiteral("lock.fill"), WindowStyle::orange(palette))
            .paint(painter, place(QRect(lockX, y + (titleMetrics.height() - 11) / 2, 11, 11)));
    }
    if (!subtitle.isEmpty()) {
        y += titleMetrics.height();
        painter->setFont(subtitleFont);
        painter->setPen(selected ? WindowStyle::faded(palette.color(QPalette::HighlightedText), 0.8)
                                 : WindowStyle::secondary(palette));
        // The path line uses the full width: the lock occupies only the title line.
        const int room = std::max(0, textRight - textLeft);
        // Cut at the head, so the end of a long path stays visible.
        // The path line is drawn one pixel taller than its metrics: underscores sit on the
        // last pixel row and were cut off.
        painter->drawText(place(QRect(textLeft, y, room, subtitleMetrics.height() + 1)),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(subtitle, Qt::ElideLeft, room));
    }
    // Undoes the font, pen and antialiasing changes made after save().
    painter->restore();
}

}  // namespace kelvane::app
