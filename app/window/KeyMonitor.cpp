/*
 * An application-wide event filter that turns some unmodified key presses in the main window into
 * state-object actions. eventFilter lets through anything that is not a key press aimed at a
 * widget of the watched window, then hands the key and the focused widget to handleKey. handleKey
 * first lets text inputs, focused buttons, choosers and lists (for Return, Enter and Space) and
 * Ctrl, Alt or Meta combinations pass, and only then maps the key; a true result consumes the
 * event. The state object and the window are held by QPointer, so the filter passes everything
 * once either is destroyed.
 */
#include "window/KeyMonitor.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "state/ArchiveViewModel.hpp"
#include "state/DesktopServices.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

// Line edits and spin boxes count as text inputs, as do text views even when read-only; a null
// widget does not.
bool isTextInput(const QWidget* widget) {
    if (widget == nullptr) return false;
    if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) {
        return true;
    }
    // Read-only text views count too: their keys select and scroll text.
    return qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

}  // namespace

KeyMonitor::KeyMonitor(ArchiveViewModel& viewModel, QWidget* window, QObject* parent,
                       DesktopServices* desktop)
    : QObject(parent), viewModel_(&viewModel), window_(window), desktop_(desktop) {}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Presses aimed at widgets of any other window, dialogs included, pass on untouched, as do all
    // presses once the watched window is gone.
    if (target == nullptr || window_.isNull() || target->window() != window_) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // The choice depends on the focused widget, falling back to the widget the event was sent to
    // when nothing has focus.
    return handleKey(key->key(), key->modifiers(), focus != nullptr ? focus : target);
}

bool KeyMonitor::handleKey(int key, Qt::KeyboardModifiers modifiers, QWidget* focus) {
    if (viewModel_.isNull()) return false;
    // Every key, Escape included, goes to a focused text field.
    if (isTextInput(focus)) return false;
    // A button, chooser or list reached with Tab takes its own Return and Space; only the
    // entry table leaves them to the monitor.
    if (focus != nullptr && focus->objectName() != QLatin1String("entryTable") &&
        (qobject_cast<const QAbstractButton*>(focus) != nullptr ||
         qobject_cast<const QComboBox*>(focus) != nullptr ||
         qobject_cast<const QAbstractItemView*>(focus) != nullptr) &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        return false;
    }
    // Shift is not in the mask, so Shift+Return, Shift+Space and the like are still handled below.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    ArchiveViewModel& viewModel = *viewModel_;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // With no primary selection, Return passes on to the focused widget.
            const std::optional<ArchiveEntry> entry = viewModel.primarySelectedEntry();
            if (!entry) return false;
            if (entry->isDirectory()) {
                viewModel.navigateToFolder(qs(entry->id()));
            } else {
                viewModel.openEntryDirectly(*entry);
            }
            return true;
        }
        case Qt::Key_Backspace:
            // At the archive root (an empty folder path) Backspace passes on.
            if (viewModel.currentFolderPath().isEmpty()) return false;
            viewModel.navigateUpFolder();
            return true;
        case Qt::Key_Space: {
            const std::optional<ArchiveEntry> entry = viewModel.primarySelectedEntry();
            // Space only previews files; on a folder or with nothing selected it passes on.
            if (!entry || entry->isDirectory()) return false;
            viewModel.toggleQuickLookForSelection();
            return true;
        }
        case Qt::Key_Escape:
            // Escape closes quick look first and clears the search only when quick look is not
            // open; if neither applies, the key passes on.
            if (desktop_ != nullptr && desktop_->isQuickLookVisible()) {
                desktop_->closeQuickLook();
                return true;
            }
            if (!viewModel.searchQuery().isEmpty()) {
                viewModel.updateSearchQuery(QString());
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace kelvane::app
