// Extracting a whole tarball without listing it first. Listing a compressed tar costs a
// whole decompression; extracting it costs another. For the whole archive nothing of the
// listing is needed that the written files do not show: bsdtar writes everything into a
// private staging folder inside the destination, special files it made there (FIFOs; device
// nodes only a privileged bsdtar can make, so that case is left to the listed route, which
// never asks for them) are removed, and the smart subfolder is decided by what the archive's
// top level turned out to hold. Any failure leaves the staging folder gone and hands the
// extraction back to the listed route, which reports damage as it always has.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/ProgressHandler.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class DirectExtraction final {
public:
    DirectExtraction() = delete;

    // True for archives this route extracts: plain and compressed tars. A compressed one is
    // tested by 7-Zip, which checks the stream's own checksums, while bsdtar extracts it.
    [[nodiscard]] static bool applies(const std::filesystem::path& archive);

    // The folder that received the archive's items (as resolveDestinationDirectory would
    // name it), or none when this route does not apply or the run failed: the caller then
    // lists the archive and extracts it the usual way. Throws cancelled; the file system's
    // error when the destination cannot be made.
    [[nodiscard]] static std::optional<std::filesystem::path> extract(
        const std::filesystem::path& archive, const ExtractArchiveOptions& options,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const ProgressHandler& onProgress,
        const BinaryLocator::SearchFolders& searchFolders =
            BinaryLocator::SearchFolders::standard());
};

}  // namespace kelvane
