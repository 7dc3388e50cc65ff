// The row of tab chips shown while two or more archives are open: each chip switches to its
// archive, its cross closes it.
#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace kelvane::app {

class ArchiveViewModel;

class ArchiveTabStrip final : public QWidget {
    Q_OBJECT

public:
    // Margins of 5 around chips of 28.
    static constexpr int kHeight = 38;

    explicit ArchiveTabStrip(ArchiveViewModel& viewModel, QWidget* parent = nullptr);

    [[nodiscard]] int chipCount() const;

signals:
    // The active tab's chip after a change; the scroll area brings it into view.
    void activeChipPlaced(QWidget* chip);
    // The wheel turned over the strip: scroll it sideways by `delta` (eighths of a degree).
    void scrollRequested(int delta);

protected:
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuild();

    ArchiveViewModel& viewModel_;
    QHBoxLayout* row_;
    QPointer<QWidget> activeChip_;
};

}  // namespace kelvane::app
