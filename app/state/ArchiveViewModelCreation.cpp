// The actions that make new archives (create, convert), and the routing of dropped and
// chosen files.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "engine/ArchiveEditor.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DesktopServices.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

// Builds a std::filesystem::path from the string's toStdString bytes; every engine call below that
// takes a path goes through it.
std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Takes only the last path component through QFileInfo, so the success toasts name the made file
// and not its folder.
QString fileNameOf(const std::filesystem::path& path) {
    return QFileInfo(QString::fromStdString(path.string())).fileName();
}

// The password a new archive is opened with: the one it was made with, if any.
std::optional<std::string> passwordOf(const CreateArchiveOptions& options) {
    // An empty password counts as none, so the new archive opens without one; any other value is
    // handed on so an encrypted result opens without asking again.
    if (options.password.empty()) return std::nullopt;
    return options.password;
}

}  // namespace

// --- Create ---------------------------------------------------------------------------

void ArchiveViewModel::promptAddSourceItemsForCreation() {
    // QPointer lets the callback see whether this view model was destroyed while the dialog was
    // open.
    QPointer<ArchiveViewModel> self(this);
    // Files and folders, several at once, may be picked; the chosen URLs are handed to the create
    // sheet's source list.
    desktop_.chooseForOpening({.canChooseFiles = true,
                               .canChooseDirectories = true,
                               .allowsMultipleSelection = true,
                               .directory = {}},
                              [self](const QList<QUrl>& chosen) {
                                  if (!self.isNull()) self->sheets_.appendCreateSources(chosen);
                              });
}

// Without sources there is nothing to pack, so no save dialog opens.
void ArchiveViewModel::promptSaveAndCreateArchive() {
    if (createSourceURLs().isEmpty()) return;
    QPointer<ArchiveViewModel> self(this);
    // The dialog starts beside the first source; cleanPath drops a trailing slash first, so a
    // folder source /home/a/photos/ gives /home/a and not the folder itself.
    desktop_.chooseSaveLocation(
        {.directory = QFileInfo(QDir::cleanPath(createSourceURLs().front())).absolutePath(),
         .proposedName = proposedCreateArchiveName()},
        [self](const std::optional<QUrl>& chosen) {
            // A cancelled dialog gives nullopt and ends here.
            if (self.isNull() || !chosen) return;
            self->executeCreateArchive(chosen->toLocalFile());
        });
}

void ArchiveViewModel::executeCreateArchive(const QString& destination) {
    // Sources and options are copied into locals and captured by value in the work, so the
    // operation packs them as they were when it started.
    std::vector<std::filesystem::path> sources;
    for (const QString& source : createSourceURLs()) sources.push_back(toPath(source));
    const CreateArchiveOptions options = createOptions();
    // The sheet closes before the work runs; its sources are cleared only in the success callback.
    sheets_.setShowCreateSheet(false);
    Operation<std::filesystem::path> creation;
    // The size passed is 0 here, where conversion passes the archive's total uncompressed size.
    creation.busy = BusyDisplay{ViewModelText::t("Creating archive…", "Arşiv oluşturuluyor…"),
                                QFileInfo(destination).fileName(), 0, true};
    creation.subject = QFileInfo(destination).fileName();
    // The engine, sources, target and options are captured by copy, and the token and progress
    // come from the runner's context.
    creation.work = [engine = engine_, sources, target = toPath(destination),
                     options](const OperationContext& context) {
        return engine.createArchive(sources, target, options, context.token, context.progress);
    };
    // On success the source list is emptied, a toast names the created file, and the archive is
    // opened with the password it was made with.
    creation.succeeded = [this, options](std::filesystem::path& created) {
        sheets_.setCreateSourceURLs({});
        showToast(
            ViewModelText::t("Archive created: ", "Arşiv oluşturuldu: ") + fileNameOf(created),
            false);
        openArchive(QString::fromStdString(created.string()), passwordOf(options));
    };
    // A password problem here is a failure like any other; the sources stay for another try.
    creation.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(creation));
}

// --- Convert --------------------------------------------------------------------------

void ArchiveViewModel::presentConvertSheet() {
    // Without an open tab there is nothing to convert, so the sheet stays closed.
    if (activeTab_) sheets_.presentConvertSheet();
}

QString ArchiveViewModel::proposedConvertArchiveName() const {
    if (!activeTab_) return {};
    // The proposal is derived by the sheets from the active archive's URL; with no tab it is
    // empty.
    return sheets_.proposedConvertArchiveName(activeTab_->listing.info().url);
}

void ArchiveViewModel::promptSaveAndConvertArchive() {
    if (!activeTab_) return;
    QPointer<ArchiveViewModel> self(this);
    // The save dialog starts in the active archive's folder.
    desktop_.chooseSaveLocation(
        {.directory = activeTab_->archiveFolder(), .proposedName = proposedConvertArchiveName()},
        [self](const std::optional<QUrl>& chosen) {
            if (self.isNull() || !chosen) return;
            self->executeConvertArchive(chosen->toLocalFile());
        });
}

void ArchiveViewModel::executeConvertArchive(const QString& destination) {
    // The active tab may have gone while the dialog was open; without one nothing runs.
    if (!activeTab_) return;
    sheets_.setShowConvertSheet(false);
    // The rest of the setup reads this copy rather than activeTab_.
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    const CreateArchiveOptions options = createOptions();
    Operation<std::filesystem::path> conversion;
    // Unlike creation, the busy display is given the archive's total uncompressed size.
    conversion.busy = BusyDisplay{ViewModelText::t("Converting archive…", "Arşiv dönüştürülüyor…"),
                                  QFileInfo(destination).fileName(),
                                  tab->listing.info().totalUncompressedSize, true};
    conversion.tab = tab->work;
    conversion.subject = fileNameOf(tab->listing.info().url);
    // The source is read with the tab's session password, while options.password, if set, applies
    // to the new archive.
    conversion.work = [engine = engine_, listing = tab->listing, target = toPath(destination),
                       options,
                       sourcePassword = tab->sessionPassword](const OperationContext& context) {
        return engine.convertArchive(listing, target, options, sourcePassword, context.token,
                                     context.progress);
    };
    conversion.succeeded = [this, options](std::filesystem::path& converted) {
        showToast(ViewModelText::t("Converted: ", "Dönüştürüldü: ") + fileNameOf(converted), false);
        openArchive(QString::fromStdString(converted.string()), passwordOf(options));
    };
    // Records a convert to the same destination, for this tab, as the action to resume after a
    // password is entered.
    conversion.resumeAfterPassword = PendingPasswordAction::convertArchive(destination).forTab(tab);
    conversion.passwordWasGiven = tab->sessionPassword.has_value();
    conversion.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(conversion));
}

// --- Dropped and chosen files ---------------------------------------------------------

void ArchiveViewModel::promptOpenArchive() {
    QPointer<ArchiveViewModel> self(this);
    desktop_.chooseForOpening({.canChooseFiles = true,
                               .canChooseDirectories = false,
                               .allowsMultipleSelection = true,
                               .directory = {}},
                              [self](const QList<QUrl>& chosen) {
                                  // A cancelled or empty choice opens nothing.
                                  if (self.isNull() || chosen.isEmpty()) return;
                                  self->openChosenFiles(chosen);
                              });
}

void ArchiveViewModel::openChosenFiles(const QList<QUrl>& urls) {
    // Chosen to be opened: documents built on ZIP open as the archives they are, which a
    // drop of them (to add them to the shown archive) does not do.
    const bool allDocuments = std::all_of(urls.begin(), urls.end(), [](const QUrl& url) {
        return ArchiveEditor::isZipDocumentName(toPath(url.toLocalFile()));
    });
    // If even one chosen file is not a ZIP-based document name, the whole list takes the drop
    // route; an empty list passes all_of and opens nothing.
    if (!allDocuments) {
        handleDroppedURLs(urls);
        return;
    }
    for (const QUrl& url : urls) openArchive(url.toLocalFile());
}

void ArchiveViewModel::handleDroppedURLs(const QList<QUrl>& urls) {
    // An empty drop does nothing; otherwise the drop ends in one of three outcomes: open every
    // file, add to the shown archive, or fill the create sheet.
    if (urls.isEmpty()) return;
    bool allArchives = true;
    QStringList paths;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // A folder is written with a trailing slash; the file system is not asked.
        const bool namesFolder = url.path().endsWith(QLatin1Char('/'));
        // A folder, an empty path (toLocalFile gives one for a non-file URL) or an unsupported
        // file makes the whole drop count as not all archives.
        if (namesFolder || path.isEmpty() || !engine_.isSupportedArchive(toPath(path))) {
            allArchives = false;
        }
        // Every path is kept, even an empty one, since the non-archive branches take the full
        // list.
        paths.push_back(path);
    }
    // Example: dropping two supported archives, a.zip and b.7z, opens two archives; adding a
    // folder to that drop sends all three paths to the branches below instead.
    if (allArchives) {
        for (const QString& path : paths) openArchive(path);
        return;
    }
    // Only a modifiable shown archive takes the drop; otherwise the paths become the sources of a
    // new archive.
    if (activeTab_ && activeTab_->listing.info().isModifiable) {
        addFilesToCurrentArchive(paths);
        return;
    }
    // The drop's paths are handed to the create sheet as its sources, and the sheet is shown.
    sheets_.setCreateSourceURLs(paths);
    sheets_.setShowCreateSheet(true);
}

}  // namespace kelvane::app
