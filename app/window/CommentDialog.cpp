/*
 * A window-modal dialog that deletes itself when closed, filled with the archive comment as read
 * when it was built. Save closes it and hands the edited text to the state object; Cancel leaves
 * the comment untouched.
 */
#include "window/CommentDialog.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

CommentDialog::CommentDialog(ArchiveViewModel& viewModel, QWidget* parent)
    : QDialog(parent), editor_(new QPlainTextEdit(viewModel.archiveComment(), this)) {
    setObjectName(QStringLiteral("commentDialog"));
    setWindowTitle(qs(S::t("Archive Comment", "Arşiv Yorumu")));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(windowTitle(), this);
    heading->setFont(WindowStyle::font(13, QFont::DemiBold));
    column->addWidget(heading);
    editor_->setObjectName(QStringLiteral("commentText"));
    editor_->setMinimumSize(380, 160);
    column->addWidget(editor_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(qs(S::cancel()));
    // With the accept role, Save emits accepted, handled below.
    QPushButton* save = buttons->addButton(qs(S::t("Save", "Kaydet")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveComment"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &viewModel] {
        // The text is taken first; accept() closes the dialog, and only then is the comment saved
        // through the state object.
        const QString text = editor_->toPlainText();
        accept();
        viewModel.setArchiveComment(text);
    });
}

}  // namespace kelvane::app
