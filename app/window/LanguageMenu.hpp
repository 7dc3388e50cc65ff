// The interface-language menu, shared by the toolbar's globe button and the View menu: the
// system language with its resolved name, then every language by its display name; the
// one in effect is checked.
#pragma once

class QMenu;

namespace kelvane::app {

class ArchiveViewModel;

struct LanguageMenu final {
    // Replaces the menu's items with the current choices.
    static void fill(QMenu* menu, ArchiveViewModel& viewModel);
};

}  // namespace kelvane::app
