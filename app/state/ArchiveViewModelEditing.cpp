// Changing the shown archive the way people change a folder: renaming, new folders, files
// dropped on a folder, the archive's comment, and copies opened in other applications that
// are written back when they change. Archives inside archives open in tabs of their own, and
// two archives (or an archive and a folder) are compared. Every change is one operation that
// ends by reading the archive again; the shown listing is never patched.
#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "engine/ArchiveComparison.hpp"
#include "engine/ArchiveEditor.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveMagic.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DesktopServices.hpp"
#include "state/EngineFailure.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Uses the view's size rather than a terminator, since a string_view need not end in a null; the
// bytes are read as UTF-8.
QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString joined(const QString& folder, const QString& name) {
    // At the archive root the folder is empty, so "a.txt" stays "a.txt" rather than "/a.txt";
    // otherwise "docs" and "a.txt" give "docs/a.txt".
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// The engine's refusal of a name, as the notice says it; empty when the name is fine.
QString refusalOf(const std::function<void()>& check) {
    // Any std::exception from the check becomes its notice text; exceptions of other types are not
    // caught here.
    try {
        check();
    } catch (const std::exception&) {
        return EngineFailure::text(std::current_exception());
    }
    return {};
}

}  // namespace

const ArchiveEditSupport& ArchiveViewModel::editSupport() const {
    // A function-local static default stands in when no tab is open, so callers get a valid
    // reference either way.
    static const ArchiveEditSupport none;
    return activeTab_ ? activeTab_->editSupport : none;
}

QString ArchiveViewModel::archiveComment() const {
    // Empty when no tab is open; the stored comment is converted with fromStdString.
    return activeTab_ ? QString::fromStdString(activeTab_->listing.info().comment) : QString();
}

// Returns true when the caller must stop: with no tab (silently) or when the action is not allowed
// (with an error toast); false only when a tab is open and allowed is true.
bool ArchiveViewModel::refuseUnless(bool allowed) {
    if (!activeTab_) return true;
    if (allowed) return false;
    const ArchiveEditSupport& support = activeTab_->editSupport;
    // The tab's own read-only reason is preferred; an empty reason falls back to the engine's
    // generic unsupported-modification text.
    showToast(support.readOnlyReason.empty()
                  ? ViewModelText::from(
                        ArchiveEngineError::unsupportedModification().errorDescription())
                  : ViewModelText::from(support.readOnlyReason),
              true);
    return true;
}

void ArchiveViewModel::runChange(Operation<bool> change, const QString& doneText,
                                 PlaceAfterReading place) {
    // Every caller checks activeTab_ first, since tab is dereferenced here without a test.
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    change.tab = tab->work;
    // URL and password are captured now, so the reread targets the archive the change was made on
    // even if another tab is active when it succeeds.
    change.succeeded = [this, url = tab->url, password = tab->sessionPassword, doneText,
                        place = std::move(place)](bool) {
        if (!doneText.isEmpty()) showToast(doneText, false);
        // Keyed by the archive's URL, so a later place stored for the same archive replaces this
        // one.
        placesAfterReading_[url] = place;
        readArchive(url, password, true);
    };
    change.passwordWasGiven = tab->sessionPassword.has_value();
    change.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(change));
}

QString ArchiveViewModel::nameRefusal(const QString& folder, const QString& name) const {
    // With no tab the answer is empty too, so callers that need a tab check it themselves.
    if (!activeTab_) return {};
    const std::string path = joined(folder, name).toStdString();
    // The name's own form is checked first, then whether the full path is already taken in the
    // listing; the first exception stops the check and gives the text.
    return refusalOf([&] {
        ArchiveEditor::checkName(name.toStdString());
        ArchiveEditor::checkFree(activeTab_->listing, path);
    });
}

void ArchiveViewModel::renameEntry(const ArchiveEntry& entry, const QString& newName) {
    // refuseUnless has already shown the toast when renaming is not supported.
    if (!activeTab_ || refuseUnless(activeTab_->editSupport.canRename)) return;
    // An unchanged name is no change, so no operation runs.
    if (newName == textOf(entry.name())) return;
    // The new name is checked in the entry's parent folder, where the renamed entry will stay.
    if (const QString refusal = nameRefusal(textOf(entry.parentPath()), newName); !refusal.isEmpty()) {
        showToast(refusal, true);
        return;
    }
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    // The target path comes from the editor helper and is also the place's second value after the
    // reread.
    const std::string target = ArchiveEditor::pathAfterRename(entry, newName.toStdString());
    Operation<bool> renaming;
    renaming.busy = BusyDisplay{ViewModelText::t("Renaming…", "Yeniden adlandırılıyor…"),
                                textOf(entry.name()), 0, true};
    renaming.work = [engine = engine_, entry, target, listing = tab->listing,
                     password = tab->sessionPassword](const OperationContext& context) {
        engine.renameEntry(entry, target, listing, password, context.token, context.progress);
        return true;
    };
    // A rename shows no done toast; after reading, the place is the current folder together with
    // the new path.
    runChange(std::move(renaming), {},
              {browser_.currentFolderPath(), QString::fromStdString(target)});
}

void ArchiveViewModel::createFolder(const QString& name) {
    if (!activeTab_ || refuseUnless(activeTab_->editSupport.canCreateFolder)) return;
    // Folders are made inside the folder being browsed.
    const QString folder = browser_.currentFolderPath();
    if (const QString refusal = nameRefusal(folder, name); !refusal.isEmpty()) {
        showToast(refusal, true);
        return;
    }
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    const QString path = joined(folder, name);
    Operation<bool> making;
    making.busy = BusyDisplay{ViewModelText::t("Making folder…", "Klasör oluşturuluyor…"), name, 0, true};
    making.work = [engine = engine_, path = path.toStdString(), listing = tab->listing,
                   password = tab->sessionPassword](const OperationContext& context) {
        engine.createFolder(path, listing, password, context.token, context.progress);
        return true;
    };
    // Like a rename, the place pairs the folder with the new folder's path.
    runChange(std::move(making), {}, {folder, path});
}

QString ArchiveViewModel::proposedFolderName() const {
    const QString base = ViewModelText::t("New Folder", "Yeni Klasör");
    if (!activeTab_) return base;
    QString name = base;
    // Counts up from 2 until the name is free: with "New Folder" and "New Folder 2" taken the
    // result is "New Folder 3"; without a tab the base name is returned unchecked.
    for (int number = 2; !nameRefusal(browser_.currentFolderPath(), name).isEmpty(); ++number) {
        name = base + QLatin1Char(' ') + QString::number(number);
    }
    return name;
}

void ArchiveViewModel::addFilesToFolder(const QStringList& paths, const QString& folderPath) {
    // No tab or nothing to add: no operation.
    if (!activeTab_ || paths.isEmpty()) return;
    // An empty folder path hands the paths to addFilesToCurrentArchive instead.
    if (folderPath.isEmpty()) {
        addFilesToCurrentArchive(paths);
        return;
    }
    // The add-and-delete permission governs adding into a folder.
    if (refuseUnless(activeTab_->editSupport.canAddAndDelete)) return;
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    std::vector<std::filesystem::path> items;
    for (const QString& path : paths) items.push_back(toPath(path));
    Operation<bool> adding;
    adding.busy = BusyDisplay{ViewModelText::t("Adding files to archive…", "Arşive dosya ekleniyor…"),
                              QFileInfo(folderPath).fileName(), 0, true};
    adding.work = [engine = engine_, items, folder = folderPath.toStdString(), listing = tab->listing,
                   password = tab->sessionPassword](const OperationContext& context) {
        engine.addFiles(items, folder, listing, password, context.token, context.progress);
        return true;
    };
    // Unlike the other edits, adding confirms with a toast; the place is the target folder with no
    // item.
    runChange(std::move(adding), ViewModelText::t("Added files to archive", "Dosyalar arşive eklendi"),
              {folderPath, {}});
}

void ArchiveViewModel::setArchiveComment(const QString& text) {
    if (!activeTab_ || refuseUnless(activeTab_->editSupport.canEditComment)) return;
    // Saving the same text is skipped.
    if (text == archiveComment()) return;
    const std::shared_ptr<ArchiveTabSession> tab = activeTab_;
    Operation<bool> commenting;
    // This busy display's last flag is false, unlike the other edits, and the work is given no
    // password or progress, only the token.
    commenting.busy = BusyDisplay{ViewModelText::t("Saving comment…", "Yorum kaydediliyor…"),
                                  QFileInfo(tab->url).fileName(), 0, false};
    commenting.work = [engine = engine_, comment = text.toStdString(),
                       listing = tab->listing](const OperationContext& context) {
        engine.setArchiveComment(comment, listing, context.token);
        return true;
    };
    runChange(std::move(commenting), {}, {browser_.currentFolderPath(), {}});
}

// --- Copies opened in other applications ---------------------------------------------

void ArchiveViewModel::entryOpened(const std::shared_ptr<ArchiveTabSession>& tab,
                                   const ArchiveEntry& entry, const QString& localFile) {
    // An entry counts as an archive by name when the engine supports its name, except ZIP-based
    // documents, which are left out by name.
    const bool archiveByName = engine_.isSupportedArchive(toPath(textOf(entry.name()))) &&
                               !ArchiveEditor::isZipDocumentName(toPath(textOf(entry.name())));
    // Only entries of the other category are sniffed by content, e.g. an archive with an unknown
    // extension.
    const bool archiveByContent = entry.category() == ArchiveFileCategory::other &&
                                  ArchiveMagic::isArchiveFile(toPath(localFile));
    if (archiveByName || archiveByContent) {
        openNestedArchive(tab, entry, localFile);
        return;
    }
    // The copy is watched only when the archive can take an updated entry; the watch records tab
    // id, archive URL and entry id so a change can be traced back.
    if (tab->editSupport.canUpdateEntry) {
        edited_.watch(localFile, tab->id, tab->url, textOf(entry.id()));
    }
    // Opened with the desktop in both cases; without a watch, changes to the copy are not written
    // back.
    desktop_.openUrl(QUrl::fromLocalFile(localFile));
}

void ArchiveViewModel::checkEditedCopy(const QString& localFile) {
    edited_.check(localFile);
}

void ArchiveViewModel::askAboutChangedCopy(const QString& localFile) {
    // A file no longer watched asks nothing.
    const EditedEntryWatcher::EditedCopy* copy = edited_.copy(localFile);
    if (copy == nullptr) return;
    const QString archiveName = QFileInfo(copy->archiveURL).fileName();
    // Only the last component of the entry id is shown.
    const QString entryName = QFileInfo(copy->entryID).fileName();
    // Update writes the copy back; Ignore only accepts the copy as it is now.
    const std::uint64_t question = notices_.ask(
        ViewModelText::t("Update %1 with the changed %2?", "%1, değişen %2 ile güncellensin mi?")
            .arg(archiveName, entryName),
        {{ViewModelText::t("Update", "Güncelle"), [this, localFile] { updateFromCopy(localFile); }},
         {ViewModelText::t("Ignore", "Yok Say"), [this, localFile] { edited_.accept(localFile); }}});
    // The question's id is kept with the copy so discardChanges can withdraw it.
    edited_.setQuestion(localFile, question);
}

void ArchiveViewModel::updateFromCopy(const QString& localFile) {
    const EditedEntryWatcher::EditedCopy* copy = edited_.copy(localFile);
    if (copy == nullptr) return;
    // The tab is looked up before accepting, because it may have closed since the question was
    // asked.
    const std::optional<std::size_t> position = tabs_.positionOf(copy->tabID);
    // The copy is taken as it is now; a later change is a new question.
    edited_.accept(localFile);
    // A closed tab ends here, with the change already accepted and not written.
    if (!position) return;
    const std::shared_ptr<ArchiveTabSession> tab = tabs_.sessionAt(*position);
    // The entry is found again by id in the tab's current listing, as the archive may have been
    // reread or changed meanwhile.
    const ArchiveEntry* entry = tab->listing.tree()->entry(copy->entryID.toStdString());
    if (entry == nullptr) {
        showToast(ViewModelText::t("The entry is no longer in the archive: %1",
                                   "Öğe artık arşivde değil: %1")
                      .arg(copy->entryID),
                  true);
        return;
    }
    Operation<bool> updating;
    updating.busy = BusyDisplay{ViewModelText::t("Updating archive…", "Arşiv güncelleniyor…"),
                                textOf(entry->name()), 0, true};
    updating.tab = tab->work;
    // The entry is copied into the work by value, together with the copy's path, the listing and
    // the password.
    updating.work = [engine = engine_, entry = *entry, file = toPath(localFile),
                     listing = tab->listing,
                     password = tab->sessionPassword](const OperationContext& context) {
        engine.updateEntry(entry, file, listing, password, context.token, context.progress);
        return true;
    };
    // The folder browsed in that tab, not necessarily the shown one, is the place restored after
    // the reread.
    const QString place = tab->browsing.currentFolderPath;
    // This does not go through runChange, which works on the active tab; here the tab is the one
    // the copy came from.
    updating.succeeded = [this, url = tab->url, password = tab->sessionPassword, place](bool) {
        showToast(ViewModelText::t("Archive updated", "Arşiv güncellendi"), false);
        placesAfterReading_[url] = {place, {}};
        readArchive(url, password, true);
    };
    updating.passwordWasGiven = tab->sessionPassword.has_value();
    updating.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(updating));
}

std::vector<EditedEntryWatcher::EditedCopy> ArchiveViewModel::unansweredChanges(
    const std::optional<QUuid>& tabID) const {
    return edited_.unanswered(tabID);
}

void ArchiveViewModel::discardChanges(const std::optional<QUuid>& tabID) {
    // Each unanswered copy loses its open question, if it has one, and is accepted, so its pending
    // change is dropped.
    for (const EditedEntryWatcher::EditedCopy& copy : edited_.unanswered(tabID)) {
        if (copy.question) notices_.withdraw(*copy.question);
        edited_.accept(copy.localFile);
    }
}

// --- Archives inside archives ---------------------------------------------------------

void ArchiveViewModel::openNestedArchive(const std::shared_ptr<ArchiveTabSession>& outer,
                                         const ArchiveEntry& entry, const QString& localFile) {
    const QString entryID = textOf(entry.id());
    // A nested archive already open from the same entry of the same outer tab is switched to
    // instead of being linked again.
    for (const ArchiveTabSession& tab : tabs_) {
        if (tab.nesting && tab.nesting->outerTabID == outer->id && tab.nesting->entryID == entryID) {
            switchToTab(tab.id);
            return;
        }
    }
    // Its own folder, holding the archive and, later, what is extracted from it, so it
    // outlives the tab it came from and goes when its own tab closes.
    const QString folder = cache_.newTabFolder();
    // The link or copy keeps the entry's own name under a .archive subfolder.
    const QString archive = folder + QStringLiteral("/.archive/") + textOf(entry.name());
    std::error_code error;
    // Errors go to error_code, not exceptions; a hard link is tried only if the folder was made.
    std::filesystem::create_directories(toPath(folder + QStringLiteral("/.archive")), error);
    if (!error) std::filesystem::create_hard_link(toPath(localFile), toPath(archive), error);
    // A failed folder or a failed link (e.g. across file systems) falls back to a plain copy; when
    // the folder itself failed, the copy fails too and its error is shown.
    if (error) {
        error.clear();
        std::filesystem::copy_file(toPath(localFile), toPath(archive), error);
    }
    if (error) {
        showToast(ViewModelText::from(error.message()), true);
        return;
    }
    // The title chains the outer tab's title and the entry name, e.g. "a.zip › inner.tar".
    const QString title = outer->title + QStringLiteral(" \u203A ") + textOf(entry.name());
    // Recorded before the read, keyed by the cleaned path of the new file: title, outer folder,
    // outer tab id, entry id and the cache folder.
    nestedOrigins_[QDir::cleanPath(archive)] = {{title, outer->archiveFolder(), outer->id, entryID}, folder};
    // Read with no password and false as the last flag, unlike the rereads after edits.
    readArchive(archive, std::nullopt, false);
}

// --- Comparing ------------------------------------------------------------------------

void ArchiveViewModel::compareWithTab(const QUuid& otherTabID) {
    const std::optional<std::size_t> position = tabs_.positionOf(otherTabID);
    // Both the active tab and the other tab must exist; comparing a tab with itself is not refused
    // here.
    if (!activeTab_ || !position) return;
    const std::shared_ptr<ArchiveTabSession> second = tabs_.sessionAt(*position);
    compare(activeTab_->title, second->title,
            [first = activeTab_->listing, second = second->listing](const OperationContext&) {
                return ArchiveComparison::compare(first, second);
            });
}

void ArchiveViewModel::compareWithFolder(const QString& folder) {
    if (!activeTab_) return;
    compare(activeTab_->title, QDir(folder).dirName(),
            [first = activeTab_->listing, folder = toPath(folder)](const OperationContext& context) {
                // The folder comparison gets the token, so it can be cancelled.
                return ArchiveComparison::compare(first, folder, context.token);
            });
}

void ArchiveViewModel::promptCompareWithFolder() {
    if (!activeTab_) return;
    QPointer<ArchiveViewModel> self(this);
    // One folder only, starting in the active archive's folder.
    desktop_.chooseForOpening({.canChooseFiles = false,
                               .canChooseDirectories = true,
                               .allowsMultipleSelection = false,
                               .directory = activeTab_->archiveFolder()},
                              [self](const QList<QUrl>& chosen) {
                                  if (self.isNull() || chosen.isEmpty()) return;
                                  self->compareWithFolder(chosen.front().toLocalFile());
                              });
}

void ArchiveViewModel::compare(
    const QString& firstTitle, const QString& secondTitle,
    std::function<ArchiveComparisonResult(const OperationContext&)> work) {
    Operation<ArchiveComparisonResult> comparing;
    comparing.busy = BusyDisplay{ViewModelText::t("Comparing…", "Karşılaştırılıyor…"),
                                 firstTitle + QStringLiteral(" \u2194 ") + secondTitle, 0, false};
    comparing.work = std::move(work);
    // The result replaces any comparison already shown.
    comparing.succeeded = [this, firstTitle, secondTitle](ArchiveComparisonResult& result) {
        comparison_ = ShownComparison{firstTitle, secondTitle, std::move(result)};
        emit comparisonChanged();
    };
    // A cancelled comparison ends with no notice, unlike the edits.
    comparing.whenCancelled = OperationRules::WhenCancelled::saysNothing;
    runner_.run(std::move(comparing));
}

void ArchiveViewModel::closeComparison() {
    // Signals only when a comparison was shown.
    if (!comparison_) return;
    comparison_.reset();
    emit comparisonChanged();
}

}  // namespace kelvane::app
