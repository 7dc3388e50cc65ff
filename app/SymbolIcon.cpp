/*
 * Turns a symbol name into a QIcon: the desktop theme's icon when the table below maps the name to
 * one the current theme has, otherwise the bundled SVG drawn through TintedSymbolIconEngine in the
 * requested tint. The fixed table kSymbols is the one list of known symbols. Lookups scan it in
 * order, and an unknown name is drawn as the symbol fallbackSymbolName gives. The embedded
 * resources are registered once, before any bundled path is opened.
 */
#include "SymbolIcon.hpp"

#include <array>
#include <mutex>
#include <string_view>

#include "TintedSymbolIconEngine.hpp"

// The drawings live in a static library; naming its resource initializer here
// keeps the linker from dropping them from programs that link the library.
static void initSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

namespace kelvane {

namespace {

// One row of the table: the name callers pass, paired with the theme icon tried before the bundled
// drawing.
struct SymbolMapping {
    // Also the file stem of the bundled drawing, so every symbol needs a matching
    // :/symbols/<symbol>.svg.
    std::string_view symbol;
    // Icon naming specification names (and a few every common theme ships).
    // Empty where no theme icon means the same thing: a look-alike with another
    // meaning ("view-refresh" for converting) would mislead more than help.
    std::string_view themeIcon;
};

// The element count must match the rows exactly: one row too many fails to compile, while too few
// would leave empty rows that symbolNames would list.
constexpr std::array<SymbolMapping, 51> kSymbols{{
    // Entry kinds in the archive listing
    {"folder", "folder"},
    {"folder.fill", "folder"},
    {"doc", "text-x-generic"},
    {"doc.fill", "x-office-document"},
    {"doc.text", "text-x-generic"},
    {"doc.text.fill", "text-x-generic"},
    {"doc.richtext.fill", "application-pdf"},
    {"photo", "image-x-generic"},
    {"photo.fill", "image-x-generic"},
    {"film.fill", "video-x-generic"},
    {"archivebox.fill", "package-x-generic"},
    // Toolbar, sidebar, table, inspector, welcome screen and sheets
    {"folder.badge.plus", "document-open"},
    {"plus.rectangle.on.folder", "list-add"},
    {"shippingbox", "package-x-generic"},
    {"shippingbox.fill", "package-x-generic"},
    {"arrow.up.bin.fill", ""},
    {"arrow.up.doc.on.clipboard", ""},
    {"tray.and.arrow.down", ""},
    {"trash", "edit-delete"},
    {"checkmark.shield", ""},
    {"arrow.triangle.2.circlepath", ""},
    {"arrow.triangle.2.circlepath.circle.fill", ""},
    {"eye", ""},
    {"eye.fill", ""},
    {"eye.slash", ""},
    {"sidebar.left", ""},
    {"sidebar.right", ""},
    {"bubble.left.and.exclamationmark.bubble.right", ""},
    {"globe", "preferences-desktop-locale"},
    {"checkmark", ""},
    {"checkmark.circle.fill", ""},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "edit-clear"},
    {"list.bullet.indent", ""},
    {"chevron.right", ""},
    {"chevron.down", ""},
    {"clock", "document-open-recent"},
    {"lock.fill", ""},
    {"lock.shield.fill", "dialog-password"},
    {"cube.fill", ""},
    {"square.stack.fill", ""},
    {"tray", ""},
    {"arrow.up", "go-up"},
    {"magnifyingglass", "edit-find"},
    {"doc.on.doc", "edit-copy"},
    {"doc.on.doc.fill", ""},
    {"doc.viewfinder", ""},
    {"doc.text.magnifyingglass", ""},
    {"number.square", ""},
    {"arrow.up.forward.app", "document-open"},
}};

// Compares each row as Latin-1 without allocating. It returns the row's address, which stays valid
// because the table is static, or null for an unknown name. An empty name matches no row, since
// every symbol is non-empty.
const SymbolMapping* findSymbol(const QString& symbolName) {
    for (const SymbolMapping& mapping : kSymbols) {
        if (symbolName ==
            QLatin1String(mapping.symbol.data(), static_cast<qsizetype>(mapping.symbol.size()))) {
            return &mapping;
        }
    }
    return nullptr;
}

// The table's views carry no terminator, so the length is passed explicitly.
QString toQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, "trash" gives ":/symbols/trash.svg".
QString resourcePath(const QString& symbolName) {
    return QStringLiteral(":/symbols/%1.svg").arg(symbolName);
}

// call_once makes the registration happen a single time, even when icons are first asked for from
// several threads.
void ensureResources() {
    static std::once_flag once;
    std::call_once(once, [] { initSymbolResources(); });
}

}  // namespace

// The theme wins only when the mapping is non-empty, the theme reports that name and the loaded
// icon is not null. Any failed check falls through to the tinted bundled drawing. A themed icon
// ignores `tint`.
QIcon SymbolIcon::icon(const QString& symbolName, const QColor& tint) {
    const QString themeName = themeIconName(symbolName);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        QIcon themed = QIcon::fromTheme(themeName);
        if (!themed.isNull()) return themed;
    }
    return bundledIcon(symbolName, tint);
}

QIcon SymbolIcon::bundledIcon(const QString& symbolName, const QColor& tint) {
    ensureResources();
    // An unknown name draws the fallback symbol rather than handing the engine a path with no
    // drawing in the table.
    const QString name = findSymbol(symbolName) != nullptr ? symbolName : fallbackSymbolName();
    // QIcon takes ownership of the engine.
    return QIcon(new TintedSymbolIconEngine(resourcePath(name), tint));
}

QIcon SymbolIcon::applicationIcon() {
    ensureResources();
    static const QString kApplicationIconName = QStringLiteral("io.tessaloom.Kelvane");
    // The theme's icon of this name is preferred, and the bundled SVG under :/app/ is only the
    // fallback passed to fromTheme.
    return QIcon::fromTheme(kApplicationIconName,
                            QIcon(QStringLiteral(":/app/%1.svg").arg(kApplicationIconName)));
}

// Lists the names in table order, one per row.
QStringList SymbolIcon::symbolNames() {
    QStringList names;
    names.reserve(static_cast<qsizetype>(kSymbols.size()));
    for (const SymbolMapping& mapping : kSymbols) names.append(toQString(mapping.symbol));
    return names;
}

QString SymbolIcon::themeIconName(const QString& symbolName) {
    const SymbolMapping* mapping = findSymbol(symbolName);
    // Returns empty both for an unknown symbol and for a row with no theme icon; icon() treats the
    // two alike.
    return mapping != nullptr ? toQString(mapping->themeIcon) : QString();
}

}  // namespace kelvane
