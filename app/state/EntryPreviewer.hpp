// Looking at one entry of the shown tab: the inspector's preview, opening it with the
// desktop, the quick-look window and its checksums, all on a copy extracted into the tab's
// cache folder. Every result is tagged with the tab session it was made for (a listing read
// again is a new session) and with its entry, and is dropped when either is no longer shown;
// the work itself is the tab's, so closing the tab stops it.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/ArchiveEngineService.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/FileChecksumReport.hpp"
#include "state/QuickLookDataSource.hpp"

namespace kelvane {
class ProcessCancellationToken;
}

namespace kelvane::app {

class ArchiveTabSession;
class CacheFolders;
class DesktopServices;
class NoticeBoard;
class OperationRunner;

class EntryPreviewer final : public QObject {
    Q_OBJECT

public:
    // Larger entries, and every entry of a solid archive, wait for the user's Load.
    static constexpr std::int64_t kAutomaticPreviewByteLimit = 15 * 1024 * 1024;
    static constexpr std::int64_t kTextPreviewByteLimit = 200000;

    // Everything given must outlive the previewer.
    EntryPreviewer(OperationRunner& runner, DesktopServices& desktop, NoticeBoard& notices,
                   const CacheFolders& cache, QObject* parent = nullptr);

    [[nodiscard]] static bool isPreviewable(const ArchiveEntry& entry);

    [[nodiscard]] const std::optional<QString>& previewedEntryID() const {
        return previewedEntryID_;
    }
    [[nodiscard]] const std::optional<QImage>& previewImage() const { return previewImage_; }
    [[nodiscard]] const std::optional<QString>& previewText() const { return previewText_; }
    [[nodiscard]] const std::optional<QString>& previewLocalFileURL() const {
        return previewLocalFileURL_;
    }
    [[nodiscard]] bool isLoadingPreview() const { return isLoadingPreview_; }
    [[nodiscard]] bool previewRequiresManualLoad() const { return previewRequiresManualLoad_; }
    [[nodiscard]] const std::optional<QString>& previewErrorText() const {
        return previewErrorText_;
    }
    [[nodiscard]] const std::optional<FileChecksumReport>& activeChecksums() const {
        return activeChecksums_;
    }
    [[nodiscard]] bool isComputingChecksums() const { return isComputingChecksums_; }
    [[nodiscard]] const QuickLookDataSource& quickLookCoordinator() const { return quickLook_; }

    // The tab whose entries are looked at from now on (none: no archive shown). Whatever was
    // shown or running for the tab before is let go.
    void show(std::shared_ptr<ArchiveTabSession> tab);
    // Back to no preview; a running preview extraction is stopped.
    void reset();
    void preparePreview(const ArchiveEntry& entry, bool forceLoad);
    void openEntryDirectly(const ArchiveEntry& entry);
    // Who takes a copy made for opening: by default the desktop opens it.
    using OpenedFileHandler = std::function<void(const std::shared_ptr<ArchiveTabSession>&,
                                                 const ArchiveEntry&, const QString&)>;
    void setOpenedFileHandler(OpenedFileHandler handler);
    void toggleQuickLook(const ArchiveEntry& entry);
    void presentQuickLook(const QString& path);
    void computeChecksums(const ArchiveEntry& entry);

signals:
    void previewedEntryIDChanged();
    void previewImageChanged();
    void previewTextChanged();
    void previewLocalFileURLChanged();
    void isLoadingPreviewChanged();
    void previewRequiresManualLoadChanged();
    void previewErrorTextChanged();
    void activeChecksumsChanged();
    void isComputingChecksumsChanged();

private:
    // A copy of `entry` extracted for the shown tab, when one still exists.
    [[nodiscard]] std::optional<QString> existingCopyOf(const QString& entryID) const;
    // Whether results for `entryID`, started for `tab`, still belong on the screen.
    [[nodiscard]] bool isShowing(const std::weak_ptr<ArchiveTabSession>& tab,
                                 const QString& entryID) const;
    [[nodiscard]] bool isSelected(const std::weak_ptr<ArchiveTabSession>& tab,
                                  const QString& entryID) const;
    // Deals with a failed preview unless the password sheet is to ask; answers whether it did.
    bool previewFailed(const std::exception_ptr& failure, bool forceLoad);
    // Makes sure the cache root exists; false (after reporting through `failed`) if not.
    template <class Failed>
    bool cacheRootReady(Failed failed);

    void opened(const std::shared_ptr<ArchiveTabSession>& tab, const ArchiveEntry& entry,
                const QString& localFile);
    void setPreviewedEntryID(const std::optional<QString>& id);
    void setPreviewImage(std::optional<QImage> image);
    void setPreviewText(std::optional<QString> text);
    void setPreviewLocalFileURL(const std::optional<QString>& path);
    void setIsLoadingPreview(bool loading);
    void setPreviewRequiresManualLoad(bool manual);
    void setPreviewErrorText(const std::optional<QString>& text);
    void setActiveChecksums(const std::optional<FileChecksumReport>& report);
    void setIsComputingChecksums(bool computing);

    OperationRunner& runner_;
    DesktopServices& desktop_;
    NoticeBoard& notices_;
    const CacheFolders& cache_;
    ArchiveEngineService engine_;
    std::shared_ptr<ArchiveTabSession> tab_;
    OpenedFileHandler openedFileHandler_;
    // Counts preview requests: a preview result is shown only for the latest one.
    std::uint64_t previewRequest_ = 0;
    // Stops the running preview extraction; quick look and checksums run to the end.
    std::shared_ptr<ProcessCancellationToken> previewCancellation_;

    std::optional<QString> previewedEntryID_;
    std::optional<QImage> previewImage_;
    std::optional<QString> previewText_;
    std::optional<QString> previewLocalFileURL_;
    bool isLoadingPreview_ = false;
    bool previewRequiresManualLoad_ = false;
    std::optional<QString> previewErrorText_;
    std::optional<FileChecksumReport> activeChecksums_;
    bool isComputingChecksums_ = false;
    QuickLookDataSource quickLook_;
};

}  // namespace kelvane::app
