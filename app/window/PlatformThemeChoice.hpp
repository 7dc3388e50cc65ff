// Which Qt platform theme gives this desktop its own file dialogs. GNOME and its relatives
// get the GTK theme from Qt itself whenever the package is installed. Plasma 5 has no Qt 6
// theme of its own: there the desktop portal's theme shows Plasma's dialogs, so it is
// chosen when present, unless the user chose a theme (an empty choice included).
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace kelvane::app {

struct PlatformThemeChoice final {
    // The theme to ask for, or nothing to leave Qt's choice alone. `userChoice` is
    // QT_QPA_PLATFORMTHEME when set, `desktop` XDG_CURRENT_DESKTOP, `themePlugins` the
    // file names in Qt's platformthemes plug-in folder.
    [[nodiscard]] static std::optional<QByteArray> themeFor(
        const std::optional<QByteArray>& userChoice, const QByteArray& desktop,
        const QStringList& themePlugins);

    // Sets QT_QPA_PLATFORMTHEME as `themeFor` says; before the application object exists.
    static void applyBeforeStart();
};

}  // namespace kelvane::app
