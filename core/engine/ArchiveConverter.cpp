/*
 * Converts an archive into another format by unpacking it whole into a private temporary folder
 * and packing that folder's top-level items into the destination with ArchiveCreator. The source
 * is locked for reading unless it shares its lock file with the destination, where the creator's
 * own lock covers both. Progress is split in two: extraction reports are scaled into the range
 * from zero to kExtractionShare, and creation reports into the range from kCreationStart to one.
 * WorkFolder removes the unpacked copy when the call ends, whether it returns or throws.
 */
#include "engine/ArchiveConverter.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <system_error>
#include <vector>

#include "engine/ArchiveCreator.hpp"
#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveLock.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "platform/AppFolders.hpp"
#include "platform/Uuid.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// The unpacked archive, private to this user, removed with everything in it at the end.
class WorkFolder final {
public:
    // The random text keeps concurrent conversions apart, and the folder is made private before
    // anything is unpacked into it.
    WorkFolder() : path_(fs::temp_directory_path() / ("KelvaneConvert-" + Uuid::randomText())) {
        AppFolders::ensurePrivateFolder(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        // Errors are swallowed so the destructor cannot throw, for instance while unwinding from a
        // failed extraction.
        fs::remove_all(path_, ignored);
    }
    // Copying is deleted because two copies would each remove the same folder.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<fs::path> childrenOf(const fs::path& folder) {
    std::vector<fs::path> children;
    std::error_code error;
    // The error_code overloads never throw; the loop stops at the first error. An unreadable
    // folder therefore gives an empty list, which convertArchive reports as having no entries.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        children.push_back(it->path());
    }
    return children;
}

}  // namespace

fs::path ArchiveConverter::convertArchive(
    const ArchiveListing& listing, const fs::path& destination, const CreateArchiveOptions& options,
    const std::optional<std::string>& sourcePassword,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders) {
    // The source is read whole; a change to it meanwhile would be half in the new archive. An
    // archive converted into its own place is locked once, for the writing.
    std::optional<ArchiveLock> sourceLock;
    if (ArchiveLock::lockFileFor(listing.info().url, ArchiveLock::Place::archive) !=
        ArchiveLock::lockFileFor(destination, ArchiveLock::Place::archive)) {
        sourceLock.emplace(ArchiveLock::acquire(listing.info().url, ArchiveLock::Place::archive,
                                                true, cancellation, onProgress));
    }
    // Declared after the lock, so the unpacked copy is removed while the source lock is still
    // held.
    const WorkFolder work;

    ExtractArchiveOptions extraction{work.path()};
    // Entries land directly at the top of the work folder, and each top-level item is later stored
    // under its own name, so paths in the new archive match the old ones.
    extraction.smartSubfolder = false;
    extraction.overwriteMode = ExtractOverwriteMode::overwrite;
    extraction.password = sourcePassword;
    ProgressHandler extractionProgress;
    if (onProgress) {
        // Fractions are clamped before scaling: a report of 1.5 counts as 1.0 and becomes
        // kExtractionShare, and 0.5 becomes half of it.
        extractionProgress = [&onProgress](const ProgressReport& report) {
            onProgress({std::clamp(report.fraction, 0.0, 1.0) * kExtractionShare, report.detail});
        };
    }
    (void)ArchiveExtractor::extract(listing, {}, extraction, cancellation, extractionProgress,
                                    searchFolders);

    // An archive that unpacks to nothing is refused here rather than producing an empty archive.
    const std::vector<fs::path> children = childrenOf(work.path());
    if (children.empty()) {
        throw ArchiveEngineError::processFailed("Archive had no entries to convert.");
    }

    ProgressHandler creationProgress;
    if (onProgress) {
        // Maps creation's zero-to-one onto kCreationStart-to-one, so a report of 0.5 becomes
        // kCreationStart plus half of the remaining span.
        creationProgress = [&onProgress](const ProgressReport& report) {
            onProgress(
                {kCreationStart + std::clamp(report.fraction, 0.0, 1.0) * (1.0 - kCreationStart),
                 report.detail});
        };
    }
    // Links that came out of the source are packed again as links, never as the items they point
    // to.
    const fs::path written = ArchiveCreator::createArchive(
        children, destination, options, cancellation, creationProgress, searchFolders,
        ArchiveCreator::LinkHandling::storeLinks);
    notifyProgress(onProgress, 1.0);
    return written;
}

}  // namespace kelvane
