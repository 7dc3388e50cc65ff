#include "window/FilesAndFoldersDialog.hpp"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kelvane::app {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, const QString& directory,
                                             const QString& acceptLabel)
    : QFileDialog(parent, QString(), directory), acceptLabel_(acceptLabel) {
    // The native dialogs cannot return folders and files in one choice.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, acceptLabel_);
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(name, &QLineEdit::textChanged, this, &FilesAndFoldersDialog::keepAcceptLabel);
    }
    for (auto* view : findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() == nullptr) continue;
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &FilesAndFoldersDialog::keepAcceptLabel);
    }
    connect(this, &QFileDialog::currentChanged, this, &FilesAndFoldersDialog::keepAcceptLabel);
    // Qt keeps the selection of the folder that was left (the folder gone into, chosen by
    // typing its name): it would come along with what is chosen inside.
    connect(this, &QFileDialog::directoryEntered, this, &FilesAndFoldersDialog::forgetSelection);
}

void FilesAndFoldersDialog::keepAcceptLabel() {
    // After Qt's own update of the button, which runs on the same signals.
    QTimer::singleShot(0, this, [this] {
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (buttons == nullptr) return;
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Open)) {
            if (accept->text() != acceptLabel_) accept->setText(acceptLabel_);
        }
    });
}

void FilesAndFoldersDialog::forgetSelection() {
    for (auto* view : findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() != nullptr) view->selectionModel()->clearSelection();
    }
}

void FilesAndFoldersDialog::accept() {
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // "photos/" typed and confirmed: the user wants to go there, not to add it.
    if (name != nullptr && name->text().endsWith(QLatin1Char('/'))) {
        QFileDialog::accept();
        forgetSelection();
        return;
    }
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    for (const QString& path : chosen) {
        // Qt's dialog says what is wrong with a name that does not exist.
        if (!QFileInfo::exists(path)) {
            QFileDialog::accept();
            return;
        }
    }
    QDialog::accept();
}

}  // namespace kelvane::app
