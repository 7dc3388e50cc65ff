#include "window/DeleteConfirmation.hpp"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/SheetParts.hpp"

namespace kelvane::app {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

const QColor kDestructiveRed(0xD7, 0x26, 0x1E);

}  // namespace

DeleteConfirmation::DeleteConfirmation(ArchiveViewModel& viewModel, QWidget* window)
    : QObject(window), viewModel_(viewModel), window_(window) {}

QString DeleteConfirmation::question(std::int64_t count, const QString& archiveName) {
    return text(S::t("Delete %1 from %2?", "%2 arşivinden %1 silinsin mi?"))
        .arg(text(S::countText("%d items", "%d öğe", "1 item", count)), archiveName);
}

void DeleteConfirmation::ask() {
    const auto& listing = viewModel_.listing();
    if (!listing || !listing->info().isModifiable || viewModel_.selectedEntryIDs().empty()) return;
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
    red.setColor(QPalette::ButtonText, kDestructiveRed);
    remove->setPalette(red);
    QPushButton* cancel =
        box->addButton(SheetParts::literal(text(S::cancel())), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    question_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, remove, asked] {
        if (box->clickedButton() != remove) return;
        if (!(viewModel_.selectedEntryIDs() == asked)) return;
        viewModel_.deleteSelectedEntriesFromArchive();
    });
    box->open();
}

}  // namespace kelvane::app
