/*
 * Holds a drag of archive rows until the stager reports the files ready, then starts a copy-only
 * platform drag over them. beginDrag starts a staging request and remembers its id. While that id
 * is pending, the event filter swallows mouse moves on the source widget and cancels on a
 * left-button release. onStaged accepts only the pending id, checks that the button is still held,
 * then runs the drag through a replaceable runner and reports its result.
 */
#include "window/DragOutController.hpp"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "SymbolIcon.hpp"
#include "localization/S.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DragOutStager.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

DragOutController::DragOutController(ArchiveViewModel& viewModel, DragOutStager& stager,
                                     QWidget* dragSource, QObject* parent)
    : QObject(parent), viewModel_(viewModel), stager_(stager), dragSource_(dragSource) {
    isLeftButtonHeld_ = [] {
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) != Qt::NoButton;
    };
    runDrag_ = [this](QMimeData* data) {
        // When the source widget has been destroyed the QPointer reads null, and the drag is
        // parented to the controller instead.
        auto* drag = new QDrag(dragSource_.isNull() ? static_cast<QObject*>(this)
                                                    : static_cast<QObject*>(dragSource_.data()));
        QStringList paths;
        for (const QUrl& url : data->urls()) paths.push_back(url.toLocalFile());
        drag->setMimeData(data);
        // A picture under the pointer: what is being dragged, so the user sees the drag
        // carry something.
        const QPixmap picture = dragPicture(
            paths, dragSource_.isNull() ? QGuiApplication::palette() : dragSource_->palette());
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(12, 12));
        // Copy only: the archive keeps its entries whatever the receiver proposes. The drag
        // object is not ours to delete: Qt does, or, on X11, keeps it until the receiver has
        // fetched the data, which can be after this returns.
        return drag->exec(Qt::CopyAction, Qt::CopyAction);
    };
    // A scroll area such as a table receives its mouse events on its viewport, so the filter goes
    // there as well as on the widget.
    if (dragSource != nullptr) {
        dragSource->installEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(dragSource)) {
            area->viewport()->installEventFilter(this);
        }
    }
    connect(&stager_, &DragOutStager::staged, this, &DragOutController::onStaged);
    // A failure clears the pending state only for the current request; failures of abandoned
    // requests are ignored.
    connect(&stager_, &DragOutStager::failed, this, [this](quint64 requestID, const QString&) {
        if (pendingRequest_ == requestID) pendingRequest_.reset();
    });
}

void DragOutController::setButtonProbe(std::function<bool()> isLeftButtonHeld) {
    isLeftButtonHeld_ = std::move(isLeftButtonHeld);
}

void DragOutController::setDragRunner(std::function<Qt::DropAction(QMimeData*)> runDrag) {
    runDrag_ = std::move(runDrag);
}

QPixmap DragOutController::dragPicture(const QStringList& paths, const QPalette& palette) {
    // No paths gives a null pixmap.
    if (paths.isEmpty()) return {};
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const QFont font = WindowStyle::font(11.5, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QFileInfo first(paths.front());
    QString label = metrics.elidedText(first.fileName(), Qt::ElideMiddle, 220);
    // With three paths the label is the first name, cut in the middle to 220 pixels, followed by "
    // +2".
    if (paths.size() > 1) label += QStringLiteral("  +%1").arg(paths.size() - 1);
    constexpr int kIcon = 18;
    constexpr int kPadding = 8;
    // Sized in logical pixels as padding, 18-pixel icon, 6-pixel gap, label and padding, so a
    // 100-pixel label gives 8+18+6+100+8 = 140 wide. The pixmap is allocated at size times ratio
    // and tagged with that ratio, so painting stays in logical coordinates.
    const QSize size(kPadding + kIcon + 6 + metrics.horizontalAdvance(label) + kPadding,
                     kPadding + std::max(kIcon, metrics.height()) + kPadding);
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(WindowStyle::faded(WindowStyle::primary(palette), 0.2), 1));
    painter.setBrush(WindowStyle::faded(palette.color(QPalette::Base), 0.92));
    // The half-pixel offset puts the 1-pixel border on pixel centres so it is drawn crisp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 7, 7);
    const bool folder = first.isDir();
    SymbolIcon::bundledIcon(folder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                            folder ? WindowStyle::accent(palette) : WindowStyle::blue(palette))
        .paint(&painter, QRect(kPadding, (size.height() - kIcon) / 2, kIcon, kIcon));
    painter.setFont(font);
    painter.setPen(WindowStyle::primary(palette));
    painter.drawText(QRect(kPadding + kIcon + 6, 0, size.width(), size.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, label);
    return picture;
}

QMimeData* DragOutController::makeDragData(const QStringList& stagedPaths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : stagedPaths) urls.push_back(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

void DragOutController::beginDrag(const std::vector<ArchiveEntry>& entries) {
    // A new drag replaces any request still being prepared. Only a staging decision leaves
    // something to wait for; any other decision leaves nothing pending.
    if (pendingRequest_) stager_.abandon(*pendingRequest_);
    pendingRequest_.reset();
    const DragOutStager::Request request = stager_.stage(entries);
    if (request.decision == DragOutStager::Decision::staging) pendingRequest_ = request.id;
}

void DragOutController::onStaged(quint64 requestID, const QStringList& paths) {
    // Stale or abandoned requests are ignored.
    if (pendingRequest_ != requestID) return;
    pendingRequest_.reset();
    if (!isLeftButtonHeld_()) {
        releasedEarly();
        return;
    }
    emit dragStarting(paths);
    // makeDragData allocates the QMimeData, and with the default runner setMimeData gives it to
    // the drag. The default runner blocks in exec until the drop ends, so dragFinished carries the
    // final action.
    emit dragFinished(runDrag_(makeDragData(paths)));
}

void DragOutController::releasedEarly() {
    viewModel_.showToast(QString::fromStdString(S::t(
                             "Released before the files were ready. Try Extract Selected.",
                             "Dosyalar hazır olmadan bırakıldı. Seçilenleri Çıkar'ı deneyin.")),
                         false);
}

bool DragOutController::eventFilter(QObject* watched, QEvent* event) {
    if (!pendingRequest_) return QObject::eventFilter(watched, event);
    // While files are prepared, moves are swallowed so the held button does not extend the table's
    // selection. A left release cancels the request and shows the notice, but the release itself
    // still passes on.
    if (event->type() == QEvent::MouseMove) return true;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        stager_.abandon(*pendingRequest_);
        pendingRequest_.reset();
        releasedEarly();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvane::app
