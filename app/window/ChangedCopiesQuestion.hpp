// Before a tab closes, or the window, with copies changed in other applications and not yet
// written back: the user is asked whether to discard those changes. Nothing is discarded
// without that answer.
#pragma once

#include <QUuid>
#include <functional>
#include <optional>

class QWidget;

namespace kelvane::app {

class ArchiveViewModel;

namespace ChangedCopiesQuestion {

// Runs `proceed` at once when the tab (every tab when none) has no unanswered change;
// otherwise asks, and on Discard drops the changes and then runs `proceed`.
void askBefore(ArchiveViewModel& viewModel, const std::optional<QUuid>& tabID, QWidget* parent,
               const std::function<void()>& proceed);

// Closes the tab, asking first when it has unanswered changes.
void closeTab(ArchiveViewModel& viewModel, const QUuid& tabID, QWidget* parent);

}  // namespace ChangedCopiesQuestion
}  // namespace kelvane::app
