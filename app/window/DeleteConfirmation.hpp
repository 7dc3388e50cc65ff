// The question before entries are deleted from an archive on disk, which cannot be undone:
// how many entries, from which archive, with Delete as the destructive answer and Cancel
// as the default one. Every way to delete in the window (toolbar, menu and Ctrl+Delete,
// context menu, inspector) goes through it.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "state/EntrySelection.hpp"
class QWidget;

namespace kelvane::app {

class ArchiveViewModel;

class DeleteConfirmation final : public QObject {
    Q_OBJECT

public:
    DeleteConfirmation(ArchiveViewModel& viewModel, QWidget* window);

    // Asks about the selected entries, unless there is nothing the archive could lose.
    void ask();

    // "Delete 2 items from photos.zip?"
    [[nodiscard]] static QString question(std::int64_t count, const QString& archiveName);

    // The question on screen, if any.
    [[nodiscard]] QMessageBox* openQuestion() const { return question_; }

private:
    ArchiveViewModel& viewModel_;
    QWidget* window_;
    QPointer<QMessageBox> question_;
};

}  // namespace kelvane::app
