// Qt's own file dialog in a mode neither it nor the desktops' native dialogs offer: one
// choice of files and folders together. Double-clicking a folder (or typing its name with a
// trailing "/") still goes into it; the Add button takes whatever is selected, folders
// included.
#pragma once

#include <QFileDialog>

namespace kelvane::app {

class FilesAndFoldersDialog final : public QFileDialog {
    Q_OBJECT

public:
    FilesAndFoldersDialog(QWidget* parent, const QString& directory, const QString& acceptLabel);

    void accept() override;

private:
    // Qt renames the button to "Open" whenever a folder is selected; keep it saying Add.
    void keepAcceptLabel();
    // Qt keeps the selection of the folder that was left (the folder gone into, chosen by
    // typing its name): it would come along with what is chosen inside.
    void forgetSelection();

    QString acceptLabel_;
};

}  // namespace kelvane::app
