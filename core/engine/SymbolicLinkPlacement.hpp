// Symbolic links of archives 7-Zip extracts (ZIP, 7z, disc images). 7-Zip refuses every
// link target with ".." in it, even one that stays inside the extracted tree, and rewrites
// absolute targets to point into the destination; so it extracts everything else, and the
// links are made afterwards with their targets exactly as stored (7-Zip stores a ZIP or 7z
// link's target as its data and hands it over as such). Made last, no later write of the
// run goes through them; the link guard keeps later runs from writing through them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ProgressHandler.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ExtractOverwriteMode.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class SymbolicLinkPlacement final {
public:
    SymbolicLinkPlacement() = delete;

    // The stored targets of `links` (symbolic link entries of the listing, in listing
    // order), read with one 7-Zip run that writes their data to standard output. An entry
    // whose target the listing already holds keeps it. None for all when the run fails or
    // the data does not add up to the listed sizes.
    [[nodiscard]] static std::vector<std::optional<std::string>> readTargets(
        const ArchiveListing& listing, const std::vector<ArchiveEntry>& links,
        const std::optional<std::string>& password,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const BinaryLocator::SearchFolders& searchFolders);

    // Makes each link below `destination` at its entry's id. An item already there is
    // replaced (overwrite), kept (skipExisting) or kept with the link made beside it under
    // a new name (autoRename). A link whose way leads through another link, or out of the
    // destination, is not made. Returns how many were not made, with the reason.
    struct Outcome {
        std::int64_t made = 0;
        std::vector<std::string> refused;
    };
    static Outcome create(const std::filesystem::path& destination,
                          const std::vector<ArchiveEntry>& links,
                          const std::vector<std::optional<std::string>>& targets,
                          ExtractOverwriteMode mode);
};

}  // namespace kelvane
