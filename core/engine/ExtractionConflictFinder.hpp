// Which files of an extraction would land where something already is, worked out before
// any tool runs: the tools cannot ask, so the question is put to a person first and the
// extraction then runs with the answers (DecidedExtraction).
#pragma once

#include <memory>
#include <vector>

#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "model/ExtractionConflict.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class ExtractionConflictFinder final {
public:
    ExtractionConflictFinder() = delete;

    // The files of the selection (a folder stands for everything below it; an empty
    // selection for the whole archive) whose place in the folder
    // `ArchiveExtractor::resolveDestinationDirectory` names is taken, each once, in the
    // index's display order, folder by folder. Folders of the archive merge into folders
    // that exist and are never in the way themselves; nothing is looked at below a folder
    // that does not exist, so a fresh destination costs a single look. A place that cannot
    // be looked at counts as free: the tool then reports what stops it. Throws
    // ArchiveEngineError::cancelled once the token is cancelled.
    [[nodiscard]] static std::vector<ExtractionConflict> find(
        const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
        const ExtractArchiveOptions& options,
        const std::shared_ptr<ProcessCancellationToken>& cancellation);
};

}  // namespace kelvane
