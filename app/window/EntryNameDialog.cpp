/*
 * A window-modal dialog with a heading, a name field, a red refusal line and Cancel plus a confirm
 * button. Every edit of the field runs validate, which asks the refusal callback for a reason,
 * shows it and enables confirm only when there is none. Confirming closes the dialog, then passes
 * the typed name to the accepted callback. The two static helpers build and open the dialog for
 * renaming an entry or creating a folder, and the dialog deletes itself on close.
 */
#include "window/EntryNameDialog.hpp"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

EntryNameDialog::EntryNameDialog(const QString& title, const QString& confirm, const QString& name,
                                 std::function<QString(const QString&)> refusal,
                                 std::function<void(const QString&)> accepted, QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(name, this)),
      reason_(new QLabel(this)),
      confirm_(nullptr),
      refusal_(std::move(refusal)) {
    setObjectName(QStringLiteral("entryNameDialog"));
    setWindowTitle(title);
    // Modal to its parent window only; open() returns at once, and WA_DeleteOnClose frees the
    // dialogs the helpers allocate.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(title, this);
    heading->setFont(WindowStyle::font(13, QFont::DemiBold));
    column->addWidget(heading);
    name_->setObjectName(QStringLiteral("entryName"));
    name_->setMinimumWidth(320);
    column->addWidget(name_);
    reason_->setObjectName(QStringLiteral("nameRefusal"));
    reason_->setWordWrap(true);
    QPalette red = reason_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    reason_->setPalette(red);
    column->addWidget(reason_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(qs(S::cancel()));
    // confirm_ must exist before validate first runs, since validate switches it on and off.
    confirm_ = buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    confirm_->setObjectName(QStringLiteral("confirmName"));
    confirm_->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Does nothing while the name is refused; the name is read before accept() closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, accepted = std::move(accepted)] {
        if (!confirm_->isEnabled()) return;
        const QString chosen = name_->text();
        accept();
        accepted(chosen);
    });
    connect(name_, &QLineEdit::textChanged, this, &EntryNameDialog::validate);
    // The name without its extension is selected, so typing replaces just that.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    name_->setSelection(0, static_cast<int>(dot > 0 ? dot : name.size()));
    // Run once so the opening state matches the proposed name, which may already be refused.
    validate();
}

void EntryNameDialog::validate() {
    // Without a refusal callback every name is accepted.
    const QString refused = refusal_ ? refusal_(name_->text()) : QString();
    // Logs only when the reason changes, so typing within one refusal logs it once.
    if (!refused.isEmpty() && refused != reason_->text()) {
        qCInfo(interfaceLog).noquote() << "name refused:" << refused;
    }
    reason_->setText(refused);
    reason_->setVisible(!refused.isEmpty());
    confirm_->setEnabled(refused.isEmpty());
}

void EntryNameDialog::promptRename(ArchiveViewModel& viewModel, const ArchiveEntry& entry,
                                   QWidget* parent) {
    const QString current =
        QString::fromUtf8(entry.name().data(), static_cast<qsizetype>(entry.name().size()));
    const QString folder = QString::fromUtf8(entry.parentPath().data(),
                                             static_cast<qsizetype>(entry.parentPath().size()));
    auto* dialog = new EntryNameDialog(
        qs(S::t("Rename", "Yeniden Adlandır")), qs(S::t("Rename", "Yeniden Adlandır")), current,
        [&viewModel, folder, current](const QString& name) {
            // The entry's current name is never refused, so confirming without a change is
            // allowed; other names are checked against the entry's own folder.
            return name == current ? QString() : viewModel.nameRefusal(folder, name);
        },
        [&viewModel, entry](const QString& name) { viewModel.renameEntry(entry, name); }, parent);
    dialog->open();
}

void EntryNameDialog::promptNewFolder(ArchiveViewModel& viewModel, QWidget* parent) {
    // The folder is fixed when the dialog opens, and names are checked against it rather than
    // against whatever folder is current later.
    const QString folder = viewModel.currentFolderPath();
    auto* dialog = new EntryNameDialog(
        qs(S::t("New Folder", "Yeni Klasör")), qs(S::t("Create", "Oluştur")),
        viewModel.proposedFolderName(),
        [&viewModel, folder](const QString& name) { return viewModel.nameRefusal(folder, name); },
        [&viewModel](const QString& name) { viewModel.createFolder(name); }, parent);
    dialog->open();
}

}  // namespace kelvane::app
