/*
 * A tool window that shows one file by trying, in order, to read it as an image, to render the
 * first page of a PDF, and to show its start as text, and otherwise shows just its name. Each form
 * has its own page in a stacked layout. Images and PDF pages are fitted into the window's size
 * less a 24-pixel margin. present shows and activates the window, centring it over the main window
 * only the first time. Escape or Space closes it.
 */
#include "window/QuickLookWindow.hpp"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QStackedLayout>

#include "state/TextPreviewDecoder.hpp"
#include "window/WindowStyle.hpp"

namespace kelvane::app {

namespace {

// Large enough to read a page, small enough that the window opens at once.
constexpr qint64 kTextBytesShown = 512 * 1024;

}  // namespace

// The three views are created without parents; adding them to the stacked layout reparents them to
// this window.
QuickLookWindow::QuickLookWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      stack_(new QStackedLayout(this)),
      image_(new QLabel),
      text_(new QPlainTextEdit),
      message_(new QLabel) {
    setObjectName(QStringLiteral("quickLookWindow"));
    resize(720, 560);
    image_->setAlignment(Qt::AlignCenter);
    text_->setReadOnly(true);
    text_->setFont(WindowStyle::monospace(12));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    stack_->addWidget(image_);
    stack_->addWidget(text_);
    stack_->addWidget(message_);
}

void QuickLookWindow::showFile(const QString& path) {
    shownFile_ = path;
    setWindowTitle(QFileInfo(path).fileName());
    // E.g. the initial 720×560 leaves 696×536 for a picture or page.
    const QSize room = size() - QSize(24, 24);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A reader that can read the file but returns a null image falls through to the PDF and text
    // attempts.
    if (reader.canRead()) {
        const QImage picture = reader.read();
        if (!picture.isNull()) {
            image_->setPixmap(QPixmap::fromImage(
                picture.width() > room.width() || picture.height() > room.height()
                    ? picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : picture));
            stack_->setCurrentWidget(image_);
            present();
            return;
        }
    }
    // A PDF is tried only by suffix, in any case, so ".PDF" counts too.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfDocument document;
        if (document.load(path) == QPdfDocument::Error::None && document.pageCount() > 0) {
            const QSizeF points = document.pagePointSize(0);
            // The page's point size is scaled to fit the room, keeping its aspect; e.g. 595×842
            // into 696×536 gives about 379×536. expandedTo keeps at least 1×1 for a degenerate
            // page.
            const QSize pixels =
                points.scaled(QSizeF(room), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
            const QImage page = document.render(0, pixels);
            if (!page.isNull()) {
                image_->setPixmap(QPixmap::fromImage(page));
                stack_->setCurrentWidget(image_);
                present();
                return;
            }
        }
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Reads at most one byte past kTextBytesShown; a NUL anywhere in what was read counts as
        // binary and falls through to the name-only notice.
        const QByteArray bytes = file.read(kTextBytesShown + 1);
        if (!bytes.contains('\0')) {
            // Decoded as the inspector decodes it: UTF-8, else Latin-1, never garbled.
            text_->setPlainText(TextPreviewDecoder::decode(bytes, kTextBytesShown));
            stack_->setCurrentWidget(text_);
            present();
            return;
        }
    }
    // Also reached when the file cannot be opened at all.
    message_->setText(QFileInfo(path).fileName());
    stack_->setCurrentWidget(message_);
    present();
}

void QuickLookWindow::present() {
    // The first time over the middle of the main window, not at the screen's corner;
    // after that where the user left it.
    if (!isVisible() && !placed_) {
        if (QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
            const QRect frame = over->frameGeometry();
            move(frame.center() - QPoint(width() / 2, height() / 2));
            placed_ = true;
        }
    }
    // Raising and activating every time brings an already open window forward with the new file.
    show();
    raise();
    activateWindow();
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event) {
    // Any other key goes on to QWidget's handler.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kelvane::app
