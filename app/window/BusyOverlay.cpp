/*
 * Covers the parent widget with a dark translucent layer that takes input while the state object
 * reports a busy operation, and centres a shadowed panel on it with the title, speed, percentage,
 * bar, detail and a Cancel button. Every busy-related signal of the state object leads to refresh,
 * which shows or hides the cover when that disagrees with the state, re-reads every text and
 * places the panel again. An event filter on the parent keeps the cover the parent's size on each
 * resize. The keyboard owner is remembered when the cover appears and handed back when it goes.
 */
#include "window/BusyOverlay.hpp"

#include <QApplication>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/PillButton.hpp"
#include "window/SpinnerWidget.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

// The card in the middle of the cover: a rounded rectangle in the window colour with a faint
// outline, lifted off the cover by a drop shadow.
class Panel final : public QWidget {
public:
    explicit Panel(QWidget* parent) : QWidget(parent) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 89));
        shadow->setBlurRadius(44);
        shadow->setOffset(0, 10);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(WindowStyle::faded(WindowStyle::primary(palette()), 0.14), 1));
        painter.setBrush(palette().color(QPalette::Window));
        // Insetting by half a pixel keeps the 1-pixel antialiased outline inside the widget
        // instead of half of it being clipped at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

}  // namespace

BusyOverlay::BusyOverlay(ArchiveViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      panel_(new Panel(this)),
      spinner_(new SpinnerWidget(16, panel_)),
      title_(new QLabel(panel_)),
      speed_(new QLabel(panel_)),
      percent_(new QLabel(panel_)),
      bar_(new QProgressBar(panel_)),
      detail_(new QLabel(panel_)),
      cancel_(new PillButton(panel_)) {
    setObjectName(QStringLiteral("busyOverlay"));
    // The cover takes every click and key: nothing underneath can be used.
    setAttribute(Qt::WA_NoMousePropagation);
    // The cover can take focus itself, which refresh uses so keys go to it and not to the widgets
    // underneath.
    setFocusPolicy(Qt::StrongFocus);
    panel_->setFixedWidth(390);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(spinner_);
    title_->setObjectName(QStringLiteral("busyTitle"));
    title_->setFont(WindowStyle::font(13, QFont::DemiBold));
    top->addWidget(title_, 1);
    speed_->setObjectName(QStringLiteral("busySpeed"));
    speed_->setFont(WindowStyle::font(10.5, QFont::DemiBold));
    top->addWidget(speed_);
    percent_->setObjectName(QStringLiteral("busyPercent"));
    percent_->setFont(WindowStyle::font(12.5, QFont::Bold));
    top->addWidget(percent_);
    column->addLayout(top);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    // The bar counts in thousandths, so it moves in finer steps than the whole-number label:
    // 0.4567 puts it at 457 while the label reads "46%".
    bar_->setRange(0, 1000);
    column->addWidget(bar_);
    auto* bottom = new QHBoxLayout;
    detail_->setObjectName(QStringLiteral("busyDetail"));
    detail_->setFont(WindowStyle::monospace(10.5));
    detail_->setForegroundRole(QPalette::PlaceholderText);
    detail_->setMinimumWidth(100);
    // Ignored width keeps a long detail from widening the fixed-width panel; refresh elides the
    // text to whatever width the label gets.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(detail_, 1);
    cancel_->setObjectName(QStringLiteral("busyCancel"));
    PillButton::Metrics metrics;
    metrics.fontSize = 11;
    metrics.weight = QFont::Normal;
    metrics.height = 22;
    metrics.paddingX = 10;
    metrics.radius = 5;
    cancel_->setMetrics(metrics);
    // Cancel only asks the state object; the cover goes when isBusy turns false and refresh sees
    // it.
    connect(cancel_, &PillButton::clicked, &viewModel_, &ArchiveViewModel::cancelActiveOperation);
    bottom->addWidget(cancel_);
    column->addLayout(bottom);

    // Each of these five signals runs the whole refresh, which re-reads every value, not just the
    // one that changed.
    for (auto signal :
         {&ArchiveViewModel::isBusyChanged, &ArchiveViewModel::busyTitleChanged,
          &ArchiveViewModel::busyDetailChanged, &ArchiveViewModel::busySpeedTextChanged,
          &ArchiveViewModel::busyProgressChanged}) {
        connect(&viewModel_, signal, this, &BusyOverlay::refresh);
    }
    // The parent is dereferenced here, so it must not be null; resizes of it reach eventFilter.
    parent->installEventFilter(this);
    // Starting hidden lets refresh's visibility test notice when the state object is already busy;
    // retranslate then sets the Cancel text and runs the first refresh.
    hide();
    retranslate();
    followParent();
}

// Non-finite input gives an empty text; otherwise the fraction is clamped to 0..1 and rounded:
// 0.4567 gives "46%", 1.3 gives "100%", -0.2 gives "0%".
QString BusyOverlay::percentFor(double fraction) {
    if (!std::isfinite(fraction)) return {};
    return QString::number(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0)) + QLatin1Char('%');
}

QString BusyOverlay::percentText() const {
    // While the percentage is hidden (no fraction) an empty text is returned, not the last shown
    // value.
    return percent_->isVisible() ? percent_->text() : QString();
}

bool BusyOverlay::isIndeterminate() const {
    // A 0..0 range is what showProgress sets when there is no fraction; Qt then draws a moving
    // busy bar.
    return bar_->maximum() == 0;
}

void BusyOverlay::retranslate() {
    cancel_->setText(qs(S::cancel()));
    refresh();
}

void BusyOverlay::refresh() {
    const bool busy = viewModel_.isBusy();
    // True only when state and visibility disagree (busy but hidden, or idle but shown); otherwise
    // visibility stays as it is and only the texts are updated.
    if (busy == isHidden()) {
        if (busy) {
            // The keyboard comes back where it was once the cover goes; hiding alone would
            // hand it to the next widget in the chain (the toolbar's first button).
            focusBefore_ = QApplication::focusWidget();
            setVisible(true);
            // Raised above its siblings and sized to the parent before it takes the keyboard.
            raise();
            followParent();
            setFocus();
        } else {
            // The keyboard is handed back only if the cover or one of its children, such as
            // Cancel, still holds it, and only to a widget that is still visible.
            const bool heldTheKeyboard = hasFocus() || isAncestorOf(QApplication::focusWidget());
            if (heldTheKeyboard && focusBefore_ && focusBefore_->isVisible()) {
                focusBefore_->setFocus(Qt::OtherFocusReason);
            }
            setVisible(false);
            focusBefore_.clear();
        }
    }
    title_->setText(viewModel_.busyTitle());
    const QString speed = viewModel_.busySpeedText();
    speed_->setVisible(!speed.isEmpty());
    // The speed is HTML-escaped before it goes into the coloured rich-text span.
    speed_->setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(WindowStyle::green(palette()).name(), speed.toHtmlEscaped()));
    showProgress(viewModel_.busyProgress());
    const QString detail = viewModel_.busyDetail();
    detail_->setToolTip(detail);
    detail_->setText(
        detail_->fontMetrics().elidedText(detail, Qt::ElideMiddle, std::max(60, detail_->width())));
    // New texts change the panel's size, so it is fitted and centred again.
    panel_->adjustSize();
    followParent();
}

void BusyOverlay::showProgress(const std::optional<double>& progress) {
    percent_->setVisible(progress.has_value());
    if (progress) {
        percent_->setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                              .arg(WindowStyle::accent(palette()).name(), percentFor(*progress)));
        // The range is set again because an earlier indeterminate state left it at 0..0.
        bar_->setRange(0, 1000);
        // Same clamp as percentFor, in thousandths: 0.4567 becomes 457.
        bar_->setValue(static_cast<int>(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000)));
        // QProgressBar repaints itself only for steps it judges large enough against its
        // chunk width and forgets the rest, so under the translucent cover it fell far
        // behind the percentage; it is drawn again with every value the text shows.
        bar_->update();
    } else {
        // This also makes isIndeterminate return true and leaves the percentage hidden.
        bar_->setRange(0, 0);
    }
}

void BusyOverlay::followParent() {
    if (parentWidget() == nullptr) return;
    // The cover fills the parent and the panel is centred: a 800×600 parent with a 390×150 panel
    // puts the panel at (205, 225).
    setGeometry(parentWidget()->rect());
    panel_->adjustSize();
    panel_->move((width() - panel_->width()) / 2, (height() - panel_->height()) / 2);
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's resizes matter; the base result is returned so the event is not swallowed.
    if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 89));
}

}  // namespace kelvane::app
