#include "window/SheetSymbolIcon.hpp"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include "SymbolIcon.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

// The colour a sheet draws a symbol in when the theme has no icon for it: the password
// prompts' lock is orange, a file is secondary, everything else takes the accent.
QColor colourFor(const QString& symbolName) {
    const QPalette palette = QApplication::palette();
    if (symbolName == QLatin1String("lock.shield.fill")) return WindowStyle::orange(palette);
    if (symbolName == QLatin1String("doc.fill") ||
        symbolName == QLatin1String("xmark.circle.fill")) {
        return WindowStyle::secondary(palette);
    }
    return WindowStyle::accent(palette);
}

}  // namespace

QIcon SheetSymbolIcon::icon(const QString& symbolName) {
    // The theme's icon where it means the same thing; otherwise Kelvane's own drawing,
    // never a style's stand-in (a warning triangle for a lock).
    return SymbolIcon::icon(symbolName, colourFor(symbolName));
}

QPixmap SheetSymbolIcon::tinted(const QString& symbolName, int size, const QColor& colour) {
    return SymbolIcon::bundledIcon(symbolName, colour).pixmap(size, size);
}

}  // namespace kelvane::app
