// The actions on the shown archive (extract, test, add, delete), and running an action again
// once the password sheet has its password. Each action is a description of one operation;
// the operation runner does the rest.
#include <QFileInfo>
#include <filesystem>

#include "engine/ArchiveEngineError.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DesktopServices.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

// Converts a QString path to a filesystem path by way of QString::toStdString, which yields UTF-8.
std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Gives only the last component of a path, such as the archive's file name for busy displays,
// toasts and notices, or the folder name in the "Extracted to" toast.
QString fileNameOf(const std::filesystem::path& path) {
    return QFileInfo(QString::fromStdString(path.string())).fileName();
}

// Passes the count as a signed 64-bit number, with English and Turkish forms plus a separate
// singular form, so 1 shows "1 item" and 3 shows "3 items".
QString itemsDetail(std::size_t count) {
    return ViewModelText::from(
        S::countText("%d items", "%d öğe", "1 item", static_cast<std::int64_t>(count)));
}

// An absent password becomes an empty QString, so the sheet's password field starts empty rather
// than holding a placeholder.
QString passwordText(const std::optional<std::string>& password) {
    return password ? QString::fromStdString(*password) : QString();
}

}  // namespace

// --- Extract --------------------------------------------------------------------------

ExtractRequest ArchiveViewModel::extractRequest(bool selectedOnly, ExtractChoices choices,
                                                const QString& typedPassword) const {
    // Starts with the tab's session password and no decisions. Without decisions, extract() looks
    // for conflicts first unless an overwrite mode is already chosen. Entries stay empty for a
    // whole-archive extraction.
    ExtractRequest request{selectedOnly, {}, std::move(choices), sessionPassword(), std::nullopt};
    if (selectedOnly) request.entries = selectedEntries();
    // An empty typed password keeps the session password, so clearing the field never removes a
    // known password.
    if (!typedPassword.isEmpty()) request.password = typedPassword.toStdString();
    return request;
}

void ArchiveViewModel::presentExtractSheet(bool selectedOnly) {
    if (!activeTab_) return;
    // Asking for selected items with nothing selected opens the sheet for the whole archive. The
    // sheet starts at the archive's own folder with the session password filled in.
    sheets_.presentExtractSheet(selectedOnly && !selectedEntryIDs().empty(),
                                activeTab_->archiveFolder(), passwordText(sessionPassword()));
}

void ArchiveViewModel::chooseExtractDestinationFolder() {
    // The chooser answers later, so the guard lets the callback see whether the view model was
    // destroyed meanwhile.
    QPointer<ArchiveViewModel> self(this);
    desktop_.chooseForOpening({.canChooseFiles = false,
                               .canChooseDirectories = true,
                               .allowsMultipleSelection = false,
                               .directory = extractDestination()},
                              [self](const QList<QUrl>& chosen) {
                                  // Cancelling the chooser gives an empty list and changes
                                  // nothing. Only the first URL is used, since only one folder can
                                  // be picked.
                                  if (self.isNull() || chosen.isEmpty()) return;
                                  self->setExtractDestination(chosen.front().toLocalFile());
                              });
}

void ArchiveViewModel::quickExtractHere(bool selectedOnly) {
    if (!activeTab_) return;
    const bool selection = selectedOnly && !selectedEntryIDs().empty();
    // Choices of its own: a whole archive into its own subfolder, selected items straight
    // into the folder. The sheet's choices stay as the user left them; only its overwrite
    // and show-when-done choices are followed.
    ExtractChoices choices = sheets_.extractChoices();
    // Example: with 3 items selected, selection is true, so they go straight into the archive's
    // folder. With none selected, the whole archive goes into a subfolder there.
    choices.destination = activeTab_->archiveFolder();
    choices.smartSubfolder = !selection;
    // No typed password is given here, so only the session password goes along.
    extract(activeTab_, extractRequest(selection, choices, {}));
}

void ArchiveViewModel::executeExtract() {
    if (!activeTab_) return;
    // The sheet is hidden before the run starts, whether or not a conflict question follows.
    sheets_.setShowExtractSheet(false);
    extract(activeTab_, extractRequest(sheets_.extractSelectedOnly(), sheets_.extractChoices(),
                                       sheets_.extractPasswordInput()));
}

namespace {

// An unset overwrite mode becomes skipExisting. That is the case while conflicts are still being
// looked for, before the user has decided.
ExtractArchiveOptions extractOptionsOf(const ExtractRequest& request) {
    return ExtractArchiveOptions(
        toPath(request.choices.destination), request.choices.smartSubfolder,
        request.choices.overwriteMode.mode().value_or(ExtractOverwriteMode::skipExisting),
        request.password);
}

// The byte total shown is the selection's total for a selected-only extraction, and the archive's
// full uncompressed size otherwise. Measurable is false only for the conflict search.
BusyDisplay extractionDisplay(const ExtractRequest& request, const ArchiveTabSession& tab,
                              bool measurable) {
    const ArchiveInfo& info = tab.listing.info();
    return BusyDisplay{
        request.selectedOnly
            ? ViewModelText::t("Extracting selected items…", "Seçili öğeler çıkarılıyor…")
            : ViewModelText::t("Extracting archive…", "Arşiv çıkarılıyor…"),
        fileNameOf(info.url),
        request.selectedOnly ? tab.browsing.selectedTotalBytes : info.totalUncompressedSize,
        measurable};
}

}  // namespace

void ArchiveViewModel::extract(const std::shared_ptr<ArchiveTabSession>& tab,
                               ExtractRequest request) {
    // This is the first of two passes. With no decisions and no chosen overwrite mode, the request
    // goes to askAboutFilesInTheWay. That method calls back here with decisions set, so the second
    // pass runs the extraction.
    if (!request.decisions && !request.choices.overwriteMode.mode()) {
        askAboutFilesInTheWay(tab, std::move(request));
        return;
    }
    const ExtractArchiveOptions options = extractOptionsOf(request);
    Operation<std::filesystem::path> extraction;
    extraction.busy = extractionDisplay(request, *tab, true);
    extraction.subject = fileNameOf(tab->listing.info().url);
    // Ties the operation to the tab's work, so the runner can relate it to that tab.
    extraction.tab = tab->work;
    // The work captures copies of what it needs and never captures this. With decisions present it
    // uses the deciding variant, which follows the user's per-file answers.
    extraction.work = [engine = engine_, listing = tab->listing, entries = request.entries, options,
                       decisions = request.decisions](const OperationContext& context) {
        if (decisions) {
            return engine.extractDeciding(listing, entries, options, *decisions, context.token,
                                          context.progress);
        }
        return engine.extract(listing, entries, options, context.token, context.progress);
    };
    // A weak pointer lets a tab close during the run without being kept alive. The password is
    // kept for the session only when the tab still exists and the password is non-empty.
    extraction.succeeded = [this, owner = std::weak_ptr(tab),
                            request](std::filesystem::path& folder) {
        const std::shared_ptr<ArchiveTabSession> extracted = owner.lock();
        if (extracted && request.password && !request.password->empty()) {
            extracted->sessionPassword = request.password;
        }
        // The toast names only the destination folder's last component. The folder is opened only
        // when the user asked to reveal it.
        showToast(ViewModelText::t("Extracted to ", "Çıkarıldı: ") + fileNameOf(folder), false);
        if (request.choices.revealWhenDone)
            desktop_.openFolder(QString::fromStdString(folder.string()));
    };
    // Keeps the whole request and the tab. If the engine needs a password, resume() can run this
    // same extraction again with the typed one.
    extraction.resumeAfterPassword = PendingPasswordAction::extract(request).forTab(tab);
    // True whenever the request carried a password, whether from the session or typed into the
    // sheet.
    extraction.passwordWasGiven = request.password.has_value();
    extraction.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(extraction));
}

void ArchiveViewModel::askAboutFilesInTheWay(const std::shared_ptr<ArchiveTabSession>& tab,
                                             ExtractRequest request) {
    // The tools cannot ask while they run: what is in the way is found first (off the
    // interface thread: a million entries take a while), the user decides, and the
    // extraction then runs with the decisions.
    Operation<std::vector<ExtractionConflict>> looking;
    // Not measurable: the conflict search reports no progress, as only the cancellation token is
    // passed to it.
    looking.busy = extractionDisplay(request, *tab, false);
    looking.subject = fileNameOf(tab->listing.info().url);
    looking.tab = tab->work;
    // The options are built from the request as it stands, so an unset overwrite mode is searched
    // as skipExisting.
    looking.work = [engine = engine_, listing = tab->listing, entries = request.entries,
                    options = extractOptionsOf(request)](const OperationContext& context) {
        return engine.findExtractionConflicts(listing, entries, options, context.token);
    };
    looking.succeeded = [this, owner = std::weak_ptr(tab),
                         request](std::vector<ExtractionConflict>& conflicts) {
        const std::shared_ptr<ArchiveTabSession> asking = owner.lock();
        // If the tab closed during the search, no question is shown.
        if (!asking) return;
        // The question shows the archive's name and the conflicts found. Its answer comes back
        // through the callback, possibly much later.
        overwrite_.ask(fileNameOf(asking->listing.info().url), std::move(conflicts),
                       [this, owner, request](ExtractionDecisions decisions) {
                           const std::shared_ptr<ArchiveTabSession> decided = owner.lock();
                           // A tab closed or read again meanwhile extracts nothing.
                           if (!decided || decided->work->hasEnded()) return;
                           // Works on a copy so the captured request stays unchanged. Setting
                           // decisions makes the next extract() call run instead of asking again.
                           ExtractRequest run = request;
                           run.decisions = std::move(decisions);
                           extract(decided, std::move(run));
                       });
    };
    looking.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    looking.onlyPrepares = true;
    runner_.run(std::move(looking));
}

// --- Test -----------------------------------------------------------------------------

void ArchiveViewModel::runArchiveIntegrityTest() {
    if (!activeTab_) return;
    // Holds a strong reference for the setup. The info reference points into this tab's listing.
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    const ArchiveInfo& info = tab->listing.info();
    Operation<ArchiveTestResult> test;
    test.busy = BusyDisplay{
        ViewModelText::t("Testing archive integrity…", "Arşiv bütünlüğü test ediliyor…"),
        fileNameOf(info.url), info.totalUncompressedSize, true};
    test.tab = tab->work;
    test.subject = fileNameOf(info.url);
    // The session password is captured at start, so a password stored later does not affect a test
    // already running.
    test.work = [engine = engine_, listing = tab->listing,
                 password = tab->sessionPassword](const OperationContext& context) {
        return engine.testArchive(listing, password, context.token, context.progress);
    };
    // The name is captured as a string, not the info reference, so the notice does not reach back
    // into the listing.
    test.succeeded = [this, name = fileNameOf(info.url)](ArchiveTestResult& result) {
        // A damaged archive's report stays until dismissed, whole, naming the archive.
        showNotice({ViewModelText::from(result.summary), !result.passed, name, {}});
    };
    // After a password is typed, resume() calls this method again. It then picks up the newly
    // stored session password.
    test.resumeAfterPassword = PendingPasswordAction::testArchive().forTab(tab);
    test.passwordWasGiven = tab->sessionPassword.has_value();
    runner_.run(std::move(test));
}

// --- Add and delete -------------------------------------------------------------------

void ArchiveViewModel::promptAddFilesToOpenArchive() {
    // The user is told why nothing happens, with the engine's unsupported-modification text shown
    // as an error toast.
    if (!activeTab_ || !activeTab_->listing.info().isModifiable) {
        showToast(
            ViewModelText::from(ArchiveEngineError::unsupportedModification().errorDescription()),
            true);
        return;
    }
    QPointer<ArchiveViewModel> self(this);
    // Files and folders can be picked together, several at once.
    desktop_.chooseForOpening({.canChooseFiles = true,
                               .canChooseDirectories = true,
                               .allowsMultipleSelection = true,
                               .directory = {}},
                              [self](const QList<QUrl>& chosen) {
                                  if (self.isNull() || chosen.isEmpty()) return;
                                  QStringList paths;
                                  // Each chosen URL becomes a local path before being added.
                                  for (const QUrl& url : chosen) paths.push_back(url.toLocalFile());
                                  self->addFilesToCurrentArchive(paths);
                              });
}

void ArchiveViewModel::addFilesToCurrentArchive(const QStringList& paths) {
    // Unlike the prompt, this returns silently when adding is not possible or there is nothing to
    // add.
    if (!activeTab_ || !activeTab_->listing.info().isModifiable || paths.isEmpty()) return;
    addFiles(paths);
}

void ArchiveViewModel::addFiles(const QStringList& paths) {
    // Requires a tab in front. Both callers guarantee that: addFilesToCurrentArchive checks it,
    // and resume() runs only when the action's tab is activeTab_.
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    std::vector<std::filesystem::path> items;
    for (const QString& path : paths) items.push_back(toPath(path));
    const std::optional<std::string> password = tab->sessionPassword;
    Operation<bool> adding;
    adding.busy =
        BusyDisplay{ViewModelText::t("Adding files to archive…", "Arşive dosya ekleniyor…"),
                    itemsDetail(items.size()), 0, true};
    adding.tab = tab->work;
    adding.subject = fileNameOf(tab->listing.info().url);
    // The engine is given the archive's URL and the paths, not the listing, since it rewrites the
    // file on disk.
    adding.work = [engine = engine_, items, archive = tab->listing.info().url,
                   password](const OperationContext& context) {
        engine.addFiles(items, archive, password, context.token, context.progress);
        // Returns true only so the operation has a value to hand to its success handler.
        return true;
    };
    // Uses the tab's URL and the password captured at start to read the changed archive back into
    // the tab.
    adding.succeeded = [this, url = tab->url, password](bool) {
        showToast(ViewModelText::t("Added files to archive", "Dosyalar arşive eklendi"), false);
        // Read again even when the tab has no password: the archive changed on disk.
        readArchive(url, password, true);
    };
    // Keeps the original path strings so a retry after a password adds the same items.
    adding.resumeAfterPassword = PendingPasswordAction::addFiles(paths).forTab(tab);
    adding.passwordWasGiven = password.has_value();
    adding.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(adding));
}

void ArchiveViewModel::deleteSelectedEntriesFromArchive() {
    // Silent when nothing can be deleted. An empty selection also does nothing.
    if (!activeTab_ || !activeTab_->listing.info().isModifiable) return;
    std::vector<ArchiveEntry> entries = selectedEntries();
    if (entries.empty()) return;
    deleteEntries(std::move(entries));
}

void ArchiveViewModel::deleteEntries(std::vector<ArchiveEntry> entries) {
    // Requires activeTab_ to be non-null, which both callers check first.
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    const std::optional<std::string> password = tab->sessionPassword;
    Operation<bool> deleting;
    deleting.busy = BusyDisplay{
        ViewModelText::t("Deleting entries from archive…", "Seçili öğeler arşivden siliniyor…"),
        itemsDetail(entries.size()), 0, true};
    deleting.tab = tab->work;
    deleting.subject = fileNameOf(tab->listing.info().url);
    // The work lambda copies entries, and itemsDetail has already read its size. Both must stay
    // before the move below, which empties entries.
    deleting.work = [engine = engine_, entries, listing = tab->listing,
                     password](const OperationContext& context) {
        engine.deleteEntries(entries, listing, password, context.token, context.progress);
        return true;
    };
    deleting.succeeded = [this, url = tab->url, password](bool) {
        showToast(ViewModelText::t("Deleted entries from archive", "Öğeler arşivden silindi"),
                  false);
        // Reading again refreshes the listing, so the deleted entries disappear from the tab.
        readArchive(url, password, true);
    };
    deleting.resumeAfterPassword =
        PendingPasswordAction::deleteEntries(std::move(entries)).forTab(tab);
    deleting.passwordWasGiven = password.has_value();
    deleting.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(deleting));
}

void ArchiveViewModel::revealArchiveInFinder() {
    if (!activeTab_) return;
    // Reveals the archive file itself in the platform file browser, not its contents.
    desktop_.revealFile(activeTab_->url);
}

// --- Password sheet -------------------------------------------------------------------

void ArchiveViewModel::requestPassword(PendingPasswordAction action,
                                       const std::optional<QString>& error) {
    // Opening an archive has no tab yet. Any other action whose tab has gone, or was never set, is
    // attached to the tab in front.
    if (action.kind != PendingPasswordAction::Kind::openArchive && action.tab.expired()) {
        action = std::move(action).forTab(activeTab_);
    }
    // The error, when given, is shown with the request, for example after a wrong password.
    password_.request(std::move(action), error);
}

void ArchiveViewModel::submitPasswordSheet() {
    const std::optional<PasswordSubmission> submission = password_.submit();
    // Returns early when the sheet gives nothing to submit.
    if (!submission) return;
    const std::string typed = submission->typed.toStdString();
    // With no action waiting, the password is simply stored for the tab in front.
    if (!submission->action) {
        if (activeTab_) activeTab_->sessionPassword = typed;
        return;
    }
    resume(*submission->action, typed);
}

void ArchiveViewModel::resume(const PendingPasswordAction& action, const std::string& typed) {
    using Kind = PendingPasswordAction::Kind;
    // An archive still to be opened gets the password when its tab is made.
    if (action.kind == Kind::openArchive) {
        // Opening passes the typed password straight to openArchive, since no tab holds it yet.
        openArchive(action.url, typed);
        return;
    }
    // The password is the archive's it was asked for, never whichever tab is in front now;
    // the action runs again only while that tab is the one shown.
    const std::shared_ptr<ArchiveTabSession> tab = action.tab.lock();
    // A tab that closed, or whose work has ended because it was read again, gets neither the
    // password nor the action.
    if (!tab || tab->work->hasEnded()) return;
    // The password is stored even when the tab is not in front, so it is already there when the
    // user returns to it.
    tab->sessionPassword = typed;
    if (tab != activeTab_) return;
    switch (action.kind) {
        // Unreachable, since opening returned above. It is listed so the switch names every kind.
        case Kind::openArchive:
            break;
        case Kind::extract:
            // Restores the sheet's state to match the retried request. With no stored extraction,
            // only the sheet fields are updated.
            setExtractSelectedOnly(action.selectedOnly);
            setExtractPasswordInput(QString::fromStdString(typed));
            if (action.extraction) {
                ExtractRequest request = *action.extraction;
                // The typed password replaces whatever the stored request had, so the retry cannot
                // reuse the password that failed.
                request.password = typed;
                extract(tab, std::move(request));
            }
            break;
        case Kind::previewEntry:
            if (action.entry) previewer_.preparePreview(*action.entry, true);
            break;
        case Kind::openEntryDirectly:
            if (action.entry) previewer_.openEntryDirectly(*action.entry);
            break;
        case Kind::computeChecksums:
            if (action.entry) previewer_.computeChecksums(*action.entry);
            break;
        case Kind::convertArchive:
            // Conversion goes by the stored URL rather than the tab's listing.
            executeConvertArchive(action.url);
            break;
        case Kind::testArchive:
            // Because tab equals activeTab_ here, the test reads the session password just stored.
            runArchiveIntegrityTest();
            break;
        case Kind::addFiles:
            // The preconditions of addFiles and deleteEntries hold here, since tab is activeTab_.
            // Both read the new session password.
            addFiles(action.files);
            break;
        case Kind::deleteEntries:
            deleteEntries(action.entries);
            break;
    }
}

}  // namespace kelvane::app
