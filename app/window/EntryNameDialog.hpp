// The small window that asks for a name: renaming an entry (F2, the context menu, the
// inspector) and making a new folder. It says at once why a name cannot be used (taken, or no
// name at all) and keeps its confirm button off until the name can.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvane {
class ArchiveEntry;
}

namespace kelvane::app {

class ArchiveViewModel;

class EntryNameDialog final : public QDialog {
    Q_OBJECT

public:
    // `refusal` tells why a name cannot be used (empty when it can); `accepted` gets the name.
    EntryNameDialog(const QString& title, const QString& confirm, const QString& name,
                    std::function<QString(const QString&)> refusal,
                    std::function<void(const QString&)> accepted, QWidget* parent);

    // Asks for the entry's new name, in the folder it is in.
    static void promptRename(ArchiveViewModel& viewModel, const ArchiveEntry& entry, QWidget* parent);
    // Asks for the name of a new folder in the current folder.
    static void promptNewFolder(ArchiveViewModel& viewModel, QWidget* parent);

    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] QLabel* reason() const { return reason_; }
    [[nodiscard]] QPushButton* confirmButton() const { return confirm_; }

private:
    void validate();

    QLineEdit* name_;
    QLabel* reason_;
    QPushButton* confirm_;
    std::function<QString(const QString&)> refusal_;
};

}  // namespace kelvane::app
