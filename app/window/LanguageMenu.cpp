/*
 * Rebuilds a language menu in place from the state object's current choice, so the same code
 * serves every menu it is given.
 */
#include "window/LanguageMenu.hpp"

#include <QAction>
#include <QMenu>

#include "localization/AppLanguage.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

void LanguageMenu::fill(QMenu* menu, ArchiveViewModel& viewModel) {
    // Clearing first makes repeated fills replace the items instead of adding to them.
    menu->clear();
    const bool following = viewModel.isFollowingSystemLanguage();
    QAction* system =
        menu->addAction(menuText(S::t("System Language", "Sistem Dili")) + QStringLiteral(" (") +
                            menuText(AppLanguage::systemResolved().nativeName()) + QLatin1Char(')'),
                        &viewModel, [&viewModel] { viewModel.followSystemLanguage(); });
    system->setObjectName(QStringLiteral("language_system"));
    system->setCheckable(true);
    // The items are in no action group: the single check mark comes only from these flags, set
    // again on each fill, with "system" checked while following the system language and no
    // language checked then.
    system->setChecked(following);
    menu->addSeparator();
    for (const AppLanguage language : AppLanguage::sortedCases()) {
        QAction* item =
            menu->addAction(menuText(language.displayName()), &viewModel,
                            [&viewModel, language] { viewModel.chooseLanguage(language); });
        // The object name is built from each language's raw value, one per item.
        item->setObjectName(QStringLiteral("language_") + qs(language.rawValue()));
        item->setCheckable(true);
        item->setChecked(!following && viewModel.language() == language);
    }
}

}  // namespace kelvane::app
