// The one state object the windows talk to. It owns the open archives as tabs and points at
// the active one; what it shows and does it hands to focused pieces: the browser (folder,
// entries, sidebar, selection of the shown tab), the previewer (preview, open entry, quick
// look, checksums), the busy state and the notice board, the password prompt, the sheets'
// options, and the operation runner through which every long action goes. The windows read
// its values, listen to its change signals and call its actions; everything happens on the
// interface thread.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ArchiveEngineService.hpp"
#include "model/ArchiveComparisonResult.hpp"
#include "localization/AppLanguage.hpp"
#include "state/ArchiveBrowser.hpp"
#include "state/ArchiveTabList.hpp"
#include "state/BusyState.hpp"
#include "state/CacheFolders.hpp"
#include "state/EditedEntryWatcher.hpp"
#include "state/EntryPreviewer.hpp"
#include "state/ExtractRequest.hpp"
#include "state/NoticeBoard.hpp"
#include "state/OperationRunner.hpp"
#include "state/OverwritePrompt.hpp"
#include "state/PasswordPrompt.hpp"
#include "state/SheetOptions.hpp"

namespace kelvane::app {

class DesktopServices;

class ArchiveViewModel final : public QObject {
    Q_OBJECT

public:
    // Archives recorded as recently opened, most recent first.
    static constexpr const char* recentKey = "com.tessaloom.kelvane.recentArchives";
    static constexpr int kMaxRecentArchives = 10;
    static constexpr std::int64_t kDebouncedSearchFileCount =
        ArchiveBrowser::kDebouncedSearchFileCount;
    static constexpr std::size_t kBackgroundFilterEntryCount =
        ArchiveBrowser::kBackgroundFilterEntryCount;
    static constexpr int kSearchPauseMs = ArchiveBrowser::kSearchPauseMs;
    static constexpr int kNoticeDurationMs = static_cast<int>(NoticeBoard::kDuration.count());
    static constexpr std::int64_t kAutomaticPreviewByteLimit =
        EntryPreviewer::kAutomaticPreviewByteLimit;
    static constexpr std::int64_t kTextPreviewByteLimit = EntryPreviewer::kTextPreviewByteLimit;

    // `desktop` must outlive the object.
    explicit ArchiveViewModel(DesktopServices& desktop, QObject* parent = nullptr);
    // Stops all work and waits for it, so none is left holding the object.
    ~ArchiveViewModel() override;

    // --- Engine, language and tabs ---
    [[nodiscard]] const ArchiveEngineService& engine() const { return engine_; }
    [[nodiscard]] AppLanguage language() const { return language_; }
    [[nodiscard]] bool isFollowingSystemLanguage() const { return isFollowingSystemLanguage_; }
    [[nodiscard]] const ArchiveTabList& tabs() const { return tabs_; }
    [[nodiscard]] std::optional<QUuid> activeTabID() const;
    [[nodiscard]] const ArchiveTabSession* activeTab() const { return activeTab_.get(); }

    // --- Browsing state of the active tab ---
    [[nodiscard]] const std::optional<ArchiveListing>& listing() const {
        return browser_.listing();
    }
    // Only part of the shown archive could be read (ArchiveInfo::isDamaged): the summary card
    // says so, with `shownArchiveDamageReport`.
    [[nodiscard]] bool isShownArchiveDamaged() const {
        return listing() && listing()->info().isDamaged;
    }
    [[nodiscard]] QString shownArchiveDamageReport() const {
        return listing() ? QString::fromStdString(listing()->info().damageReport) : QString();
    }
    // Whether "Extract What Can Be Read" applies to the shown archive: it is damaged, and
    // the user's own file rather than a copy opened from inside another archive.
    [[nodiscard]] bool canSalvageShownArchive() const;
    [[nodiscard]] const QString& currentFolderPath() const { return browser_.currentFolderPath(); }
    [[nodiscard]] const EntrySelection& selectedEntryIDs() const {
        return browser_.selectedEntryIDs();
    }
    // The rows of `displayedEntries` that are selected.
    [[nodiscard]] const EntrySelection::RowRanges& selectedDisplayedRows() const {
        return browser_.selectedDisplayedRows();
    }
    // The displayed row a Shift selection extends from, when known.
    [[nodiscard]] std::optional<std::size_t> selectionAnchorRow() const {
        return browser_.selectionAnchorRow();
    }
    [[nodiscard]] const QString& searchQuery() const { return browser_.searchQuery(); }
    [[nodiscard]] ArchiveFilterKind filterKind() const { return browser_.filterKind(); }
    [[nodiscard]] ArchiveSortField sortField() const { return browser_.sortField(); }
    [[nodiscard]] bool sortAscending() const { return browser_.sortAscending(); }
    [[nodiscard]] const QSet<QString>& expandedFolders() const {
        return browser_.expandedFolders();
    }
    [[nodiscard]] const QStringList& recentArchiveURLs() const { return recentArchiveURLs_; }
    // Handles into the listing's index (which the list keeps alive), never copies.
    [[nodiscard]] const ArchiveItemList& displayedEntries() const {
        return browser_.displayedEntries();
    }
    [[nodiscard]] const std::vector<ArchiveFolderNode>& sidebarFolders() const {
        return browser_.sidebarFolders();
    }
    [[nodiscard]] bool isFilteringAsync() const { return browser_.isFilteringAsync(); }
    [[nodiscard]] std::int64_t selectedTotalBytes() const { return browser_.selectedTotalBytes(); }
    [[nodiscard]] std::int64_t searchFocusPulse() const { return browser_.searchFocusPulse(); }
    [[nodiscard]] bool showSidebar() const { return showSidebar_; }
    [[nodiscard]] bool showPreviewPanel() const { return showPreviewPanel_; }

    // --- Cache folders ---
    [[nodiscard]] const CacheFolders& cacheFolders() const { return cache_; }
    [[nodiscard]] const QString& sessionCacheRoot() const { return cache_.root(); }
    [[nodiscard]] std::optional<QString> currentArchiveCacheDir() const;

    // --- Preview and checksums ---
    [[nodiscard]] const std::optional<QString>& previewedEntryID() const {
        return previewer_.previewedEntryID();
    }
    [[nodiscard]] const std::optional<QImage>& previewImage() const {
        return previewer_.previewImage();
    }
    [[nodiscard]] const std::optional<QString>& previewText() const {
        return previewer_.previewText();
    }
    [[nodiscard]] const std::optional<QString>& previewLocalFileURL() const {
        return previewer_.previewLocalFileURL();
    }
    [[nodiscard]] bool isLoadingPreview() const { return previewer_.isLoadingPreview(); }
    [[nodiscard]] bool previewRequiresManualLoad() const {
        return previewer_.previewRequiresManualLoad();
    }
    [[nodiscard]] const std::optional<QString>& previewErrorText() const {
        return previewer_.previewErrorText();
    }
    [[nodiscard]] const std::optional<FileChecksumReport>& activeChecksums() const {
        return previewer_.activeChecksums();
    }
    [[nodiscard]] bool isComputingChecksums() const { return previewer_.isComputingChecksums(); }

    // --- Password ---
    // The active tab's password.
    [[nodiscard]] const std::optional<std::string>& sessionPassword() const;
    [[nodiscard]] bool showPasswordSheet() const { return password_.isShown(); }
    [[nodiscard]] const QString& passwordSheetInput() const { return password_.input(); }
    [[nodiscard]] const std::optional<QString>& passwordSheetError() const {
        return password_.error();
    }
    [[nodiscard]] const std::optional<PendingPasswordAction>& pendingPasswordAction() const {
        return password_.pendingAction();
    }

    // --- Busy state ---
    [[nodiscard]] bool isBusy() const { return busy_.isBusy(); }
    [[nodiscard]] const QString& busyTitle() const { return busy_.title(); }
    [[nodiscard]] const QString& busyDetail() const { return busy_.detail(); }
    [[nodiscard]] const QString& busySpeedText() const { return busy_.speedText(); }
    [[nodiscard]] const std::optional<double>& busyProgress() const { return busy_.progress(); }
    [[nodiscard]] double operationStartTime() const { return busy_.operationStartTime(); }
    [[nodiscard]] std::int64_t operationTotalBytes() const { return busy_.operationTotalBytes(); }

    // --- Sheets ---
    [[nodiscard]] bool showExtractSheet() const { return sheets_.showExtractSheet(); }
    [[nodiscard]] bool extractSelectedOnly() const { return sheets_.extractSelectedOnly(); }
    [[nodiscard]] const QString& extractDestination() const {
        return sheets_.extractChoices().destination;
    }
    [[nodiscard]] bool extractSmartSubfolder() const {
        return sheets_.extractChoices().smartSubfolder;
    }
    [[nodiscard]] ExtractOverwritePolicy extractOverwriteMode() const {
        return sheets_.extractChoices().overwriteMode;
    }
    [[nodiscard]] bool extractOpenInFinder() const {
        return sheets_.extractChoices().revealWhenDone;
    }
    [[nodiscard]] const QString& extractPasswordInput() const {
        return sheets_.extractPasswordInput();
    }
    // The question about a file in the way of an extraction, while one is asked.
    [[nodiscard]] bool showOverwriteQuestion() const { return overwrite_.isShown(); }
    [[nodiscard]] const std::optional<OverwriteQuestion>& overwriteQuestion() const {
        return overwrite_.question();
    }
    [[nodiscard]] bool showCreateSheet() const { return sheets_.showCreateSheet(); }
    [[nodiscard]] bool showConvertSheet() const { return sheets_.showConvertSheet(); }
    [[nodiscard]] const QStringList& createSourceURLs() const { return sheets_.createSourceURLs(); }
    [[nodiscard]] const CreateArchiveOptions& createOptions() const {
        return sheets_.createOptions();
    }

    // --- Notices and quick look ---
    // The notices shown, newest first.
    [[nodiscard]] const std::vector<NoticeBoard::Shown>& notices() const {
        return notices_.notices();
    }
    // The newest notice's text; none while no notice shows.
    [[nodiscard]] std::optional<QString> toastMessage() const { return notices_.message(); }
    [[nodiscard]] bool toastIsError() const { return notices_.isError(); }
    [[nodiscard]] const QuickLookDataSource& quickLookCoordinator() const {
        return previewer_.quickLookCoordinator();
    }

    // --- Derived values ---
    [[nodiscard]] bool isSearchOrFilterActive() const { return browser_.isSearchOrFilterActive(); }
    // Whether a search looks in the whole archive rather than below the current folder.
    [[nodiscard]] bool searchesWholeArchive() const { return browser_.searchesWholeArchive(); }
    // The folder whose subtree a search or filter covers; "" for the whole archive.
    [[nodiscard]] QString searchScopeFolder() const { return browser_.searchScopeFolder(); }
    [[nodiscard]] std::optional<ArchiveEntry> primarySelectedEntry() const {
        return browser_.primarySelectedEntry();
    }
    [[nodiscard]] std::vector<ArchiveEntry> selectedEntries() const {
        return browser_.selectedEntries();
    }
    // The archive shown, as a path; empty with none.
    [[nodiscard]] QString archivePath() const;

    // --- Plain setters bound by the views and sheets ---
    void setShowSidebar(bool show);
    void setShowPreviewPanel(bool show);
    void setShowExtractSheet(bool show) { sheets_.setShowExtractSheet(show); }
    void setExtractSelectedOnly(bool selectedOnly) { sheets_.setExtractSelectedOnly(selectedOnly); }
    void setExtractDestination(const QString& folder) { sheets_.setExtractDestination(folder); }
    void setExtractSmartSubfolder(bool smart) { sheets_.setExtractSmartSubfolder(smart); }
    void setExtractOverwriteMode(ExtractOverwritePolicy mode) {
        sheets_.setExtractOverwriteMode(mode);
    }
    void setExtractOpenInFinder(bool open) { sheets_.setExtractOpenInFinder(open); }
    void setExtractPasswordInput(const QString& password) {
        sheets_.setExtractPasswordInput(password);
    }
    void setShowCreateSheet(bool show) { sheets_.setShowCreateSheet(show); }
    void setShowConvertSheet(bool show) { sheets_.setShowConvertSheet(show); }
    void setCreateSourceURLs(const QStringList& sources) { sheets_.setCreateSourceURLs(sources); }
    void setCreateOptions(const CreateArchiveOptions& options) {
        sheets_.setCreateOptions(options);
    }
    void setPasswordSheetInput(const QString& text) { password_.setInput(text); }
    // The column header writes these, then rebuilds the entries.
    void setSortField(ArchiveSortField field) { browser_.setSortField(field); }
    void setSortAscending(bool ascending) { browser_.setSortAscending(ascending); }
    // Both at once, then the rebuild: what a click on a column header does.
    void changeSort(ArchiveSortField field, bool ascending) {
        browser_.changeSort(field, ascending);
    }
    void pulseSearchFocus() { browser_.pulseSearchFocus(); }
    // The search scope's one-click choice beside the match count.
    void setSearchesWholeArchive(bool whole) { browser_.setSearchesWholeArchive(whole); }

    // --- Language ---
    void chooseLanguage(AppLanguage language);
    void followSystemLanguage();

    // --- Recents and cache ---
    void rememberRecent(const QString& path);
    void loadRecents();
    // Forgets every recent archive (the Open Recent menu's Clear Recent).
    void clearRecentArchives();
    void resetPreviewState() { previewer_.reset(); }
    // Stops every running task and removes the session cache root; called before quitting.
    void cleanupPreviewCache();
    // Creates the session cache root (owner only) if needed; throws when it cannot, or when
    // something not private to this user sits under its name.
    void ensureCacheRoot() const { cache_.ensureRoot(); }

    // --- Tabs and opening ---
    void openArchive(const QString& path, const std::optional<std::string>& password = {});
    // Shows a listing read elsewhere (a benchmark, a window test with a synthetic listing of
    // a million entries) in a tab, exactly as if it had just been opened.
    void showListing(const ArchiveListing& listing);
    // Reads the shown archive again, with the tab's password, even without one (F5).
    void reloadArchive();
    // Reads the open archive again with its names that are not UTF-8 decoded from
    // `encoding`, or from the detected set for none; the choice holds for that archive
    // until the window closes.
    void chooseNameEncoding(std::optional<NameEncoding> encoding);
    // The set chosen for the open archive; none when it is detected.
    [[nodiscard]] std::optional<NameEncoding> chosenNameEncoding() const;
    void switchToTab(const QUuid& id);
    void closeTab(const QUuid& id);

    // --- Browsing ---
    void rebuildDisplayedEntries(bool debounced) { browser_.rebuildDisplayedEntries(debounced); }
    void rebuildSidebarFolders() { browser_.rebuildSidebarFolders(); }
    void navigateToFolder(const QString& path);
    void navigateUpFolder();
    void toggleFolderExpanded(const QString& path) { browser_.toggleFolderExpanded(path); }
    void updateSearchQuery(const QString& text) { browser_.updateSearchQuery(text); }
    void updateFilterKind(ArchiveFilterKind kind) { browser_.updateFilterKind(kind); }
    // `rows`, when given, are the displayed rows the selection covers.
    void setSelection(const EntrySelection& selection,
                      std::optional<EntrySelection::RowRanges> rows = std::nullopt);
    // Convenience for callers that hold ids or rows; `anchorRow` is the row a Shift
    // selection extends from (the table's current row).
    void setSelectionIDs(const std::vector<std::string>& ids);
    void selectDisplayedRows(const EntrySelection::RowRanges& rowRanges,
                             std::optional<std::size_t> anchorRow = std::nullopt);
    void selectAllVisible();
    void recomputeSelectedBytes() { browser_.recomputeSelectedBytes(); }

    // --- Busy state, notices, passwords ---
    void showToast(const QString& message, bool isError) {
        notices_.show({message, isError, {}, {}});
    }
    // Shows a notice of any kind, one with buttons included ("Update" / "Ignore"), and
    // returns its id; each button's action runs on the interface thread when chosen.
    NoticeBoard::NoticeID showNotice(Notice notice) { return notices_.show(std::move(notice)); }
    // The notice's close button, and the one of the whole stack.
    void dismissNotice(NoticeBoard::NoticeID id) { notices_.dismiss(id); }
    void dismissAllNotices() { notices_.dismissAll(); }
    // A notice's button: runs its action and takes the notice away.
    void chooseNoticeAction(NoticeBoard::NoticeID id, std::size_t action) {
        notices_.choose(id, action);
    }
    // Asks for a password to run `action` again (for the active tab unless it names one).
    void requestPassword(PendingPasswordAction action, const std::optional<QString>& error);
    void submitPasswordSheet();
    void cancelPasswordSheet() { password_.cancel(); }
    // The busy display's Cancel: stops the running operation and every running opening.
    void cancelActiveOperation() { runner_.cancelShown(); }

    // --- Extract, test, add, delete ---
    void presentExtractSheet(bool selectedOnly);
    void chooseExtractDestinationFolder();
    void quickExtractHere(bool selectedOnly);
    void executeExtract();
    void runArchiveIntegrityTest();
    void promptAddFilesToOpenArchive();
    void addFilesToCurrentArchive(const QStringList& paths);
    void deleteSelectedEntriesFromArchive();
    void revealArchiveInFinder();
    // The overwrite question's buttons: decides the file asked about (with `forAll`, every
    // file still to come too); the extraction runs once every file is decided.
    void answerOverwriteQuestion(OverwriteAnswer answer, bool forAll) {
        overwrite_.answer(answer, forAll);
    }
    // Drops the extraction that asked; nothing is written.
    void cancelOverwriteQuestion() { overwrite_.cancel(); }
    // Copies a text and says so in a notice.
    void copyToClipboard(const QString& text, const QString& notice);

    // --- Create and convert ---
    void presentCreateArchiveSheet() { sheets_.presentCreateSheet(); }
    void promptAddSourceItemsForCreation();
    void removeCreateSource(int position) { sheets_.removeCreateSource(position); }
    void promptSaveAndCreateArchive();
    void executeCreateArchive(const QString& destination);
    void presentConvertSheet();
    void promptSaveAndConvertArchive();
    void executeConvertArchive(const QString& destination);
    // The file name the save panels propose.
    [[nodiscard]] QString proposedCreateArchiveName() const {
        return sheets_.proposedCreateArchiveName();
    }
    [[nodiscard]] QString proposedConvertArchiveName() const;

    // --- Preview, open entry, quick look, checksums ---
    void preparePreview(const ArchiveEntry& entry, bool forceLoad) {
        previewer_.preparePreview(entry, forceLoad);
    }
    void openEntryDirectly(const ArchiveEntry& entry) { previewer_.openEntryDirectly(entry); }
    void toggleQuickLookForSelection();
    void presentQuickLook(const QString& path) { previewer_.presentQuickLook(path); }
    void computeChecksums(const ArchiveEntry& entry) { previewer_.computeChecksums(entry); }
    [[nodiscard]] static bool isPreviewable(const ArchiveEntry& entry) {
        return EntryPreviewer::isPreviewable(entry);
    }

    // --- Dropped and chosen files ---
    void promptOpenArchive();
    // Files chosen in the Open panel; documents built on ZIP (.docx, .odt, .whl) open as
    // archives there.
    void openChosenFiles(const QList<QUrl>& urls);
    void handleDroppedURLs(const QList<QUrl>& urls);

    // --- Changing entries ---
    // What the shown archive takes; nothing with no archive shown.
    [[nodiscard]] const ArchiveEditSupport& editSupport() const;
    // The shown archive's comment; empty when it has none.
    [[nodiscard]] QString archiveComment() const;
    // Why `name` cannot name a new entry in `folder` of the shown archive; empty when it can.
    [[nodiscard]] QString nameRefusal(const QString& folder, const QString& name) const;
    // "New Folder", numbered when the current folder has one.
    [[nodiscard]] QString proposedFolderName() const;
    // Each ends by reading the archive again, in the folder the user was in, with the
    // changed entry selected.
    void renameEntry(const ArchiveEntry& entry, const QString& newName);
    void createFolder(const QString& name);
    // Files dropped on a folder row go into that folder; on the root, as `addFilesToCurrentArchive`.
    void addFilesToFolder(const QStringList& paths, const QString& folderPath);
    void setArchiveComment(const QString& text);

    // --- Questions, and copies opened in other applications ---
    [[nodiscard]] const std::vector<NoticeQuestion>& questions() const {
        return notices_.questions();
    }
    void answerQuestion(std::uint64_t id, std::size_t answer) { notices_.answer(id, answer); }
    // Looks at an opened copy again (the file watcher does this by itself).
    void checkEditedCopy(const QString& localFile);
    // Copies whose change has not been answered, of one tab or of all.
    [[nodiscard]] std::vector<EditedEntryWatcher::EditedCopy> unansweredChanges(
        const std::optional<QUuid>& tabID = std::nullopt) const;
    // Drops the unanswered changes (closing a tab or quitting without writing them back).
    void discardChanges(const std::optional<QUuid>& tabID = std::nullopt);

    // --- Saving what can be read ---
    // Extracts what can be read of a damaged or truncated archive into a folder named after
    // it beside it, keeping only the files the tool wrote whole, and tells how much was
    // saved. Offered on the notice that tells of the damage, and for the shown archive.
    void salvageArchive(const QString& path, const std::optional<std::string>& password);
    void salvageShownArchive();

    // --- Comparing ---
    struct ShownComparison {
        QString firstTitle;
        QString secondTitle;
        ArchiveComparisonResult result;
    };
    // Compares the shown archive with the archive of another tab, or with a folder.
    void compareWithTab(const QUuid& otherTabID);
    void compareWithFolder(const QString& folder);
    void promptCompareWithFolder();
    [[nodiscard]] const std::optional<ShownComparison>& comparison() const { return comparison_; }
    void closeComparison();

signals:
    void languageChanged();
    void isFollowingSystemLanguageChanged();
    void tabsChanged();
    void activeTabIDChanged();
    void listingChanged();
    void currentFolderPathChanged();
    void selectedEntryIDsChanged();
    void searchQueryChanged();
    void filterKindChanged();
    void sortFieldChanged();
    void sortAscendingChanged();
    void expandedFoldersChanged();
    void recentArchiveURLsChanged();
    void displayedEntriesChanged();
    void sidebarFoldersChanged();
    void isFilteringAsyncChanged();
    void selectedTotalBytesChanged();
    void searchFocusPulseChanged();
    void searchScopeChanged();
    void showSidebarChanged();
    void showPreviewPanelChanged();
    void previewedEntryIDChanged();
    void previewImageChanged();
    void previewTextChanged();
    void previewLocalFileURLChanged();
    void isLoadingPreviewChanged();
    void previewRequiresManualLoadChanged();
    void previewErrorTextChanged();
    void activeChecksumsChanged();
    void isComputingChecksumsChanged();
    void showPasswordSheetChanged();
    void passwordSheetInputChanged();
    void passwordSheetErrorChanged();
    void isBusyChanged();
    void busyTitleChanged();
    void busyDetailChanged();
    void busySpeedTextChanged();
    void busyProgressChanged();
    void showExtractSheetChanged();
    void extractSelectedOnlyChanged();
    void extractDestinationChanged();
    void extractSmartSubfolderChanged();
    void extractOverwriteModeChanged();
    void extractOpenInFinderChanged();
    void extractPasswordInputChanged();
    void showCreateSheetChanged();
    void showConvertSheetChanged();
    void createSourceURLsChanged();
    void createOptionsChanged();
    void showOverwriteQuestionChanged();
    void overwriteQuestionChanged();
    void noticesChanged();
    void toastMessageChanged();
    void toastIsErrorChanged();
    void questionsChanged();
    void comparisonChanged();

private:
    template <class Sender, class Signal, class Relay>
    void forward(Sender* sender, Signal signal, Relay relay);
    void forwardSignals();
    void forwardBrowsingSignals();
    void forwardPreviewSignals();
    void forwardStatusSignals();
    void forwardSheetSignals();
    // Reads an archive into a tab; with `evenIfShown` an archive already in a tab is read
    // again even without a password (after it was changed on disk).
    void readArchive(const QString& path, const std::optional<std::string>& password,
                     bool evenIfShown);
    void installOpenedArchive(const ArchiveListing& listing,
                              const std::optional<std::string>& password);
    // An error notice with `text` about the archive at `path`, whose button saves what can
    // be read of it.
    void offerSalvage(const QString& text, const QString& path,
                      const std::optional<std::string>& password);
    // Points the state object, the browser and the previewer at `tab` (none: the empty
    // workspace).
    void activate(std::shared_ptr<ArchiveTabSession> tab);
    // Prepares the preview of the one selected entry, or clears it.
    void previewSelection();
    void resume(const PendingPasswordAction& action, const std::string& typed);
    [[nodiscard]] ExtractRequest extractRequest(bool selectedOnly, ExtractChoices choices,
                                                const QString& typedPassword) const;
    // Runs `request` for `tab`; when the user is to be asked about files in the way, finds
    // them first and asks.
    void extract(const std::shared_ptr<ArchiveTabSession>& tab, ExtractRequest request);
    void askAboutFilesInTheWay(const std::shared_ptr<ArchiveTabSession>& tab,
                               ExtractRequest request);
    void addFiles(const QStringList& paths);
    void deleteEntries(std::vector<ArchiveEntry> entries);

    // Where the user is brought back once a changed archive has been read again.
    struct PlaceAfterReading {
        QString folder;
        // The entry to select; none: nothing.
        QString selected;
    };
    // Shows the read-only reason and answers true unless the change is allowed.
    bool refuseUnless(bool allowed);
    void runChange(Operation<bool> change, const QString& doneText, PlaceAfterReading place);
    // A copy of an entry is ready for its application: an archive opens in a tab of its own,
    // anything else is watched for changes and handed to the desktop.
    void entryOpened(const std::shared_ptr<ArchiveTabSession>& tab, const ArchiveEntry& entry,
                     const QString& localFile);
    void askAboutChangedCopy(const QString& localFile);
    void updateFromCopy(const QString& localFile);
    void openNestedArchive(const std::shared_ptr<ArchiveTabSession>& outer,
                           const ArchiveEntry& entry, const QString& localFile);
    void compare(const QString& firstTitle, const QString& secondTitle,
                 std::function<ArchiveComparisonResult(const OperationContext&)> work);

    DesktopServices& desktop_;
    ArchiveEngineService engine_;
    AppLanguage language_;
    bool isFollowingSystemLanguage_ = true;
    QStringList recentArchiveURLs_;
    bool showSidebar_ = true;
    bool showPreviewPanel_ = true;
    CacheFolders cache_;

    BusyState busy_;
    NoticeBoard notices_;
    PasswordPrompt password_;
    OverwritePrompt overwrite_;
    SheetOptions sheets_;
    OperationRunner runner_;
    ArchiveBrowser browser_;
    EntryPreviewer previewer_;

    ArchiveTabList tabs_;
    std::shared_ptr<ArchiveTabSession> activeTab_;
    // Name encodings chosen by archive path.
    std::map<QString, NameEncoding> nameEncodingChoices_;

    EditedEntryWatcher edited_;
    // Archives opened from inside others, by the path of their copy, until their tab is made.
    struct NestedOpening {
        NestedArchiveOrigin origin;
        QString folder;
    };
    std::map<QString, NestedOpening> nestedOrigins_;
    std::map<QString, PlaceAfterReading> placesAfterReading_;
    std::optional<ShownComparison> comparison_;
};

}  // namespace kelvane::app
