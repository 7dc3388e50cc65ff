// Compares two archives, or an archive and a folder on disk, entry by entry: what only one
// side has, and what both have but differs in kind, size or CRC. Folders on disk are read
// only as far as needed: a file's CRC is computed only when its size matches an archive
// entry that has one.
#pragma once

#include <filesystem>
#include <memory>

#include "model/ArchiveComparisonResult.hpp"
#include "model/ArchiveListing.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class ArchiveComparison final {
public:
    ArchiveComparison() = delete;

    [[nodiscard]] static ArchiveComparisonResult compare(const ArchiveListing& first,
                                                         const ArchiveListing& second);

    // Throws ArchiveEngineError::cancelled when the token is cancelled while files are read.
    [[nodiscard]] static ArchiveComparisonResult compare(
        const ArchiveListing& first, const std::filesystem::path& folder,
        const std::shared_ptr<ProcessCancellationToken>& cancellation);
};

}  // namespace kelvane
