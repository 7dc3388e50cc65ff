// A Debian package as people look at it: the files it installs (the members of its
// "data.tar.*") at the top, and its control files ("control.tar.*": control, md5sums,
// maintainer scripts) in a folder of their own, "DEBIAN", as dpkg-deb lays a package out.
// The package itself is an ar archive of those two tars and "debian-binary"; bsdtar
// writes a member to its standard output and a second bsdtar reads it, compressed or not.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ListingOptions.hpp"
#include "engine/ProgressHandler.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/ArchiveListing.hpp"
#include "model/ArchiveTestResult.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/BinaryLocator.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class DebianPackage final {
public:
    DebianPackage() = delete;

    // The folder the control files are shown and extracted in.
    static constexpr std::string_view kControlFolder = "DEBIAN";

    // True for a ".deb" file name.
    [[nodiscard]] static bool isPackageName(const std::filesystem::path& archive);

    // None when the file is no package of these members (the usual listers try it then).
    // Throws processFailed when a member cannot be read, cancelled.
    [[nodiscard]] static std::optional<ArchiveListing> list(
        const std::filesystem::path& at, std::chrono::steady_clock::time_point startTime,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options);

    // Writes the selection (everything for an empty one) into `destination`, the control
    // files into its "DEBIAN" folder. As TarStreamExtractor::extract otherwise.
    static void extract(const ArchiveListing& listing,
                        const std::vector<ArchiveEntry>& selectedEntries,
                        const std::filesystem::path& destination,
                        const ExtractArchiveOptions& options,
                        const std::shared_ptr<ProcessCancellationToken>& cancellation,
                        const ProgressHandler& onProgress,
                        const BinaryLocator::SearchFolders& searchFolders);

    // Reads both members through, data included.
    [[nodiscard]] static ArchiveTestResult test(
        const ArchiveListing& listing, const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders);
};

}  // namespace kelvane
