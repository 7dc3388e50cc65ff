/*
 * Shows one chip for each open archive tab held by the view model. Each chip has a button that
 * switches to the tab, the archive's format name, and a close button. The whole row is thrown away
 * and rebuilt whenever the tab list, the active tab or the palette changes. Closing, by the close
 * button or a middle click, always goes through ChangedCopiesQuestion::closeTab. After each
 * rebuild, and once the new chips are laid out, activeChipPlaced reports the active chip. Wheel
 * turns are passed on as scrollRequested.
 */
#include "window/ArchiveTabStrip.hpp"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/ChangedCopiesQuestion.hpp"
#include "window/LayoutClearing.hpp"
#include "window/PillButton.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

// One tab: a rounded chip holding the switch button and the close button.
class TabChip final : public QWidget {
public:
    TabChip(bool active, std::function<void()> close, QWidget* parent)
        : QWidget(parent), active_(active), close_(std::move(close)) {
        setObjectName(QStringLiteral("tabChip"));
    }

    [[nodiscard]] bool isActive() const { return active_; }

protected:
    // A middle click closes the tab, as in browsers and file managers. The buttons inside
    // leave the middle button to the chip.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton) {
            // Accepting the middle press makes the chip the mouse grabber, so the matching release
            // comes back here.
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tab closes only if the button is released over the chip, so dragging off first
        // cancels the close.
        if (event->button() == Qt::MiddleButton && rect().contains(event->position().toPoint())) {
            event->accept();
            close_();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = WindowStyle::accent(palette());
        if (active_) {
            painter.setPen(QPen(WindowStyle::faded(accent, 0.45), 1));
            painter.setBrush(WindowStyle::faded(accent, 0.16));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(WindowStyle::faded(WindowStyle::primary(palette()), 0.05));
        }
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    bool active_;
    std::function<void()> close_;
};

// The tab's title, told apart from other tabs of the same name by its folder.
QString shownTitle(const ArchiveTabSession& tab, const ArchiveTabList& tabs) {
    // The count includes the tab itself, so a result below 2 means the title is unique. Example:
    // two "a.zip" tabs in /x/docs and /y/mail read "a.zip — docs" and "a.zip — mail".
    int sameName = 0;
    for (const ArchiveTabSession& other : tabs) sameName += other.title == tab.title ? 1 : 0;
    if (sameName < 2) return tab.title;
    return tab.title + QStringLiteral(" — ") +
           QFileInfo(QFileInfo(tab.url).absolutePath()).fileName();
}

}  // namespace

ArchiveTabStrip::ArchiveTabStrip(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), row_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("tabStrip"));
    row_->setContentsMargins(12, 5, 12, 5);
    row_->setSpacing(4);
    connect(&viewModel_, &ArchiveViewModel::tabsChanged, this, &ArchiveTabStrip::rebuild);
    connect(&viewModel_, &ArchiveViewModel::activeTabIDChanged, this, &ArchiveTabStrip::rebuild);
    rebuild();
}

int ArchiveTabStrip::chipCount() const {
    int count = 0;
    for (int i = 0; i < row_->count(); ++i) {
        // The stretch added at the end of rebuild holds no widget, so it is not counted.
        if (row_->itemAt(i)->widget() != nullptr) ++count;
    }
    return count;
}

void ArchiveTabStrip::rebuild() {
    clearLayout(row_);
    // clearLayout has removed the old chips, so this pointer would otherwise refer to a chip that
    // is gone.
    activeChip_ = nullptr;
    const QPalette& pal = palette();
    for (const ArchiveTabSession& tab : viewModel_.tabs()) {
        // activeTabID may be empty, and then no chip is active.
        const bool active = viewModel_.activeTabID() && *viewModel_.activeTabID() == tab.id;
        // The id is copied for the lambdas, because they outlive this loop's reference into the
        // tab list.
        const QUuid id = tab.id;
        auto* chip = new TabChip(
            active, [this, id] { ChangedCopiesQuestion::closeTab(viewModel_, id, window()); },
            this);
        auto* inner = new QHBoxLayout(chip);
        inner->setContentsMargins(10, 5, 8, 5);
        inner->setSpacing(6);
        auto* open = new PillButton(chip);
        open->setObjectName(QStringLiteral("tabSwitch"));
        open->setText(shownTitle(tab, viewModel_.tabs()));
        open->setToolTip(tab.url);
        open->setSymbol(QStringLiteral("archivebox.fill"));
        // Colours are read from the palette once, while the chip is built, which is why
        // changeEvent rebuilds on a palette change.
        open->setSymbolColor(active ? WindowStyle::accent(pal) : WindowStyle::orange(pal));
        open->setLook(PillButton::Look::bare);
        PillButton::Metrics metrics;
        metrics.fontSize = 11;
        metrics.weight = active ? QFont::DemiBold : QFont::Normal;
        metrics.iconSize = 11;
        metrics.paddingX = 0;
        metrics.height = 18;
        metrics.border = false;
        metrics.keepSymbol = true;
        open->setMetrics(metrics);
        open->setMaximumWidth(220);
        // Tabs are reached with Ctrl+Tab, Ctrl+PgUp/PgDown and the list of all tabs, as in
        // browsers; the strip stays out of the Tab chain.
        open->setFocusPolicy(Qt::NoFocus);
        connect(open, &PillButton::clicked, this, [this, id] { viewModel_.switchToTab(id); });
        inner->addWidget(open);
        auto* format = new QLabel(qs(tab.listing.info().formatName), chip);
        format->setFont(WindowStyle::font(9, QFont::Bold));
        format->setForegroundRole(QPalette::PlaceholderText);
        inner->addWidget(format);
        auto* close = new PillButton(chip);
        close->setObjectName(QStringLiteral("tabClose"));
        close->setSymbol(QStringLiteral("xmark"));
        close->setLook(PillButton::Look::quiet);
        PillButton::Metrics closeMetrics;
        closeMetrics.height = 14;
        closeMetrics.fixedWidth = 14;
        closeMetrics.paddingX = 0;
        closeMetrics.iconSize = 9;
        closeMetrics.radius = 3;
        closeMetrics.border = false;
        close->setMetrics(closeMetrics);
        close->setFocusPolicy(Qt::NoFocus);
        close->setToolTip(qs(S::t("Close Tab", "Sekmeyi Kapat")));
        close->setAccessibleName(close->toolTip());
        connect(close, &PillButton::clicked, this,
                [this, id] { ChangedCopiesQuestion::closeTab(viewModel_, id, window()); });
        inner->addWidget(close);
        row_->addWidget(chip);
        if (active) activeChip_ = chip;
    }
    // The stretch keeps the chips packed at the leading edge instead of spread across the width.
    row_->addStretch(1);
    // Once laid out: the active tab scrolls into view, however many tabs there are.
    QTimer::singleShot(0, this, [this] {
        if (activeChip_) emit activeChipPlaced(activeChip_);
    });
}

void ArchiveTabStrip::wheelEvent(QWheelEvent* event) {
    // The strip only scrolls sideways: the wheel moves it, whichever way it turns.
    const QPoint delta = event->angleDelta();
    // The horizontal delta wins when there is one. Otherwise the vertical turn is used.
    emit scrollRequested(delta.x() != 0 ? delta.x() : delta.y());
    event->accept();
}

void ArchiveTabStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) rebuild();
    QWidget::changeEvent(event);
}

}  // namespace kelvane::app
