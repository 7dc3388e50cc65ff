/*
 * Supplies the interface texts that name this desktop's search shortcut and file manager. Each is
 * built on every call by S::t from an English and a Turkish wording, then passed through qs.
 */
#include "window/PlatformText.hpp"

#include "localization/S.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

QString PlatformText::searchPlaceholder() {
    return qs(S::t("Search inside archive (Ctrl+F)…", "Arşiv içinde ara (Ctrl+F)…"));
}

QString PlatformText::dragOutHint() {
    return qs(S::t("Drag files out to a folder or the desktop",
                   "Dosyaları bir klasöre veya masaüstüne sürükleyin"));
}

QString PlatformText::revealInFileManager() {
    return qs(S::t("Show in File Manager", "Dosya Yöneticisinde Göster"));
}

QString PlatformText::revealInFileManagerWhenDone() {
    return qs(S::t("Show in file manager when done", "Bitince dosya yöneticisinde göster"));
}

}  // namespace kelvane::app
