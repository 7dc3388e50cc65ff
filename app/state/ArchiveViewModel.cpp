#include "state/ArchiveViewModel.hpp"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "platform/UserDefaults.hpp"
#include "state/BackgroundTask.hpp"
#include "state/DesktopServices.hpp"

namespace kelvane::app {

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
    loadRecents();
    // What crashed or killed runs left in the temporary folder goes, without holding up the
    // start.
    BackgroundTask::pool().start([temporary = std::filesystem::temp_directory_path()] {
        (void)CacheFolders::removeAbandonedRoots(temporary);
    });
}

ArchiveViewModel::~ArchiveViewModel() {
    // Every task delivers to this object; stop them and wait, so none is left holding it.
    runner_.stopAll();
    browser_.stop();
    for (const ArchiveTabSession& tab : tabs_) tab.work->end();
    BackgroundTask::pool().waitForDone();
    // A cancelled extraction may have made its folders again after the cleanup ran.
    if (cache_.isRootRemoved()) CacheFolders::removeFolder(cache_.root());
}

void ArchiveViewModel::forwardSignals() {
    const auto forward = [this](auto* sender, auto signal, auto relay) {
        connect(sender, signal, this, relay);
    };
    forward(&browser_, &ArchiveBrowser::listingChanged, &ArchiveViewModel::listingChanged);
    forward(&browser_, &ArchiveBrowser::currentFolderPathChanged,
            &ArchiveViewModel::currentFolderPathChanged);
    forward(&browser_, &ArchiveBrowser::selectedEntryIDsChanged,
            &ArchiveViewModel::selectedEntryIDsChanged);
    forward(&browser_, &ArchiveBrowser::searchQueryChanged, &ArchiveViewModel::searchQueryChanged);
    forward(&browser_, &ArchiveBrowser::filterKindChanged, &ArchiveViewModel::filterKindChanged);
    forward(&browser_, &ArchiveBrowser::sortFieldChanged, &ArchiveViewModel::sortFieldChanged);
    forward(&browser_, &ArchiveBrowser::sortAscendingChanged,
            &ArchiveViewModel::sortAscendingChanged);
    forward(&browser_, &ArchiveBrowser::expandedFoldersChanged,
            &ArchiveViewModel::expandedFoldersChanged);
    forward(&browser_, &ArchiveBrowser::displayedEntriesChanged,
            &ArchiveViewModel::displayedEntriesChanged);
    forward(&browser_, &ArchiveBrowser::sidebarFoldersChanged,
            &ArchiveViewModel::sidebarFoldersChanged);
    forward(&browser_, &ArchiveBrowser::isFilteringAsyncChanged,
            &ArchiveViewModel::isFilteringAsyncChanged);
    forward(&browser_, &ArchiveBrowser::selectedTotalBytesChanged,
            &ArchiveViewModel::selectedTotalBytesChanged);
    forward(&browser_, &ArchiveBrowser::searchFocusPulseChanged,
            &ArchiveViewModel::searchFocusPulseChanged);

    forward(&previewer_, &EntryPreviewer::previewedEntryIDChanged,
            &ArchiveViewModel::previewedEntryIDChanged);
    forward(&previewer_, &EntryPreviewer::previewImageChanged,
            &ArchiveViewModel::previewImageChanged);
    forward(&previewer_, &EntryPreviewer::previewTextChanged,
            &ArchiveViewModel::previewTextChanged);
    forward(&previewer_, &EntryPreviewer::previewLocalFileURLChanged,
            &ArchiveViewModel::previewLocalFileURLChanged);
    forward(&previewer_, &EntryPreviewer::isLoadingPreviewChanged,
            &ArchiveViewModel::isLoadingPreviewChanged);
    forward(&previewer_, &EntryPreviewer::previewRequiresManualLoadChanged,
            &ArchiveViewModel::previewRequiresManualLoadChanged);
    forward(&previewer_, &EntryPreviewer::previewErrorTextChanged,
            &ArchiveViewModel::previewErrorTextChanged);
    forward(&previewer_, &EntryPreviewer::activeChecksumsChanged,
            &ArchiveViewModel::activeChecksumsChanged);
    forward(&previewer_, &EntryPreviewer::isComputingChecksumsChanged,
            &ArchiveViewModel::isComputingChecksumsChanged);

    forward(&password_, &PasswordPrompt::isShownChanged,
            &ArchiveViewModel::showPasswordSheetChanged);
    forward(&password_, &PasswordPrompt::inputChanged,
            &ArchiveViewModel::passwordSheetInputChanged);
    forward(&password_, &PasswordPrompt::errorChanged,
            &ArchiveViewModel::passwordSheetErrorChanged);

    forward(&busy_, &BusyState::isBusyChanged, &ArchiveViewModel::isBusyChanged);
    forward(&busy_, &BusyState::titleChanged, &ArchiveViewModel::busyTitleChanged);
    forward(&busy_, &BusyState::detailChanged, &ArchiveViewModel::busyDetailChanged);
    forward(&busy_, &BusyState::speedTextChanged, &ArchiveViewModel::busySpeedTextChanged);
    forward(&busy_, &BusyState::progressChanged, &ArchiveViewModel::busyProgressChanged);

    forward(&sheets_, &SheetOptions::showExtractSheetChanged,
            &ArchiveViewModel::showExtractSheetChanged);
    forward(&sheets_, &SheetOptions::extractSelectedOnlyChanged,
            &ArchiveViewModel::extractSelectedOnlyChanged);
    forward(&sheets_, &SheetOptions::extractDestinationChanged,
            &ArchiveViewModel::extractDestinationChanged);
    forward(&sheets_, &SheetOptions::extractSmartSubfolderChanged,
            &ArchiveViewModel::extractSmartSubfolderChanged);
    forward(&sheets_, &SheetOptions::extractOverwriteModeChanged,
            &ArchiveViewModel::extractOverwriteModeChanged);
    forward(&sheets_, &SheetOptions::extractOpenInFinderChanged,
            &ArchiveViewModel::extractOpenInFinderChanged);
    forward(&sheets_, &SheetOptions::extractPasswordInputChanged,
            &ArchiveViewModel::extractPasswordInputChanged);
    forward(&sheets_, &SheetOptions::showCreateSheetChanged,
            &ArchiveViewModel::showCreateSheetChanged);
    forward(&sheets_, &SheetOptions::showConvertSheetChanged,
            &ArchiveViewModel::showConvertSheetChanged);
    forward(&sheets_, &SheetOptions::createSourceURLsChanged,
            &ArchiveViewModel::createSourceURLsChanged);
    forward(&sheets_, &SheetOptions::createOptionsChanged, &ArchiveViewModel::createOptionsChanged);

    forward(&notices_, &NoticeBoard::messageChanged, &ArchiveViewModel::toastMessageChanged);
    forward(&notices_, &NoticeBoard::isErrorChanged, &ArchiveViewModel::toastIsErrorChanged);
}

// --- Values of the active tab ---------------------------------------------------------

std::optional<QUuid> ArchiveViewModel::activeTabID() const {
    if (!activeTab_) return std::nullopt;
    return activeTab_->id;
}

const std::optional<std::string>& ArchiveViewModel::sessionPassword() const {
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
    try {
        AppLanguage::setCurrent(language);
    } catch (const std::exception&) {
        // The choice could not be stored; the interface still follows it for this run.
    }
    if (isFollowingSystemLanguage_) {
        isFollowingSystemLanguage_ = false;
        emit isFollowingSystemLanguageChanged();
    }
    language_ = language;
    emit languageChanged();
    browser_.rebuildSidebarFolders();
}

void ArchiveViewModel::followSystemLanguage() {
    try {
        AppLanguage::setFollowSystem();
    } catch (const std::exception&) {
    }
    if (!isFollowingSystemLanguage_) {
        isFollowingSystemLanguage_ = true;
        emit isFollowingSystemLanguageChanged();
    }
    language_ = AppLanguage::systemResolved();
    emit languageChanged();
    browser_.rebuildSidebarFolders();
}

// --- Recents and cache ----------------------------------------------------------------

void ArchiveViewModel::rememberRecent(const QString& path) {
    const std::string standardized =
        QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    UserDefaults& defaults = UserDefaults::standard();
    std::vector<std::string> stored =
        defaults.stringArray(recentKey).value_or(std::vector<std::string>{});
    std::erase(stored, standardized);
    stored.insert(stored.begin(), standardized);
    if (stored.size() > static_cast<std::size_t>(kMaxRecentArchives)) {
        stored.resize(static_cast<std::size_t>(kMaxRecentArchives));
    }
    try {
        defaults.setStringArray(recentKey, stored);
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old list; opening goes ahead.
    }
    loadRecents();
}

void ArchiveViewModel::loadRecents() {
    const std::vector<std::string> stored =
        UserDefaults::standard().stringArray(recentKey).value_or(std::vector<std::string>{});
    QStringList existing;
    for (const std::string& path : stored) {
        const QString candidate = QString::fromStdString(path);
        if (QFileInfo::exists(candidate)) existing.push_back(candidate);
    }
    if (recentArchiveURLs_ == existing) return;
    recentArchiveURLs_ = existing;
    emit recentArchiveURLsChanged();
}

void ArchiveViewModel::cleanupPreviewCache() {
    runner_.stopAll();
    browser_.stop();
    cache_.removeRoot();
}

// --- Browsing -------------------------------------------------------------------------

void ArchiveViewModel::previewSelection() {
    if (const std::optional<ArchiveEntry> entry = browser_.primarySelectedEntry()) {
        previewer_.preparePreview(*entry, false);
    } else {
        previewer_.reset();
    }
}

void ArchiveViewModel::navigateToFolder(const QString& path) {
    previewer_.reset();
    browser_.navigateToFolder(path);
}

void ArchiveViewModel::navigateUpFolder() {
    if (const std::optional<QString> above = browser_.folderAbove()) navigateToFolder(*above);
}

void ArchiveViewModel::setSelection(const EntrySelection& selection,
                                    std::optional<EntrySelection::RowRanges> rows) {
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
    if (const std::optional<ArchiveEntry> entry = browser_.primarySelectedEntry()) {
        previewer_.toggleQuickLook(*entry);
    }
}

void ArchiveViewModel::copyToClipboard(const QString& text, const QString& notice) {
    desktop_.copyToClipboard(text);
    if (!notice.isEmpty()) showToast(notice, false);
}

}  // namespace kelvane::app
