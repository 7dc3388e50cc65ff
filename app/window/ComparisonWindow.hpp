// What differs between two archives, or an archive and a folder: one row per path that only
// one side has or that differs in kind, size or content, with both sizes, and a summary line
// that also counts files whose content could not be compared. Shown while the state object
// holds a comparison; closing it lets the comparison go.
#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace kelvane::app {

class ArchiveViewModel;

class ComparisonWindow final : public QDialog {
    Q_OBJECT

public:
    ComparisonWindow(ArchiveViewModel& viewModel, QWidget* parent);

    [[nodiscard]] QTreeWidget* rows() const { return rows_; }
    [[nodiscard]] QLabel* summary() const { return summary_; }

private:
    void refresh();

    ArchiveViewModel& viewModel_;
    QLabel* title_;
    QLabel* summary_;
    QTreeWidget* rows_;
};

}  // namespace kelvane::app
