/*
 * Drives the inspector for one entry of the shown tab. Each action takes an `Extraction` snapshot
 * of the tab's engine inputs, wraps it in an `Operation` with work, success and failure callbacks
 * and a password-resume action, and hands it to `OperationRunner`. Results are written through
 * setters that emit a change signal only when the value differs. Late results are filtered by
 * `stillWanted`: previews by the request counter, quick look by tab identity, checksums by the
 * tab's current single selection. `reset` cancels the preview token and clears every shown value,
 * so `show` and `preparePreview` both start from a blank state.
 */
#include "state/EntryPreviewer.hpp"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ChecksumService.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "state/ArchiveTabSession.hpp"
#include "state/CacheFolders.hpp"
#include "state/DesktopServices.hpp"
#include "state/EngineFailure.hpp"
#include "state/NoticeBoard.hpp"
#include "state/OperationRunner.hpp"
#include "state/TextPreviewDecoder.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

QString idOf(const ArchiveEntry& entry) {
    // The id is converted with its explicit byte count, so no terminating zero is needed.
    return QString::fromUtf8(entry.id().data(), static_cast<qsizetype>(entry.id().size()));
}

QString nameOf(const ArchiveEntry& entry) {
    return QString::fromUtf8(entry.name().data(), static_cast<qsizetype>(entry.name().size()));
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// "photos.zip — album/notes.txt": the archive and the entry a failure is about.
QString subjectOf(const ArchiveTabSession& tab, const ArchiveEntry& entry) {
    return QString::fromStdString(tab.listing.info().url.filename().string()) +
           QStringLiteral(" — ") + idOf(entry);
}

struct PreviewResult {
    QString localFile;
    std::optional<QImage> image;
    std::optional<QString> text;
};

struct ChecksumResult {
    QString localFile;
    FileChecksumReport report;
};

// What every extraction for the shown tab needs, taken when it starts.
struct Extraction {
    // Held by value, so the work closure carries its own copies and a later change to the tab's
    // listing or password does not reach an extraction already started.
    ArchiveEngineService engine;
    ArchiveListing listing;
    ArchiveEntry entry;
    std::optional<std::string> password;
    std::string cacheFolder;

    Extraction(const ArchiveEngineService& service, const ArchiveTabSession& tab,
               ArchiveEntry extracted)
        : engine(service),
          listing(tab.listing),
          entry(std::move(extracted)),
          password(tab.sessionPassword),
          cacheFolder(tab.cacheDir.toStdString()) {}

    // The engine writes the single entry into the cache folder and returns its path;
    // `context.token` lets the run be cancelled.
    [[nodiscard]] std::filesystem::path run(const OperationContext& context) const {
        return engine.extractSingleFileToCache(listing, entry, password, cacheFolder,
                                               context.token);
    }
};

// The preview of an extracted entry: the start of a text, a decoded image, or (for a PDF,
// which the inspector renders itself) only the file.
PreviewResult loadPreview(const Extraction& extraction, const OperationContext& context) {
    // Extraction happens first; if it was cancelled, the path is still returned but image and text
    // stay empty.
    PreviewResult result{pathText(extraction.run(context)), {}, {}};
    if (context.token->isCancelled()) return result;
    const ArchiveFileCategory category = extraction.entry.category();
    if (category == ArchiveFileCategory::codeText) {
        // The decoder is given the 200000-byte limit, so a long text shows only its start.
        result.text = TextPreviewDecoder::readPreview(result.localFile,
                                                      EntryPreviewer::kTextPreviewByteLimit);
    } else if (category == ArchiveFileCategory::image) {
        QImageReader reader(result.localFile);
        // Applies orientation metadata such as EXIF rotation, so photos appear upright.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        // A failed decode leaves `image` none, so the inspector gets only the file, as it does for
        // a PDF.
        if (!image.isNull()) result.image = std::move(image);
    }
    return result;
}

}  // namespace

EntryPreviewer::EntryPreviewer(OperationRunner& runner, DesktopServices& desktop,
                               NoticeBoard& notices, const CacheFolders& cache, QObject* parent)
    : QObject(parent), runner_(runner), desktop_(desktop), notices_(notices), cache_(cache) {}

bool EntryPreviewer::isPreviewable(const ArchiveEntry& entry) {
    // A symbolic link has no content of its own; the inspector shows its target.
    if (entry.isDirectory() || entry.isSymbolicLink()) return false;
    const ArchiveFileCategory category = entry.category();
    return category == ArchiveFileCategory::image || category == ArchiveFileCategory::codeText ||
           entry.fileExtension() == "pdf";
}

void EntryPreviewer::show(std::shared_ptr<ArchiveTabSession> tab) {
    // The new tab is set before `reset`, so a preview running for the old tab is cancelled and its
    // result refused by the bumped counter.
    tab_ = std::move(tab);
    reset();
}

bool EntryPreviewer::isShowing(const std::weak_ptr<ArchiveTabSession>& tab,
                               const QString& entryID) const {
    // Sessions are compared by identity: a listing read again is a new object, so results for the
    // old one fail here even for the same entry ID. An expired weak pointer locks to null and
    // never equals a non-null `tab_`.
    return tab_ && tab.lock() == tab_ && previewedEntryID_ == entryID;
}

bool EntryPreviewer::isSelected(const std::weak_ptr<ArchiveTabSession>& tab,
                                const QString& entryID) const {
    if (!tab_ || tab.lock() != tab_) return false;
    const ArchiveEntry* selected = tab_->browsing.selectedEntryIDs.single();
    // Without a single selected entry, `single()` yields null and the answer is false.
    return selected != nullptr && idOf(*selected) == entryID;
}

std::optional<QString> EntryPreviewer::existingCopyOf(const QString& entryID) const {
    // The earlier copy is reused only when it belongs to the entry now previewed and the file
    // still exists on disk; otherwise the caller extracts again.
    if (!previewLocalFileURL_ || previewedEntryID_ != entryID) return std::nullopt;
    if (!QFileInfo::exists(*previewLocalFileURL_)) return std::nullopt;
    return previewLocalFileURL_;
}

template <class Failed>
bool EntryPreviewer::cacheRootReady(Failed failed) {
    try {
        cache_.ensureRoot();
        return true;
    } catch (...) {
        // Any exception from `ensureRoot` is turned into the engine's failure text and handed to
        // `failed`.
        failed(EngineFailure::text(std::current_exception()));
        return false;
    }
}

// --- Preview --------------------------------------------------------------------------

void EntryPreviewer::reset() {
    // Bumping the counter makes every preview already queued fail its `stillWanted`, so a late
    // result cannot overwrite the new state.
    ++previewRequest_;
    if (previewCancellation_) {
        // The running work holds its own shared copy of the token, so it still sees the cancel
        // after this reference is dropped.
        previewCancellation_->cancel();
        previewCancellation_.reset();
    }
    setPreviewedEntryID(std::nullopt);
    setPreviewImage(std::nullopt);
    setPreviewText(std::nullopt);
    setPreviewLocalFileURL(std::nullopt);
    setIsLoadingPreview(false);
    setPreviewRequiresManualLoad(false);
    setPreviewErrorText(std::nullopt);
    setActiveChecksums(std::nullopt);
    setIsComputingChecksums(false);
}

void EntryPreviewer::preparePreview(const ArchiveEntry& entry, bool forceLoad) {
    reset();
    // A directory gets no previewed ID, while a file that cannot be previewed still gets one, so
    // the inspector knows which entry it shows.
    if (!tab_ || entry.isDirectory()) return;
    const QString id = idOf(entry);
    setPreviewedEntryID(id);
    if (!isPreviewable(entry)) return;
    // Example: a 20 MiB entry exceeds the 15,728,640-byte limit and waits for Load; a 1 KiB entry
    // of a solid archive also waits; `forceLoad` skips both checks.
    const bool loadNow = forceLoad || (entry.uncompressedSize() <= kAutomaticPreviewByteLimit &&
                                       !tab_->listing.info().isSolid);
    if (!loadNow) {
        setPreviewRequiresManualLoad(true);
        return;
    }
    if (!cacheRootReady([this](const QString& error) { setPreviewErrorText(error); })) return;

    previewCancellation_ = std::make_shared<ProcessCancellationToken>();
    setIsLoadingPreview(true);
    const Extraction extraction(engine_, *tab_, entry);
    Operation<PreviewResult> preview;
    preview.tab = tab_->work;
    preview.subject = subjectOf(*tab_, entry);
    preview.token = previewCancellation_;
    // Captures the counter at start; any later `reset` increments `previewRequest_`, and the
    // result is then dropped.
    preview.stillWanted = [this, request = previewRequest_] { return request == previewRequest_; };
    preview.work = [extraction](const OperationContext& context) {
        return loadPreview(extraction, context);
    };
    preview.succeeded = [this](PreviewResult& result) {
        // The extraction is finished, so the token is released and a later `reset` has nothing to
        // cancel.
        previewCancellation_.reset();
        setIsLoadingPreview(false);
        setPreviewLocalFileURL(result.localFile);
        setPreviewImage(std::move(result.image));
        setPreviewText(std::move(result.text));
    };
    preview.failed = [this, forceLoad](const std::exception_ptr& failure) {
        // True means the failure was dealt with here; false leaves it to the runner, which for a
        // password problem is the password sheet.
        return previewFailed(failure, forceLoad);
    };
    preview.resumeAfterPassword = PendingPasswordAction::previewEntry(entry).forTab(tab_);
    // Taken from the snapshot, so it matches the password this extraction actually used.
    preview.passwordWasGiven = extraction.password.has_value();
    runner_.run(std::move(preview));
}

bool EntryPreviewer::previewFailed(const std::exception_ptr& failure, bool forceLoad) {
    setIsLoadingPreview(false);
    // Cancellation maps to `cancelled` and a non-engine exception to none; both fall through to
    // the error text.
    const auto kind = EngineFailure::kindOf(failure);
    // Merely browsing never pops the password sheet up: a needed password waits for Load.
    if (kind == ArchiveEngineError::Case::passwordRequired && !forceLoad) {
        setPreviewRequiresManualLoad(true);
        return true;
    }
    // A password problem otherwise goes to the password sheet.
    if (kind == ArchiveEngineError::Case::passwordRequired ||
        kind == ArchiveEngineError::Case::wrongPassword) {
        return false;
    }
    setPreviewErrorText(EngineFailure::text(failure));
    return true;
}

// --- Opening, quick look --------------------------------------------------------------

void EntryPreviewer::openEntryDirectly(const ArchiveEntry& entry) {
    if (!tab_ || entry.isDirectory()) return;
    const QString id = idOf(entry);
    // Reuses the preview's copy when it is of this entry, avoiding a second extraction.
    if (const std::optional<QString> copy = existingCopyOf(id)) {
        opened(tab_, entry, *copy);
        return;
    }
    if (!cacheRootReady([this, &entry](const QString& error) {
            // Opening has no inspector field for errors, so a cache failure becomes a notice
            // naming the archive and entry.
            notices_.show({error, true, subjectOf(*tab_, entry), {}});
        })) {
        return;
    }
    // A weak pointer, so a pending extraction does not keep a closed tab's session alive; success
    // locks it again.
    const std::weak_ptr<ArchiveTabSession> owner = tab_;
    const Extraction extraction(engine_, *tab_, entry);

    Operation<std::filesystem::path> opening;
    opening.busy = BusyDisplay{ViewModelText::t("Opening entry…", "Dosya açılıyor…"), nameOf(entry),
                               entry.uncompressedSize(), false};
    opening.tab = tab_->work;
    opening.subject = subjectOf(*tab_, entry);
    opening.work = [extraction](const OperationContext& context) {
        return extraction.run(context);
    };
    opening.succeeded = [this, owner, id, entry](std::filesystem::path& local) {
        // The copy is remembered for the preview only while this entry of this session is shown;
        // it is opened in any case as long as the session still exists.
        if (isShowing(owner, id)) setPreviewLocalFileURL(pathText(local));
        if (const std::shared_ptr<ArchiveTabSession> tab = owner.lock()) {
            opened(tab, entry, pathText(local));
        }
    };
    opening.resumeAfterPassword = PendingPasswordAction::openEntryDirectly(entry).forTab(owner);
    opening.passwordWasGiven = extraction.password.has_value();
    runner_.run(std::move(opening));
}

void EntryPreviewer::setOpenedFileHandler(OpenedFileHandler handler) {
    openedFileHandler_ = std::move(handler);
}

void EntryPreviewer::opened(const std::shared_ptr<ArchiveTabSession>& tab,
                            const ArchiveEntry& entry, const QString& localFile) {
    // A handler, when set, replaces the desktop; without one, the file is opened by its local URL.
    if (openedFileHandler_) {
        openedFileHandler_(tab, entry, localFile);
    } else {
        desktop_.openUrl(QUrl::fromLocalFile(localFile));
    }
}

void EntryPreviewer::toggleQuickLook(const ArchiveEntry& entry) {
    if (!tab_ || entry.isDirectory()) return;
    // A visible quick-look window is closed whatever entry is asked for, which makes this a
    // toggle.
    if (desktop_.isQuickLookVisible()) {
        desktop_.closeQuickLook();
        return;
    }
    const QString id = idOf(entry);
    if (const std::optional<QString> copy = existingCopyOf(id)) {
        presentQuickLook(*copy);
        return;
    }
    if (!cacheRootReady([this, &entry](const QString& error) {
            notices_.show({error, true, subjectOf(*tab_, entry), {}});
        })) {
        return;
    }
    // Quick look shows its progress through the preview's loading flag.
    setIsLoadingPreview(true);
    const std::weak_ptr<ArchiveTabSession> owner = tab_;
    const Extraction extraction(engine_, *tab_, entry);

    // Quick look has no Cancel; closing the tab stops it.
    Operation<std::filesystem::path> quickLook;
    quickLook.tab = tab_->work;
    quickLook.subject = subjectOf(*tab_, entry);
    // The copy of another tab, or of an earlier reading, is never shown here.
    quickLook.stillWanted = [this, owner] { return tab_ && owner.lock() == tab_; };
    quickLook.work = [extraction](const OperationContext& context) {
        return extraction.run(context);
    };
    quickLook.succeeded = [this, owner, id](std::filesystem::path& local) {
        setIsLoadingPreview(false);
        if (isShowing(owner, id)) setPreviewLocalFileURL(pathText(local));
        presentQuickLook(pathText(local));
    };
    // Any failure, a password problem included, is a notice: the sheet is not used here.
    quickLook.failed = [this](const std::exception_ptr&) {
        setIsLoadingPreview(false);
        // The failure is left to the runner, which shows it as a notice.
        return false;
    };
    quickLook.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(quickLook));
}

void EntryPreviewer::presentQuickLook(const QString& path) {
    // The path is stored in the data source that `quickLookCoordinator` exposes before the window
    // is asked to show it.
    quickLook_.previewURL = path;
    desktop_.showQuickLook(path);
}

// --- Checksums ------------------------------------------------------------------------

void EntryPreviewer::computeChecksums(const ArchiveEntry& entry) {
    if (!tab_ || entry.isDirectory()) return;
    setIsComputingChecksums(true);
    // Old results are cleared first, so the previous entry's checksums are not shown while this
    // runs.
    setActiveChecksums(std::nullopt);
    cacheRootReady([](const QString&) {
        // The extraction reports the same problem in its own words.
    });
    const QString id = idOf(entry);
    const std::weak_ptr<ArchiveTabSession> owner = tab_;
    const Extraction extraction(engine_, *tab_, entry);

    Operation<ChecksumResult> checksums;
    checksums.tab = tab_->work;
    checksums.subject = subjectOf(*tab_, entry);
    // Written only for the entry still selected in the tab it was computed for; a change of
    // selection has already cleared these values.
    checksums.stillWanted = [this, owner, id] { return isSelected(owner, id); };
    checksums.work = [extraction](const OperationContext& context) {
        const std::filesystem::path local = extraction.run(context);
        // Extraction and hashing run in one piece of work; the extracted path is kept too, so it
        // can serve as the preview copy.
        return ChecksumResult{pathText(local), ChecksumService::compute(local)};
    };
    checksums.succeeded = [this](ChecksumResult& result) {
        setIsComputingChecksums(false);
        // With the path stored, a later open or quick look of the same previewed entry reuses this
        // copy through `existingCopyOf`.
        setPreviewLocalFileURL(result.localFile);
        setActiveChecksums(result.report);
    };
    checksums.failed = [this](const std::exception_ptr&) {
        // Only the busy flag is cleared here; the failure, a password problem included, goes back
        // to the runner.
        setIsComputingChecksums(false);
        return false;
    };
    checksums.resumeAfterPassword = PendingPasswordAction::computeChecksums(entry).forTab(owner);
    checksums.passwordWasGiven = extraction.password.has_value();
    checksums.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(checksums));
}

// --- Setters --------------------------------------------------------------------------

void EntryPreviewer::setPreviewedEntryID(const std::optional<QString>& id) {
    // Each setter returns early on an equal value, so `reset`, which calls all of them, signals
    // only for fields that were not already clear.
    if (previewedEntryID_ == id) return;
    previewedEntryID_ = id;
    emit previewedEntryIDChanged();
}
void EntryPreviewer::setPreviewImage(std::optional<QImage> image) {
    // Only none-to-none is skipped; setting any image, even an identical one, emits the signal.
    if (!previewImage_ && !image) return;
    previewImage_ = std::move(image);
    emit previewImageChanged();
}
void EntryPreviewer::setPreviewText(std::optional<QString> text) {
    if (previewText_ == text) return;
    previewText_ = std::move(text);
    emit previewTextChanged();
}
void EntryPreviewer::setPreviewLocalFileURL(const std::optional<QString>& path) {
    if (previewLocalFileURL_ == path) return;
    previewLocalFileURL_ = path;
    emit previewLocalFileURLChanged();
}
void EntryPreviewer::setIsLoadingPreview(bool loading) {
    if (isLoadingPreview_ == loading) return;
    isLoadingPreview_ = loading;
    emit isLoadingPreviewChanged();
}
void EntryPreviewer::setPreviewRequiresManualLoad(bool manual) {
    if (previewRequiresManualLoad_ == manual) return;
    previewRequiresManualLoad_ = manual;
    emit previewRequiresManualLoadChanged();
}
void EntryPreviewer::setPreviewErrorText(const std::optional<QString>& text) {
    if (previewErrorText_ == text) return;
    previewErrorText_ = text;
    emit previewErrorTextChanged();
}
void EntryPreviewer::setActiveChecksums(const std::optional<FileChecksumReport>& report) {
    if (activeChecksums_ == report) return;
    activeChecksums_ = report;
    emit activeChecksumsChanged();
}
void EntryPreviewer::setIsComputingChecksums(bool computing) {
    if (isComputingChecksums_ == computing) return;
    isComputingChecksums_ = computing;
    emit isComputingChecksumsChanged();
}

}  // namespace kelvane::app
