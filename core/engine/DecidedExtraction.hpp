// An extraction whose files in the way of something already there have each been decided
// on by a person (replace, skip, keep both). The tools cannot ask while they run, so the
// decisions become runs of the three overwrite modes: one run when every decision is the
// same, otherwise the whole extraction leaving everything that is there alone, then the
// files to replace, then the files to keep beside what is there.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/ProgressHandler.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "model/ExtractionDecisions.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class DecidedExtraction final {
public:
    DecidedExtraction() = delete;

    // Extracts the selection (everything for an empty one) into the folder
    // `ArchiveExtractor::resolveDestinationDirectory` names and returns it; the options'
    // overwrite mode is not used. `decisions` should cover every file
    // ExtractionConflictFinder found in the way. A file that got in the way after the
    // question was answered is left alone, except when every decision was the same: then
    // the one run treats it as the others.
    [[nodiscard]] static std::filesystem::path extract(
        const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
        const ExtractArchiveOptions& options, const ExtractionDecisions& decisions,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const ProgressHandler& onProgress,
        const BinaryLocator::SearchFolders& searchFolders =
            BinaryLocator::SearchFolders::standard());
};

}  // namespace kelvane
