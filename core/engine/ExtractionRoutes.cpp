/*
 * Runs the tool chosen for an extraction. run expands the selection and asks ExtractionStaging
 * whether a staging folder is needed. If it is not, the tool writes straight into the destination.
 * Otherwise the tool writes into the staging folder with overwrite on, and the results are renamed
 * back, trimmed after damage and moved in under the person's overwrite mode. runTool picks the
 * tool from the listing's extract engine: bsdtar goes to TarStreamExtractor, the unarchiver to
 * extractWithUnar with hard-link repair and password mapping, and everything else to 7-Zip.
 */
#include "engine/ExtractionRoutes.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ExtractionStaging.hpp"
#include "engine/IsolatedVolumes.hpp"
#include "engine/TarStreamExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane::ExtractionRoutes {
namespace {

namespace fs = std::filesystem;

// A password that is present but empty counts as none.
bool hasPassword(const ExtractArchiveOptions& options) {
    return options.password && !options.password->empty();
}

// RAR before version 5 stores no check of the password: with a wrong one the unarchiver
// decrypts garbage and reports the entries as damaged or cut short. The listing knows the
// data is encrypted, so with a password given that is what is wrong.
bool isUncheckedRarPassword(const ArchiveListing& listing, const ExtractArchiveOptions& options) {
    // Only a format name that uppercases to exactly "RAR" qualifies, unlike needsIsolation, which
    // accepts any name containing it.
    return hasPassword(options) && listing.info().hasEncryptedEntries &&
           UnicodeText::uppercased(listing.info().formatName) == "RAR";
}

// The unarchiver writes a RAR hard link as a symbolic link whose text is the target's
// path from the archive's root, which points nowhere below the root. Where the target was
// written, the link becomes the hard link the archive holds.
void relinkHardLinks(const ArchiveListing& listing,
                     const std::vector<ArchiveEntry>& selectedEntries,
                     const fs::path& destination) {
    // A selection is expanded to its descendants so hard links inside selected folders are
    // handled. With no tree, a non-empty selection leaves this empty and nothing is relinked.
    std::vector<ArchiveEntry> selection;
    if (!selectedEntries.empty() && listing.tree()) {
        selection = listing.tree()->descendantEntries(selectedEntries);
    }
    const std::span<const ArchiveEntry> targets =
        selectedEntries.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                : std::span<const ArchiveEntry>(selection);
    // Rejects empty, absolute and climbing paths. "a/../../b" normalizes to "../b" and is
    // rejected, while "a/./b" becomes "a/b" and passes.
    const auto inside = [](std::string_view path) {
        const fs::path normal = fs::path(path).lexically_normal();
        return !path.empty() && normal.is_relative() && !normal.empty() &&
               *normal.begin() != fs::path("..");
    };
    for (const ArchiveEntry& entry : targets) {
        if (entry.kind() != ArchiveEntryKind::hardLink || !entry.linkTarget()) continue;
        if (!inside(entry.id()) || !inside(*entry.linkTarget())) continue;
        const fs::path link = destination / fs::path(entry.id());
        const fs::path target = destination / fs::path(*entry.linkTarget());
        std::error_code error;
        // Acts only where the unarchiver left a symbolic link and the target exists as a regular
        // file. Anything else is left as written.
        if (!fs::is_symlink(fs::symlink_status(link, error))) continue;
        if (!fs::is_regular_file(fs::symlink_status(target, error))) continue;
        // The link must go first, because create_hard_link fails when the name is already taken.
        fs::remove(link, error);
        if (error) continue;
        fs::create_hard_link(target, link, error);
        // A folder that takes no hard links gets a copy of the bytes instead.
        if (error) fs::copy_file(target, link, error);
    }
}

void runTool(const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
             const fs::path& destination, const ExtractArchiveOptions& options,
             const std::shared_ptr<ProcessCancellationToken>& cancellation,
             const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
             const ExtractionRouteRun& routeRun) {
    const ArchiveEngineKind engine = listing.info().extractEngine;
    if (engine.isBsdtar()) {
        TarStreamExtractor::extract(listing, selectedEntries, destination, options, cancellation,
                                    onProgress, searchFolders, routeRun);
        return;
    }
    if (engine == ArchiveEngineKind::unarchiver) {
        try {
            if (needsIsolation(listing)) {
                // The view is kept alive across the call because the listing it hands out is only
                // used during the extraction.
                const IsolatedVolumes view(IsolatedVolumes::volumesOf(listing));
                try {
                    ArchiveExtractor::extractWithUnar(view.listingFor(listing), selectedEntries,
                                                      destination, options, cancellation,
                                                      onProgress, searchFolders, routeRun);
                } catch (const ArchiveEngineError& error) {
                    // What the archive's own folder shows (a volume missing from the set)
                    // says more than the unarchiver in its private folder could.
                    if (error.kind() != ArchiveEngineError::Case::processFailed) throw;
                    if (const auto problem =
                            ArchiveFailureDiagnosis::fileProblem(listing.info().url)) {
                        // The file problem comes first and the tool's own payload follows on the
                        // next line.
                        throw ArchiveEngineError::processFailed(*problem + "\n" + error.payload());
                    }
                    throw;
                }
            } else {
                ArchiveExtractor::extractWithUnar(listing, selectedEntries, destination, options,
                                                  cancellation, onProgress, searchFolders,
                                                  routeRun);
            }
            // Runs only after the tool succeeds. A throw skips it.
            relinkHardLinks(listing, selectedEntries, destination);
        } catch (const ArchiveEngineError& error) {
            // This also catches the error rethrown from the isolated branch. Damage in an
            // encrypted old RAR with a password given is reported as a wrong password even when a
            // file problem was attached.
            if (error.kind() == ArchiveEngineError::Case::processFailed &&
                isUncheckedRarPassword(listing, options)) {
                throw ArchiveEngineError::wrongPassword();
            }
            throw;
        }
        return;
    }
    // Every engine that is neither bsdtar nor the unarchiver goes to 7-Zip.
    ArchiveExtractor::extractWithSevenZip(listing, selectedEntries, destination, options,
                                          cancellation, onProgress, searchFolders, routeRun);
}

}  // namespace

// True when the listing names volumes, or when the format name contains "RAR" in any case.
bool needsIsolation(const ArchiveListing& listing) {
    return !listing.info().volumes.empty() ||
           UnicodeText::uppercased(listing.info().formatName).find("RAR") != std::string::npos;
}

void run(const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
         const fs::path& destination, const ExtractArchiveOptions& options,
         const std::shared_ptr<ProcessCancellationToken>& cancellation,
         const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
         const ExtractionRouteRun& routeRun) {
    // Expands the selection the same way relinkHardLinks does, so staging checks the same entries
    // the tool writes.
    std::vector<ArchiveEntry> selection;
    if (!selectedEntries.empty() && listing.tree()) {
        selection = listing.tree()->descendantEntries(selectedEntries);
    }
    const std::span<const ArchiveEntry> targets =
        selectedEntries.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                : std::span<const ArchiveEntry>(selection);
    // Only bsdtar is treated as not renaming on conflict. isNeeded weighs this together with the
    // overwrite mode.
    const bool renamesOnConflict = !listing.info().extractEngine.isBsdtar();
    if (!ExtractionStaging::isNeeded(targets, renamesOnConflict, options.overwriteMode)) {
        runTool(listing, selectedEntries, destination, options, cancellation, onProgress,
                searchFolders, routeRun);
        return;
    }

    const ExtractionStaging staging(destination);
    ExtractArchiveOptions inside = options;
    inside.destinationFolder = staging.path();
    // The tool always overwrites inside the staging folder. The person's overwrite mode is applied
    // only when moveInto places the files.
    inside.overwriteMode = ExtractOverwriteMode::overwrite;
    // Decoded names are restored first, so dropping incomplete files and moving into the
    // destination both work on the restored names.
    const auto place = [&](bool toolFailed) {
        if (listing.info().nameEncoding) {
            staging.restoreDecodedNames(targets, *listing.info().nameEncoding);
        }
        if (toolFailed) staging.dropIncompleteFiles(targets);
        staging.moveInto(options.overwriteMode);
    };
    try {
        runTool(listing, selectedEntries, staging.path(), inside, cancellation, onProgress,
                searchFolders, routeRun);
    } catch (const ArchiveEngineError& error) {
        // Damage leaves what was written for the caller to judge; anything else leaves
        // nothing.
        if (error.kind() == ArchiveEngineError::Case::processFailed) place(true);
        // The original error is rethrown after placing, so the caller still sees the damage.
        throw;
    }
    // A successful run is placed without dropping any file.
    place(false);
}

}  // namespace kelvane::ExtractionRoutes
