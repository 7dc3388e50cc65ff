// The questions of the state object's notice board, over the workspace below the notice: each
// one a capsule with its text and its answers, standing until one is chosen, several at once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <set>

class QVBoxLayout;

namespace kelvane::app {

class ArchiveViewModel;

class QuestionStack final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopOffset = 100;

    QuestionStack(ArchiveViewModel& viewModel, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The stack stands outside any layout: when what it holds asks for another size (a
    // font polished in, a longer answer), it sizes and places itself again.
    bool event(QEvent* event) override;

private:
    void rebuild();
    void place();

    ArchiveViewModel& viewModel_;
    QVBoxLayout* column_;
    // The questions already shown, so that each is logged once.
    std::set<std::uint64_t> logged_;
};

}  // namespace kelvane::app
