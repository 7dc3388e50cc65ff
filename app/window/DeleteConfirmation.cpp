/*
 * Shows a window-modal warning before the selected entries are deleted from the open archive. It
 * deletes only if Delete was clicked and the selection is still the one that was asked about. The
 * box opens asynchronously and is deleted on close. question_ tracks it through a QPointer, so a
 * second ask while it is open does nothing.
 */
#include "window/DeleteConfirmation.hpp"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/LeftToRightText.hpp"
#include "window/SheetParts.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

DeleteConfirmation::DeleteConfirmation(ArchiveViewModel& viewModel, QWidget* window)
    : QObject(window), viewModel_(viewModel), window_(window) {}

// %1 receives the localized item count and %2 the archive name wrapped in left-to-right isolation.
QString DeleteConfirmation::question(std::int64_t count, const QString& archiveName) {
    return text(S::t("Delete %1 from %2?", "%2 arşivinden %1 silinsin mi?"))
        .arg(text(S::countText("%d items", "%d öğe", "1 item", count)),
             // A Latin name keeps its place in a right-to-left sentence, before its "؟".
             LeftToRightText::isolated(archiveName));
}

void DeleteConfirmation::ask() {
    const auto& listing = viewModel_.listing();
    if (!listing || !listing->info().isModifiable || viewModel_.selectedEntryIDs().empty()) return;
    // One question at a time. The box deletes itself on close, which turns the QPointer null, so a
    // later ask opens a new box.
    if (question_) return;
    // What was asked about is what gets deleted: a selection that changed meanwhile (a
    // reload, another tab) deletes nothing.
    const EntrySelection asked = viewModel_.selectedEntryIDs();
    const QString archive = QFileInfo(viewModel_.archivePath()).fileName();

    auto* box = new QMessageBox(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(text(S::deleteSelected()));
    box->setText(question(static_cast<std::int64_t>(asked.size()), archive));
    box->setInformativeText(text(S::t("This cannot be undone.", "Bu işlem geri alınamaz.")));
    QPushButton* remove =
        box->addButton(text(S::t("&Delete", "&Sil")), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    QPalette red = remove->palette();
    // The appearance's red: brighter on a dark button.
    red.setColor(QPalette::ButtonText, WindowStyle::red(remove->palette()));
    remove->setPalette(red);
    QPushButton* cancel =
        box->addButton(SheetParts::literal(text(S::cancel())), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    // Cancel is both the default and the escape button, so Return or Escape never deletes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    question_ = box;
    // Runs for every way the box closes. Anything but the Delete button, including Escape, returns
    // without deleting, and so does a selection that no longer equals asked.
    connect(box, &QMessageBox::finished, this, [this, box, remove, asked] {
        if (box->clickedButton() != remove) return;
        if (!(viewModel_.selectedEntryIDs() == asked)) return;
        viewModel_.deleteSelectedEntriesFromArchive();
    });
    box->open();
}

}  // namespace kelvane::app
