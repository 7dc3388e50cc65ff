// Looking at one entry: the inspector's preview, opening it with the desktop, the
// quick-look window and checksums, all on a copy extracted into the tab's cache folder.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <filesystem>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ChecksumService.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/BackgroundTask.hpp"
#include "state/DesktopServices.hpp"
#include "state/EngineFailure.hpp"
#include "state/TextPreviewDecoder.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

QString entryID(const ArchiveEntry& entry) {
    // Built with the id's explicit size, as UTF-8, since the view need not end in a null.
    return QString::fromUtf8(entry.id().data(), static_cast<qsizetype>(entry.id().size()));
}

// Carries the extracted file's path, plus a decoded image or text, from the worker back to the
// callback; both stay empty for categories other than image and codeText.
struct PreviewResult {
    QString localFile;
    std::optional<QImage> image;
    std::optional<QString> text;
};

}  // namespace

bool ArchiveViewModel::isPreviewable(const ArchiveEntry& entry) {
    // A symbolic link has no content of its own; the inspector shows its target.
    if (entry.isDirectory() || entry.isSymbolicLink()) return false;
    // Images and text are previewable by category, and PDFs by the exact extension "pdf".
    const ArchiveFileCategory category = entry.category();
    return category == ArchiveFileCategory::image || category == ArchiveFileCategory::codeText ||
           entry.fileExtension() == "pdf";
}

void ArchiveViewModel::preparePreview(const ArchiveEntry& entry, bool forceLoad) {
    // Old preview state is cleared first, so a directory or an unpreviewable entry leaves nothing
    // stale.
    resetPreviewState();
    if (!listing_ || entry.isDirectory()) return;
    const QString id = entryID(entry);
    // The id is set before the previewable check, so an unpreviewable file still becomes the
    // previewed entry.
    setPreviewedEntryID(id);
    if (!isPreviewable(entry)) return;
    // Loads on its own only when small enough and the archive is not solid; e.g. a small file in a
    // solid archive waits for a manual load, and forceLoad skips both tests.
    const bool loadNow = forceLoad || (entry.uncompressedSize() <= kAutomaticPreviewByteLimit &&
                                       !listing_->info().isSolid);
    if (!loadNow) {
        setPreviewRequiresManualLoad(true);
        return;
    }

    try {
        ensureCacheRoot();
    } catch (...) {
        setPreviewErrorText(EngineFailure::text(std::current_exception()));
        return;
    }
    // A fresh token per preview, kept in previewCancellation_ and captured by the work.
    previewCancellation_ = std::make_shared<ProcessCancellationToken>();
    setIsLoadingPreview(true);
    const TokenPointer token = previewCancellation_;
    // Listing, engine, password and cache folder are copied so the worker captures no member of
    // this object.
    const ArchiveListing listing = *listing_;
    const ArchiveEngineService engine = engine_;
    const std::optional<std::string> password = sessionPassword_;
    const QString cache = cacheFolder();
    const ArchiveFileCategory category = entry.category();
    previewTask_ = BackgroundTask::run(
        this,
        [engine, listing, entry, password, cache, token, category](const TaskHandle&) {
            const std::filesystem::path local = engine.extractSingleFileToCache(
                listing, entry, password, cache.toStdString(), token);
            PreviewResult result;
            result.localFile = QString::fromStdString(local.string());
            // A cancelled extraction returns just the path, with nothing decoded.
            if (token->isCancelled()) return result;
            if (category == ArchiveFileCategory::codeText) {
                // Text is read only up to kTextPreviewByteLimit.
                result.text =
                    TextPreviewDecoder::readPreview(result.localFile, kTextPreviewByteLimit);
            } else if (category == ArchiveFileCategory::image) {
                QImageReader reader(result.localFile);
                // Auto-transform applies the image's stored orientation, so photos show upright.
                reader.setAutoTransform(true);
                QImage image = reader.read();
                // An unreadable image leaves image empty rather than failing the task.
                if (!image.isNull()) result.image = std::move(image);
            }
            return result;
        },
        [this, id, forceLoad, entry](TaskOutcome<PreviewResult> outcome) {
            if (outcome.succeeded()) {
                // A result for an entry that is no longer previewed is dropped.
                if (previewedEntryID_ != id) return;
                deliverPreview(id, outcome.value->localFile, std::move(outcome.value->image),
                               std::move(outcome.value->text));
                return;
            }
            const auto kind = EngineFailure::kindOf(outcome.failure);
            // A missing password asks only when the load was forced; an automatic preview just
            // waits for a manual load.
            if (kind == ArchiveEngineError::Case::passwordRequired) {
                setIsLoadingPreview(false);
                if (forceLoad) {
                    requestPassword(PendingPasswordAction::previewEntry(entry), std::nullopt);
                } else {
                    setPreviewRequiresManualLoad(true);
                }
                return;
            }
            // A wrong password asks again, with the failure's text.
            if (kind == ArchiveEngineError::Case::wrongPassword) {
                setIsLoadingPreview(false);
                requestPassword(PendingPasswordAction::previewEntry(entry),
                                EngineFailure::text(outcome.failure));
                return;
            }
            if (previewedEntryID_ != id) return;
            setIsLoadingPreview(false);
            setPreviewErrorText(EngineFailure::text(outcome.failure));
        });
}

void ArchiveViewModel::deliverPreview(const QString& entryID, const QString& localFile,
                                      std::optional<QImage> image, std::optional<QString> text) {
    if (previewedEntryID_ != entryID) return;
    // The finished task handle is released here.
    previewTask_.reset();
    setIsLoadingPreview(false);
    setPreviewLocalFileURL(localFile);
    previewImage_ = std::move(image);
    emit previewImageChanged();
    previewText_ = std::move(text);
    emit previewTextChanged();
}

void ArchiveViewModel::openEntryDirectly(const ArchiveEntry& entry) {
    if (!listing_ || entry.isDirectory()) return;
    const QString id = entryID(entry);
    // The preview's extracted copy is reused when it belongs to this entry and still exists; if
    // the file was removed, the entry is extracted again.
    if (previewLocalFileURL_ && previewedEntryID_ == id &&
        QFileInfo::exists(*previewLocalFileURL_)) {
        desktop_.openUrl(QUrl::fromLocalFile(*previewLocalFileURL_));
        return;
    }
    const QString name =
        QString::fromUtf8(entry.name().data(), static_cast<qsizetype>(entry.name().size()));
    try {
        ensureCacheRoot();
    } catch (...) {
        showToast(EngineFailure::text(std::current_exception()), true);
        return;
    }
    // Unlike the preview, this shows the busy display with the entry's size, and its token comes
    // from enterBusy.
    const TokenPointer token = enterBusy(ViewModelText::t("Opening entry…", "Dosya açılıyor…"),
                                         name, entry.uncompressedSize(), false);
    const ArchiveListing listing = *listing_;
    const ArchiveEngineService engine = engine_;
    const std::optional<std::string> password = sessionPassword_;
    const QString cache = cacheFolder();
    BackgroundTask::run(
        this,
        [engine, listing, entry, password, cache, token](const TaskHandle&) {
            return engine.extractSingleFileToCache(listing, entry, password, cache.toStdString(),
                                                   token);
        },
        [this, id, entry](TaskOutcome<std::filesystem::path> outcome) {
            // Busy ends before any outcome is handled.
            finishBusy();
            if (outcome.succeeded()) {
                const QString local = QString::fromStdString(outcome.value->string());
                if (previewedEntryID_ == id) setPreviewLocalFileURL(local);
                desktop_.openUrl(QUrl::fromLocalFile(local));
                return;
            }
            // A cancelled open says nothing.
            if (EngineFailure::kindOf(outcome.failure) == ArchiveEngineError::Case::cancelled) {
                return;
            }
            // True means the failure was taken as a password case with open-directly pending;
            // otherwise the error is shown.
            if (requestPasswordAfter(outcome.failure,
                                     PendingPasswordAction::openEntryDirectly(entry))) {
                return;
            }
            showToast(EngineFailure::text(outcome.failure), true);
        });
}

void ArchiveViewModel::toggleQuickLookForSelection() {
    const std::optional<ArchiveEntry> entry = primarySelectedEntry();
    if (!entry || entry->isDirectory() || !listing_) return;
    // The call toggles: a visible quick look closes instead of opening.
    if (desktop_.isQuickLookVisible()) {
        desktop_.closeQuickLook();
        return;
    }
    const QString id = entryID(*entry);
    if (previewLocalFileURL_ && previewedEntryID_ == id &&
        QFileInfo::exists(*previewLocalFileURL_)) {
        presentQuickLook(*previewLocalFileURL_);
        return;
    }
    setIsLoadingPreview(true);
    const ArchiveListing listing = *listing_;
    const ArchiveEngineService engine = engine_;
    const std::optional<std::string> password = sessionPassword_;
    const QString cache = cacheFolder();
    // Quick look has no Cancel; the token only lets quitting stop the tool.
    auto token = std::make_shared<ProcessCancellationToken>();
    // The token stays in backgroundTokens_ until the callback erases it.
    backgroundTokens_.push_back(token);
    // Errors from ensureCacheRoot are swallowed; the task runs regardless.
    try {
        ensureCacheRoot();
    } catch (...) {
    }
    BackgroundTask::run(
        this,
        [engine, listing, entry = *entry, password, cache, token](const TaskHandle&) {
            return engine.extractSingleFileToCache(listing, entry, password, cache.toStdString(),
                                                   token);
        },
        [this, id, token](TaskOutcome<std::filesystem::path> outcome) {
            std::erase(backgroundTokens_, token);
            setIsLoadingPreview(false);
            if (!outcome.succeeded()) {
                showToast(EngineFailure::text(outcome.failure), true);
                return;
            }
            const QString local = QString::fromStdString(outcome.value->string());
            // The extracted file becomes the preview's copy only if this entry is still previewed,
            // so a later open or quick look can reuse it.
            if (previewedEntryID_ == id) setPreviewLocalFileURL(local);
            presentQuickLook(local);
        });
}

void ArchiveViewModel::presentQuickLook(const QString& path) {
    // The coordinator keeps the shown path.
    quickLookCoordinator_.previewURL = path;
    desktop_.showQuickLook(path);
}

void ArchiveViewModel::computeChecksums(const ArchiveEntry& entry) {
    if (!listing_ || entry.isDirectory()) return;
    setIsComputingChecksums(true);
    // Old checksums are cleared while the new ones are worked out.
    setActiveChecksums(std::nullopt);
    const QString id = entryID(entry);
    const ArchiveListing listing = *listing_;
    const ArchiveEngineService engine = engine_;
    const std::optional<std::string> password = sessionPassword_;
    const QString cache = cacheFolder();
    auto token = std::make_shared<ProcessCancellationToken>();
    backgroundTokens_.push_back(token);
    try {
        ensureCacheRoot();
    } catch (...) {
    }
    // Pairs the extracted path with its report so the callback gets both.
    struct ChecksumResult {
        QString localFile;
        FileChecksumReport report;
    };
    BackgroundTask::run(
        this,
        [engine, listing, entry, password, cache, token](const TaskHandle&) {
            const std::filesystem::path local = engine.extractSingleFileToCache(
                listing, entry, password, cache.toStdString(), token);
            // Checksums are computed on the extracted copy, inside the worker.
            return ChecksumResult{QString::fromStdString(local.string()),
                                  ChecksumService::compute(local)};
        },
        [this, id, entry, token](TaskOutcome<ChecksumResult> outcome) {
            std::erase(backgroundTokens_, token);
            if (outcome.succeeded()) {
                // The result is applied only if the same entry is still the primary selection.
                const std::optional<ArchiveEntry> selected = primarySelectedEntry();
                if (!selected || entryID(*selected) != id) return;
                setIsComputingChecksums(false);
                setPreviewLocalFileURL(outcome.value->localFile);
                setActiveChecksums(outcome.value->report);
                return;
            }
            // A failure clears the computing flag, then either asks for a password with checksums
            // pending or shows a toast.
            setIsComputingChecksums(false);
            if (requestPasswordAfter(outcome.failure,
                                     PendingPasswordAction::computeChecksums(entry))) {
                return;
            }
            showToast(EngineFailure::text(outcome.failure), true);
        });
}

}  // namespace kelvane::app
