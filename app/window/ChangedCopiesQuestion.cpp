/*
 * Gates closing behind a question about copies edited elsewhere and not written back. askBefore
 * runs the action at once when the state object reports none; otherwise it lists each changed
 * entry with its archive in a window-modal warning and runs the action only after Discard, once
 * the changes are dropped.
 */
#include "window/ChangedCopiesQuestion.hpp"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app::ChangedCopiesQuestion {

void askBefore(ArchiveViewModel& viewModel, const std::optional<QUuid>& tabID, QWidget* parent,
               const std::function<void()>& proceed) {
    // No tab ID asks about the changes of every tab.
    const auto changed = viewModel.unansweredChanges(tabID);
    if (changed.empty()) {
        proceed();
        return;
    }
    QStringList names;
    for (const auto& copy : changed) {
        // Each line reads "file (archive)", using only the last path component of each.
        names.push_back(QFileInfo(copy.entryID).fileName() + QStringLiteral(" (") +
                        QFileInfo(copy.archiveURL).fileName() + QLatin1Char(')'));
    }
    auto* box = new QMessageBox(QMessageBox::Warning,
                                qs(S::t("Changed files not written back",
                                        "Geri yazılmamış değişiklikler")),
                                qs(S::t("These files were changed and not written back to their "
                                        "archives. Discard the changes?",
                                        "Bu dosyalar değişti ve arşivlerine geri yazılmadı. "
                                        "Değişiklikler atılsın mı?")),
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("changedCopiesQuestion"));
    box->setInformativeText(names.join(QLatin1Char('\n')));
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed; askBefore has already returned by then, so the lambda
    // keeps its own copies of tabID and proceed, while viewModel is held by reference.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* discard =
        box->addButton(qs(S::t("Discard Changes", "Değişiklikleri At")), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardChanges"));
    QPushButton* cancel = box->addButton(qs(S::cancel()), QMessageBox::RejectRole);
    // Cancel is the default, so Return does not discard.
    box->setDefaultButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [&viewModel, tabID, discard, proceed](QAbstractButton* clicked) {
                         // Cancel or Escape drops the pending action without running it.
                         if (clicked != discard) return;
                         viewModel.discardChanges(tabID);
                         proceed();
                     });
    // Opens without waiting; the answer arrives through buttonClicked.
    box->open();
}

void closeTab(ArchiveViewModel& viewModel, const QUuid& tabID, QWidget* parent) {
    askBefore(viewModel, tabID, parent, [&viewModel, tabID] { viewModel.closeTab(tabID); });
}

}  // namespace kelvane::app::ChangedCopiesQuestion
