// Editing the archive's comment: the text as the archive holds it, saved through the state
// object, which writes it and reads the archive again.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kelvane::app {

class ArchiveViewModel;

class CommentDialog final : public QDialog {
    Q_OBJECT

public:
    CommentDialog(ArchiveViewModel& viewModel, QWidget* parent);

    [[nodiscard]] QPlainTextEdit* editor() const { return editor_; }

private:
    QPlainTextEdit* editor_;
};

}  // namespace kelvane::app
