/*
 * Builds the state object from its pieces, relays their change signals, and holds its own small
 * actions: the active tab's values, the language choice, the recent archives, cache cleanup, and
 * browsing steps that also move the preview. The constructor wires the pieces together and starts
 * a background sweep of abandoned cache roots. The destructor stops all work before the members
 * go. Recents live in the user defaults, newest first.
 */
#include "state/ArchiveViewModel.hpp"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "platform/UserDefaults.hpp"
#include "state/BackgroundTask.hpp"
#include "state/DesktopServices.hpp"

namespace kelvane::app {

// Members are built in declaration order. busy_, notices_, password_ and cache_ are declared
// before runner_ and previewer_, so the references handed to those two point at objects already
// built.
ArchiveViewModel::ArchiveViewModel(DesktopServices& desktop, QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      language_(AppLanguage::current()),
      isFollowingSystemLanguage_(AppLanguage::isFollowingSystem()),
      notices_(desktop),
      runner_(desktop, busy_, notices_, password_),
      browser_(desktop),
      previewer_(runner_, desktop, notices_, cache_) {
    forwardSignals();
    // The previewer reports each copy it has made ready through this handler, together with the
    // tab the copy belongs to.
    previewer_.setOpenedFileHandler(
        [this](const std::shared_ptr<ArchiveTabSession>& tab, const ArchiveEntry& entry,
               const QString& localFile) { entryOpened(tab, entry, localFile); });
    // Each change the watcher sees on an opened copy becomes a question through
    // askAboutChangedCopy.
    connect(&edited_, &EditedEntryWatcher::copyChanged, this,
            &ArchiveViewModel::askAboutChangedCopy);
    // Fills the recent list at start. The sweep below captures only the cache root's parent
    // folder, by value, so it does not reach into this object.
    loadRecents();
    // What crashed or killed runs left in the temporary folder goes, without holding up the
    // start.
    BackgroundTask::pool().start(
        [temporary = std::filesystem::path(cache_.root().toStdString()).parent_path()] {
            (void)CacheFolders::removeAbandonedRoots(temporary);
        });
}

// The runner and the browser are stopped first, then each tab's work is ended. Only then does
// waitForDone block until the pool's tasks, the start-up sweep among them, have returned. The root
// is removed after that wait.
ArchiveViewModel::~ArchiveViewModel() {
    // Every task delivers to this object; stop them and wait, so none is left holding it.
    runner_.stopAll();
    browser_.stop();
    for (const ArchiveTabSession& tab : tabs_) tab.work->end();
    BackgroundTask::pool().waitForDone();
    // A cancelled extraction may have made its folders again after the cleanup ran.
    if (cache_.isRootRemoved()) CacheFolders::removeFolder(cache_.root());
}

// The windows listen to the state object only; each piece's signals are passed on under the
// state object's names.
template <class Sender, class Signal, class Relay>
void ArchiveViewModel::forward(Sender* sender, Signal signal, Relay relay) {
    // This object is the receiver context, so a relay goes away with this object and runs on this
    // object's thread.
    connect(sender, signal, this, relay);
}

void ArchiveViewModel::forwardSignals() {
    forwardBrowsingSignals();
    forwardPreviewSignals();
    forwardStatusSignals();
    forwardSheetSignals();
}

void ArchiveViewModel::forwardBrowsingSignals() {
    using B = ArchiveBrowser;
    using M = ArchiveViewModel;
    forward(&browser_, &B::listingChanged, &M::listingChanged);
    forward(&browser_, &B::currentFolderPathChanged, &M::currentFolderPathChanged);
    forward(&browser_, &B::selectedEntryIDsChanged, &M::selectedEntryIDsChanged);
    forward(&browser_, &B::searchQueryChanged, &M::searchQueryChanged);
    forward(&browser_, &B::filterKindChanged, &M::filterKindChanged);
    forward(&browser_, &B::sortFieldChanged, &M::sortFieldChanged);
    forward(&browser_, &B::sortAscendingChanged, &M::sortAscendingChanged);
    forward(&browser_, &B::expandedFoldersChanged, &M::expandedFoldersChanged);
    forward(&browser_, &B::displayedEntriesChanged, &M::displayedEntriesChanged);
    forward(&browser_, &B::sidebarFoldersChanged, &M::sidebarFoldersChanged);
    forward(&browser_, &B::isFilteringAsyncChanged, &M::isFilteringAsyncChanged);
    forward(&browser_, &B::selectedTotalBytesChanged, &M::selectedTotalBytesChanged);
    forward(&browser_, &B::searchFocusPulseChanged, &M::searchFocusPulseChanged);
    forward(&browser_, &B::searchScopeChanged, &M::searchScopeChanged);
}

void ArchiveViewModel::forwardPreviewSignals() {
    using P = EntryPreviewer;
    using M = ArchiveViewModel;
    forward(&previewer_, &P::previewedEntryIDChanged, &M::previewedEntryIDChanged);
    forward(&previewer_, &P::previewImageChanged, &M::previewImageChanged);
    forward(&previewer_, &P::previewTextChanged, &M::previewTextChanged);
    forward(&previewer_, &P::previewLocalFileURLChanged, &M::previewLocalFileURLChanged);
    forward(&previewer_, &P::isLoadingPreviewChanged, &M::isLoadingPreviewChanged);
    forward(&previewer_, &P::previewRequiresManualLoadChanged,
            &M::previewRequiresManualLoadChanged);
    forward(&previewer_, &P::previewErrorTextChanged, &M::previewErrorTextChanged);
    forward(&previewer_, &P::activeChecksumsChanged, &M::activeChecksumsChanged);
    forward(&previewer_, &P::isComputingChecksumsChanged, &M::isComputingChecksumsChanged);
}

void ArchiveViewModel::forwardStatusSignals() {
    using M = ArchiveViewModel;
    forward(&busy_, &BusyState::isBusyChanged, &M::isBusyChanged);
    forward(&busy_, &BusyState::titleChanged, &M::busyTitleChanged);
    forward(&busy_, &BusyState::detailChanged, &M::busyDetailChanged);
    forward(&busy_, &BusyState::speedTextChanged, &M::busySpeedTextChanged);
    forward(&busy_, &BusyState::progressChanged, &M::busyProgressChanged);
    forward(&notices_, &NoticeBoard::noticesChanged, &M::noticesChanged);
    forward(&notices_, &NoticeBoard::messageChanged, &M::toastMessageChanged);
    forward(&notices_, &NoticeBoard::isErrorChanged, &M::toastIsErrorChanged);
    forward(&notices_, &NoticeBoard::questionsChanged, &M::questionsChanged);
    forward(&password_, &PasswordPrompt::isShownChanged, &M::showPasswordSheetChanged);
    forward(&password_, &PasswordPrompt::inputChanged, &M::passwordSheetInputChanged);
    forward(&password_, &PasswordPrompt::errorChanged, &M::passwordSheetErrorChanged);
    forward(&overwrite_, &OverwritePrompt::isShownChanged, &M::showOverwriteQuestionChanged);
    forward(&overwrite_, &OverwritePrompt::questionChanged, &M::overwriteQuestionChanged);
}

void ArchiveViewModel::forwardSheetSignals() {
    using S = SheetOptions;
    using M = ArchiveViewModel;
    forward(&sheets_, &S::showExtractSheetChanged, &M::showExtractSheetChanged);
    forward(&sheets_, &S::extractSelectedOnlyChanged, &M::extractSelectedOnlyChanged);
    forward(&sheets_, &S::extractDestinationChanged, &M::extractDestinationChanged);
    forward(&sheets_, &S::extractSmartSubfolderChanged, &M::extractSmartSubfolderChanged);
    forward(&sheets_, &S::extractOverwriteModeChanged, &M::extractOverwriteModeChanged);
    forward(&sheets_, &S::extractOpenInFinderChanged, &M::extractOpenInFinderChanged);
    forward(&sheets_, &S::extractPasswordInputChanged, &M::extractPasswordInputChanged);
    forward(&sheets_, &S::showCreateSheetChanged, &M::showCreateSheetChanged);
    forward(&sheets_, &S::showConvertSheetChanged, &M::showConvertSheetChanged);
    forward(&sheets_, &S::createSourceURLsChanged, &M::createSourceURLsChanged);
    forward(&sheets_, &S::createOptionsChanged, &M::createOptionsChanged);
}

// --- Values of the active tab ---------------------------------------------------------

std::optional<QUuid> ArchiveViewModel::activeTabID() const {
    if (!activeTab_) return std::nullopt;
    return activeTab_->id;
}

const std::optional<std::string>& ArchiveViewModel::sessionPassword() const {
    // The method returns a reference, so the answer for no tab needs storage that outlives the
    // call; the function-local static serves every caller.
    static const std::optional<std::string> none;
    return activeTab_ ? activeTab_->sessionPassword : none;
}

std::optional<QString> ArchiveViewModel::currentArchiveCacheDir() const {
    if (!activeTab_) return std::nullopt;
    return activeTab_->cacheDir;
}

QString ArchiveViewModel::archivePath() const {
    return activeTab_ ? activeTab_->url : QString();
}

void ArchiveViewModel::setShowSidebar(bool show) {
    // Equal values return early, so a write that changes nothing emits no signal.
    if (showSidebar_ == show) return;
    showSidebar_ = show;
    emit showSidebarChanged();
}

void ArchiveViewModel::setShowPreviewPanel(bool show) {
    if (showPreviewPanel_ == show) return;
    showPreviewPanel_ = show;
    emit showPreviewPanelChanged();
}

// --- Language -------------------------------------------------------------------------

void ArchiveViewModel::chooseLanguage(AppLanguage language) {
    // Only exceptions derived from std::exception are caught; the steps below run either way.
    try {
        AppLanguage::setCurrent(language);
    } catch (const std::exception&) {
        // The choice could not be stored; the interface still follows it for this run.
    }
    // The follow-system flag signals only when it actually flips. languageChanged fires on every
    // call, even when the language chosen is already in use.
    if (isFollowingSystemLanguage_) {
        isFollowingSystemLanguage_ = false;
        emit isFollowingSystemLanguageChanged();
    }
    language_ = language;
    emit languageChanged();
    browser_.rebuildSidebarFolders();
}

void ArchiveViewModel::followSystemLanguage() {
    // A failed store is ignored, as in chooseLanguage; the flag and the language still switch.
    try {
        AppLanguage::setFollowSystem();
    } catch (const std::exception&) {
    }
    if (!isFollowingSystemLanguage_) {
        isFollowingSystemLanguage_ = true;
        emit isFollowingSystemLanguageChanged();
    }
    // The language becomes the one the system resolves to, not a stored choice.
    language_ = AppLanguage::systemResolved();
    emit languageChanged();
    browser_.rebuildSidebarFolders();
}

// --- Recents and cache ----------------------------------------------------------------

void ArchiveViewModel::rememberRecent(const QString& path) {
    // Paths are made absolute and cleaned before comparing. Opened from the same folder,
    // "docs/../a.zip" and "a.zip" are stored as one entry.
    const std::string standardized =
        QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    UserDefaults& defaults = UserDefaults::standard();
    std::vector<std::string> stored =
        defaults.stringArray(recentKey).value_or(std::vector<std::string>{});
    // Every earlier copy is removed before the path goes in at the front, so each path appears
    // once. Reopening C in [A, B, C, D] gives [C, A, B, D].
    std::erase(stored, standardized);
    stored.insert(stored.begin(), standardized);
    // With ten stored and a new path opened, the list grows to eleven and the last, oldest entry
    // is cut.
    if (stored.size() > static_cast<std::size_t>(kMaxRecentArchives)) {
        stored.resize(static_cast<std::size_t>(kMaxRecentArchives));
    }
    try {
        defaults.setStringArray(recentKey, stored);
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old list; opening goes ahead.
    }
    // Reloads from the store, not from stored, so after a failed write the menu shows what the
    // store still holds.
    loadRecents();
}

void ArchiveViewModel::clearRecentArchives() {
    try {
        UserDefaults::standard().setStringArray(recentKey, {});
    } catch (const std::exception&) {
        // A store that cannot be written keeps its list; the menu shows what it holds.
    }
    loadRecents();
}

// Paths whose files no longer exist are left out of the list but stay in the store; they show
// again if the file returns.
void ArchiveViewModel::loadRecents() {
    const std::vector<std::string> stored =
        UserDefaults::standard().stringArray(recentKey).value_or(std::vector<std::string>{});
    QStringList existing;
    for (const std::string& path : stored) {
        const QString candidate = QString::fromStdString(path);
        if (QFileInfo::exists(candidate)) existing.push_back(candidate);
    }
    // An unchanged list emits nothing.
    if (recentArchiveURLs_ == existing) return;
    recentArchiveURLs_ = existing;
    emit recentArchiveURLsChanged();
}

// Tasks are stopped before the root is removed, so none keeps writing into the folders being
// deleted. Unlike the destructor, this does not wait for the pool.
void ArchiveViewModel::cleanupPreviewCache() {
    runner_.stopAll();
    browser_.stop();
    cache_.removeRoot();
}

// --- Browsing -------------------------------------------------------------------------

void ArchiveViewModel::previewSelection() {
    // forceLoad is false: a selection change prepares the preview as an automatic one.
    if (const std::optional<ArchiveEntry> entry = browser_.primarySelectedEntry()) {
        previewer_.preparePreview(*entry, false);
    } else {
        previewer_.reset();
    }
}

void ArchiveViewModel::navigateToFolder(const QString& path) {
    // The preview is reset before moving, so an entry from the folder being left is not shown
    // beside the new folder's entries.
    previewer_.reset();
    browser_.navigateToFolder(path);
}

void ArchiveViewModel::navigateUpFolder() {
    // At the top there is no folder above, and nothing happens. Otherwise the move goes through
    // navigateToFolder, so the preview is reset too.
    if (const std::optional<QString> above = browser_.folderAbove()) navigateToFolder(*above);
}

void ArchiveViewModel::setSelection(const EntrySelection& selection,
                                    std::optional<EntrySelection::RowRanges> rows) {
    // The preview follows only when the browser answers true; the three selection actions below
    // work the same way.
    if (browser_.setSelection(selection, std::move(rows))) previewSelection();
}

void ArchiveViewModel::setSelectionIDs(const std::vector<std::string>& ids) {
    if (browser_.setSelectionIDs(ids)) previewSelection();
}

void ArchiveViewModel::selectDisplayedRows(const EntrySelection::RowRanges& rowRanges,
                                           std::optional<std::size_t> anchorRow) {
    if (browser_.selectDisplayedRows(rowRanges, anchorRow)) previewSelection();
}

void ArchiveViewModel::selectAllVisible() {
    if (browser_.selectAllVisible()) previewSelection();
}

void ArchiveViewModel::toggleQuickLookForSelection() {
    // With nothing selected, quick look is left as it is.
    if (const std::optional<ArchiveEntry> entry = browser_.primarySelectedEntry()) {
        previewer_.toggleQuickLook(*entry);
    }
}

void ArchiveViewModel::copyToClipboard(const QString& text, const QString& notice) {
    desktop_.copyToClipboard(text);
    // An empty notice copies silently; any other text shows as a toast that is not an error.
    if (!notice.isEmpty()) showToast(notice, false);
}

}  // namespace kelvane::app
