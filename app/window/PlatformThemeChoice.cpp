/*
 * Chooses a Qt platform theme before the application starts. themeFor decides purely from its
 * three inputs, and applyBeforeStart gathers those inputs from the environment and Qt's plug-in
 * folder. It then writes any answer back to QT_QPA_PLATFORMTHEME.
 */
#include "window/PlatformThemeChoice.hpp"

#include <QDir>
#include <QLibraryInfo>

namespace kelvane::app {

std::optional<QByteArray> PlatformThemeChoice::themeFor(const std::optional<QByteArray>& userChoice,
                                                        const QByteArray& desktop,
                                                        const QStringList& themePlugins) {
    // Any set value, even an empty one, counts as the user's choice and is left untouched.
    if (userChoice) return std::nullopt;
    bool plasma = false;
    // XDG_CURRENT_DESKTOP may list several names separated by colons; any one equal to KDE counts.
    for (const QByteArray& name : desktop.split(':')) plasma = plasma || name == "KDE";
    if (!plasma) return std::nullopt;
    bool portal = false;
    // A Plasma theme plug-in anywhere in the list wins, even after the portal plug-in was already
    // seen.
    for (const QString& plugin : themePlugins) {
        // Plasma's own theme for Qt 6, where it exists, knows the desktop best.
        if (plugin.contains(QLatin1String("KDEPlasmaPlatformTheme"))) return std::nullopt;
        portal = portal || plugin.contains(QLatin1String("xdgdesktopportal"));
    }
    if (!portal) return std::nullopt;
    return QByteArray("xdgdesktopportal");
}

void PlatformThemeChoice::applyBeforeStart() {
    const std::optional<QByteArray> userChoice =
        qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME")
            ? std::optional<QByteArray>(qgetenv("QT_QPA_PLATFORMTHEME"))
            : std::nullopt;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platformthemes"));
    const std::optional<QByteArray> theme =
        themeFor(userChoice, qgetenv("XDG_CURRENT_DESKTOP"), plugins.entryList(QDir::Files));
    // Must run before the application object exists, because Qt reads this variable when it loads
    // the platform theme.
    if (theme) qputenv("QT_QPA_PLATFORMTHEME", *theme);
}

}  // namespace kelvane::app
