// Extracts what can be read of an archive that cannot be listed or extracted whole, a
// truncated download above all: the tool reads the archive from its start and writes every
// entry it reaches, and the files it could not finish are removed again. No listing is
// needed, so a name can only be judged by the tool: bsdtar (tarballs, packages and their
// compressed forms) and 7-Zip both keep every entry below the destination themselves; the
// unarchiver, which does not, is never used here.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/ProgressHandler.hpp"
#include "engine/SalvageReport.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class ArchiveSalvager final {
public:
    ArchiveSalvager() = delete;

    // Writes into `options.destinationFolder`, or, with the smart subfolder on, into a folder
    // named after the archive inside it (the archive's layout is unknown). Throws
    // binaryNotFound, passwordRequired / wrongPassword, cancelled (removing what the run
    // wrote), or processFailed when nothing at all could be saved.
    [[nodiscard]] static SalvageReport salvage(
        const std::filesystem::path& archive, const ExtractArchiveOptions& options,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const ProgressHandler& onProgress,
        const BinaryLocator::SearchFolders& searchFolders =
            BinaryLocator::SearchFolders::standard());
};

}  // namespace kelvane
