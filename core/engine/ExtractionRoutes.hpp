// The tool run of an extraction, by the listing's extract engine: bsdtar (tar streams,
// packages, RAR it reads, compressed disc images), the unarchiver (in a private folder that
// holds only the archive's own volumes), or 7-Zip. Where the tool cannot write what the
// listing promises by itself (names decoded from a legacy character set, renaming on
// conflict for bsdtar), it writes into a staging folder first (ExtractionStaging).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/ExtractionRouteRun.hpp"
#include "engine/ProgressHandler.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane::ExtractionRoutes {

// Writes the selection (everything for an empty one) into the existing `destination`.
// Throws as the tool's run does; after a tool failure of the processFailed kind, what the
// tool wrote is in the destination (the caller's rollback judges it). The tool leaves out
// the entries `routeRun` names and tells its transcript what it says.
void run(const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
         const std::filesystem::path& destination, const ExtractArchiveOptions& options,
         const std::shared_ptr<ProcessCancellationToken>& cancellation,
         const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
         const ExtractionRouteRun& routeRun = {});

// True when the unarchiver must not see the archive's neighbours: RAR (whose volume sets
// it guesses from names) and every archive read as a set of volumes.
[[nodiscard]] bool needsIsolation(const ArchiveListing& listing);

}  // namespace kelvane::ExtractionRoutes
