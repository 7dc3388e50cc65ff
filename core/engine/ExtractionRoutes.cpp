#include "engine/ExtractionRoutes.hpp"

#include <optional>
#include <span>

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

bool hasPassword(const ExtractArchiveOptions& options) {
    return options.password && !options.password->empty();
}

// RAR before version 5 stores no check of the password: with a wrong one the unarchiver
// decrypts garbage and reports the entries as damaged or cut short. The listing knows the
// data is encrypted, so with a password given that is what is wrong.
bool isUncheckedRarPassword(const ArchiveListing& listing, const ExtractArchiveOptions& options) {
    return hasPassword(options) && listing.info().hasEncryptedEntries &&
           UnicodeText::uppercased(listing.info().formatName) == "RAR";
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
                const IsolatedVolumes view(IsolatedVolumes::volumesOf(listing));
                try {
                    ArchiveExtractor::extractWithUnar(view.listingFor(listing), selectedEntries,
                                                      destination, options, cancellation,
                                                      onProgress, searchFolders, routeRun);
                } catch (const ArchiveEngineError& error) {
                    // What the archive's own folder shows (a volume missing from the set)
                    // says more than the unarchiver in its private folder could.
                    if (error.kind() != ArchiveEngineError::Case::processFailed) throw;
                    if (const auto problem = ArchiveFailureDiagnosis::fileProblem(listing.info().url)) {
                        throw ArchiveEngineError::processFailed(*problem + "\n" + error.payload());
                    }
                    throw;
                }
            } else {
                ArchiveExtractor::extractWithUnar(listing, selectedEntries, destination, options,
                                                  cancellation, onProgress, searchFolders,
                                                  routeRun);
            }
        } catch (const ArchiveEngineError& error) {
            if (error.kind() == ArchiveEngineError::Case::processFailed &&
                isUncheckedRarPassword(listing, options)) {
                throw ArchiveEngineError::wrongPassword();
            }
            throw;
        }
        return;
    }
    ArchiveExtractor::extractWithSevenZip(listing, selectedEntries, destination, options,
                                          cancellation, onProgress, searchFolders, routeRun);
}

}  // namespace

bool needsIsolation(const ArchiveListing& listing) {
    return !listing.info().volumes.empty() ||
           UnicodeText::uppercased(listing.info().formatName).find("RAR") != std::string::npos;
}

void run(const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
         const fs::path& destination, const ExtractArchiveOptions& options,
         const std::shared_ptr<ProcessCancellationToken>& cancellation,
         const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
         const ExtractionRouteRun& routeRun) {
    std::vector<ArchiveEntry> selection;
    if (!selectedEntries.empty() && listing.tree()) {
        selection = listing.tree()->descendantEntries(selectedEntries);
    }
    const std::span<const ArchiveEntry> targets =
        selectedEntries.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                : std::span<const ArchiveEntry>(selection);
    const bool renamesOnConflict = !listing.info().extractEngine.isBsdtar();
    if (!ExtractionStaging::isNeeded(targets, renamesOnConflict, options.overwriteMode)) {
        runTool(listing, selectedEntries, destination, options, cancellation, onProgress,
                searchFolders, routeRun);
        return;
    }

    const ExtractionStaging staging(destination);
    ExtractArchiveOptions inside = options;
    inside.destinationFolder = staging.path();
    inside.overwriteMode = ExtractOverwriteMode::overwrite;
    const auto place = [&] {
        if (listing.info().nameEncoding) {
            staging.restoreDecodedNames(targets, *listing.info().nameEncoding);
        }
        staging.moveInto(options.overwriteMode);
    };
    try {
        runTool(listing, selectedEntries, staging.path(), inside, cancellation, onProgress,
                searchFolders, routeRun);
    } catch (const ArchiveEngineError& error) {
        // Damage leaves what was written for the caller to judge; anything else leaves
        // nothing.
        if (error.kind() == ArchiveEngineError::Case::processFailed) place();
        throw;
    }
    place();
}

}  // namespace kelvane::ExtractionRoutes
