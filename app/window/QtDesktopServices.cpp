/*
 * Implements the desktop services for the state object with Qt. File dialogs open through open(),
 * delete themselves on close and answer once through a callback. Opening a local file first asks
 * xdg-mime, through a shell, for a default application for the file's MIME type or any of its
 * ancestors. It launches when one is found or the lookup cannot run, and otherwise tells the
 * problem reporter. Revealing a file asks the file manager over the session bus without blocking
 * and falls back to opening the containing folder. The quick-look window is created on first use
 * and kept, and the clock runs from construction.
 */
#include "window/QtDesktopServices.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "localization/S.hpp"
#include "window/FilesAndFoldersDialog.hpp"

namespace kelvane::app {

namespace {

// The file manager either answers quickly or not at all; then the folder is opened instead.
constexpr int kRevealTimeoutMs = 3000;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The dialog's answer, read from the dialog itself: Qt's own dialog announces its choice
// only through filesSelected, native ones only through urlsSelected; both hold it when
// they are accepted.
// The window a dialog belongs to: the sheet that asked for it when one is open (so the
// keyboard goes back to the sheet when the dialog closes), else the main window.
QWidget* dialogParent(QWidget* mainWindow) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow;
}

// Calls done once, when the dialog finishes: with its selected URLs on accept, with an empty list
// on cancel. The dialog is the connection's context, so the lambda lives exactly as long as the
// dialog.
void whenFinished(QFileDialog* dialog, std::function<void(QList<QUrl>)> done) {
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>());
    });
}

}  // namespace

// lookups_ exists from the start so every lookup process in openUrl has a parent, and clock_
// starts so nowSeconds counts from construction.
QtDesktopServices::QtDesktopServices() : lookups_(std::make_unique<QObject>()) {
    clock_.start();
}

// lookups_ goes first: deleting it deletes any running lookup process and drops its connections,
// whose lambdas capture this. quickLook_ is a QPointer, so if its parent already destroyed it,
// data() is null and the delete does nothing.
QtDesktopServices::~QtDesktopServices() {
    lookups_.reset();
    delete quickLook_.data();
}

void QtDesktopServices::chooseForOpening(const OpenPanelRequest& request,
                                         std::function<void(QList<QUrl>)> done) {
    QFileDialog* dialog = nullptr;
    // Files and folders together take the custom dialog; e.g. a request with both choices allowed
    // but no multiple selection lands here and is narrowed to ExistingFile mode.
    if (request.canChooseFiles && request.canChooseDirectories) {
        dialog = new FilesAndFoldersDialog(dialogParent(parentWindow_), request.directory,
                                           text(S::t("Add", "Ekle")));
        dialog->setWindowTitle(text(S::t("Choose Files and Folders", "Dosya ve Klasör Seçin")));
        if (!request.allowsMultipleSelection) dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog = new QFileDialog(dialogParent(parentWindow_), QString(), request.directory);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (request.canChooseDirectories) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            dialog->setWindowTitle(text(S::t("Choose Folder", "Klasör Seçin")));
        } else {
            dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                                : QFileDialog::ExistingFile);
            dialog->setWindowTitle(text(S::openArchive()));
        }
    }
    // open() returns at once without a nested event loop, so the answer arrives only through done,
    // and the dialog is deleted once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    whenFinished(dialog, std::move(done));
    dialog->open();
}

void QtDesktopServices::chooseSaveLocation(const SavePanelRequest& request,
                                           std::function<void(std::optional<QUrl>)> done) {
    auto* dialog = new QFileDialog(dialogParent(parentWindow_), QString(), request.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(text(S::t("Save Archive", "Arşivi Kaydet")));
    // An empty proposed name leaves the dialog's name field as it is.
    if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
    // Cancel gives an empty list, turned into nullopt; on accept only the first URL is passed on.
    whenFinished(dialog, [done = std::move(done)](const QList<QUrl>& chosen) {
        done(chosen.isEmpty() ? std::nullopt : std::optional<QUrl>(chosen.front()));
    });
    dialog->open();
}

void QtDesktopServices::openUrl(const QUrl& url) {
    // Non-local addresses go straight to the launcher with no association check.
    if (!url.isLocalFile()) {
        launch(url);
        return;
    }
    // The launcher says nothing when no application takes the file: ask the desktop's
    // associations first, for the file's type and the types it derives from.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    // Without xdg-mime on the path, or for a folder, there is no lookup; launch reports it if the
    // launcher itself fails.
    if (xdgMime.isEmpty() || QFileInfo(url.toLocalFile()).isDir()) {
        launch(url);
        return;
    }
    // The type itself comes first, then its ancestors, so the most specific association is asked
    // for first and a default for a more general ancestor still counts.
    QStringList types{type.name()};
    types += type.allAncestors();
    // Parented to lookups_, so destroying the services also deletes any lookup still running.
    auto* query = new QProcess(lookups_.get());
    // The shell receives xdg-mime as $0 and the types as $1 onwards; it prints the first non-empty
    // default and exits 0, or exits 1 when no type has one.
    QString script = QStringLiteral(
        "for t in \"$@\"; do d=$(\"$0\" query default \"$t\" "
        "2>/dev/null); [ -n \"$d\" ] && { echo \"$d\"; exit 0; }; "
        "done; exit 1");
    // Exit 0 means some application is the default, so the file is launched; exit 1 or a crash
    // reports the file name with the type's description.
    QObject::connect(query, &QProcess::finished, lookups_.get(),
                     [this, query, url, type](int exitCode, QProcess::ExitStatus status) {
                         query->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) {
                             launch(url);
                             return;
                         }
                         report(text(S::t("No application is set up to open ",
                                          "Şunu açacak bir uygulama yok: ")) +
                                QFileInfo(url.toLocalFile()).fileName() + QStringLiteral(" (") +
                                type.comment() + QLatin1Char(')'));
                     });
    // Only FailedToStart is handled here, because then finished never arrives: the process is
    // freed and the file launched anyway. For other errors finished follows and does the cleanup.
    QObject::connect(query, &QProcess::errorOccurred, lookups_.get(),
                     [this, query, url](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         query->deleteLater();
                         launch(url);
                     });
    query->start(QStringLiteral("/bin/sh"),
                 QStringList{QStringLiteral("-c"), script, xdgMime} + types);
}

void QtDesktopServices::launch(const QUrl& url) {
    // QDesktopServices::openUrl returns false when nothing opened the address; local files are
    // named by their file name, other addresses in full.
    if (!QDesktopServices::openUrl(url)) {
        report(text(S::t("Could not open ", "Açılamadı: ")) +
               (url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString()));
    }
}

void QtDesktopServices::report(const QString& problem) const {
    // With no reporter set, problems are dropped.
    if (reportProblem_) reportProblem_(problem);
}

void QtDesktopServices::revealFile(const QString& path) {
    // Not QDBusInterface: its constructor asks the bus synchronously and can stall the
    // window for seconds when no file manager is running.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, passed empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, the folder is opened instead.
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    // The call carries a timeout, so a missing or silent file manager ends as an error after
    // kRevealTimeoutMs, and that error opens the folder; the watcher deletes itself when it
    // finishes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) openFolder(folder);
                         finished->deleteLater();
                     });
}

void QtDesktopServices::openFolder(const QString& path) {
    launch(QUrl::fromLocalFile(path));
}

void QtDesktopServices::copyToClipboard(const QString& text) {
    QApplication::clipboard()->setText(text);
}

// False when the window was never created or has been destroyed, which leaves the QPointer null.
bool QtDesktopServices::isQuickLookVisible() const {
    return quickLook_ && quickLook_->isVisible();
}

void QtDesktopServices::showQuickLook(const QString& path) {
    // Created on first use over the parent window set at that moment, then reused for every later
    // file.
    if (!quickLook_) quickLook_ = new QuickLookWindow(parentWindow_);
    quickLook_->showFile(path);
}

void QtDesktopServices::closeQuickLook() {
    if (quickLook_) quickLook_->close();
}

// Nanoseconds since construction as seconds; e.g. 1500000000 ns elapsed gives 1.5.
double QtDesktopServices::nowSeconds() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

}  // namespace kelvane::app
