#include "window/KelvaneApplication.hpp"

#include <QApplication>
#include <QUrl>

#include "state/ArchiveViewModel.hpp"
#include "window/AppearanceController.hpp"
#include "window/CommandLineFiles.hpp"
#include "window/InstanceChannel.hpp"
#include "window/InterfaceLog.hpp"
#include "window/KeyMonitor.hpp"
#include "window/MainWindow.hpp"
#include "window/QtDesktopServices.hpp"
#include "window/TerminationRequests.hpp"

namespace kelvane::app {

KelvaneApplication::KelvaneApplication()
    : desktop_(std::make_unique<QtDesktopServices>()),
      viewModel_(std::make_unique<ArchiveViewModel>(*desktop_)),
      appearance_(new AppearanceController(this)) {
    appearance_->start();
    window_ = std::make_unique<MainWindow>(*viewModel_, appearance_);
    desktop_->setParentWindow(window_.get());
    desktop_->setProblemReporter(
        [model = viewModel_.get()](const QString& problem) { model->showToast(problem, true); });
    if (focusLog().isInfoEnabled()) {
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            if (now == nullptr) return;
            qCInfo(focusLog).noquote()
                << "focus:" << now->metaObject()->className()
                << (now->objectName().isEmpty() ? QStringLiteral("-") : now->objectName())
                << now->accessibleName();
        });
    }
    // Before quitting: stop running work and remove the session's cache folder.
    connect(qApp, &QCoreApplication::aboutToQuit, viewModel_.get(),
            &ArchiveViewModel::cleanupPreviewCache);
    // A logout, `kill` or Ctrl+C quits the same way, so no decrypted preview stays behind.
    auto* termination = new TerminationRequests(this);
    connect(termination, &TerminationRequests::requested, qApp, &QCoreApplication::quit);
}

KelvaneApplication::~KelvaneApplication() {
    if (keyMonitor_ != nullptr) qApp->removeEventFilter(keyMonitor_);
    window_.reset();
}

void KelvaneApplication::launch(const QStringList& arguments, InstanceChannel* channel) {
    window_->restoreSavedGeometry();
    window_->show();
    window_->raise();
    window_->activateWindow();
    keyMonitor_ = new KeyMonitor(*viewModel_, window_.get(), this, desktop_.get());
    qApp->installEventFilter(keyMonitor_);
    if (channel != nullptr) {
        connect(channel, &InstanceChannel::filesReceived, this, &KelvaneApplication::openFiles);
    }
    const QList<QUrl> files = CommandLineFiles::from(arguments);
    if (files.isEmpty()) return;
    // The file manager's "Compress…" action: the create sheet with these sources, whatever
    // they are (archives included), keeping the last options as a drop does.
    if (arguments.contains(QStringLiteral("--compress"))) {
        viewModel_->setCreateSourceURLs(CommandLineFiles::paths(files));
        viewModel_->setShowCreateSheet(true);
        return;
    }
    viewModel_->handleDroppedURLs(files);
}

void KelvaneApplication::openFiles(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    if (!urls.isEmpty()) viewModel_->handleDroppedURLs(urls);
    bringForward(*window_);
}

void KelvaneApplication::bringForward(QWidget& window) {
    // Out of the task bar if it was minimized, otherwise as it is: maximized or full screen
    // stays so.
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kelvane::app
