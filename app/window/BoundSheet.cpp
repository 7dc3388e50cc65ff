#include "window/BoundSheet.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/SheetSymbolIcon.hpp"

namespace kelvane::app {

BoundSheet::BoundSheet(ArchiveViewModel& viewModel, QWidget* parentWindow, int width)
    : QDialog(parentWindow), viewModel_(viewModel) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    // Queued: the texts of the subclass follow the language first, then the sheet re-reads
    // the state (texts built from it) and fits the new wording.
    connect(
        &viewModel_, &ArchiveViewModel::languageChanged, this,
        [this] {
            if (!isVisible()) return;
            refresh();
            fitHeight();
        },
        Qt::QueuedConnection);
}

void BoundSheet::follow(bool show) {
    if (show && !isVisible()) {
        refresh();
        fitHeight();
        open();
        if (QWidget* first = initialFocus()) first->setFocus(Qt::TabFocusReason);
        qCInfo(interfaceLog).noquote() << "sheet shown:" << windowTitle();
    } else if (!show && isVisible()) {
        done(QDialog::Rejected);
        qCInfo(interfaceLog).noquote() << "sheet closed:" << windowTitle();
    }
}

void BoundSheet::fitHeight() {
    if (layout() == nullptr) return;
    layout()->activate();
    // Wrapping texts (the password hint) need the height for the fixed width.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                 : layout()->totalSizeHint().height());
}

void BoundSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // Symbols and rows drawn in the old appearance's colours are drawn again.
        for (QLabel* icon : findChildren<QLabel*>()) {
            const QString symbol = icon->property("sheetSymbol").toString();
            if (symbol.isEmpty()) continue;
            const int size = icon->property("sheetSymbolSize").toInt();
            icon->setPixmap(SheetSymbolIcon::icon(symbol).pixmap(size, size));
        }
        if (isVisible()) refresh();
    }
    QDialog::changeEvent(event);
}

void BoundSheet::reject() {
    cancelSheet();
}

void BoundSheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            confirm();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kelvane::app
