// Lists an archive with bsdtar's verbose listing (BsdtarVerboseListingParser): any format
// bsdtar reads, from one file or from the volumes of a set read one after the other as
// one stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ListingOptions.hpp"
#include "model/ArchiveEntry.hpp"
#include "model/TarStreamFacts.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "process/ProcessPipeline.hpp"

namespace kelvane {

struct BsdtarListing {
    std::vector<ArchiveEntry> entries;
    TarStreamFacts facts;
    std::int64_t fileCount = 0;
    // Sizes as listed, hard link groups sized alike.
    std::int64_t totalUncompressedSize = 0;
};

class BsdtarLister final {
public:
    BsdtarLister() = delete;

    // `volumes`: the archive, or every volume of a set in order. `headerCharset` names the
    // legacy character set bsdtar decodes names from ("CP866"), when one was chosen. Hard
    // link groups get their data's size. Throws binaryNotFound("bsdtar"), processFailed
    // with bsdtar's messages when it does not read the archive to its end, cancelled.
    //
    // A bsdtar that lists no entry for `allowedQuiet` is stopped (it spins on some damaged
    // archives): processFailed, so another reader may take over.
    [[nodiscard]] static BsdtarListing list(
        const std::vector<std::filesystem::path>& volumes,
        const std::optional<std::string>& headerCharset,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options,
        std::chrono::steady_clock::duration allowedQuiet = kAllowedQuiet);

    // How long a listing may go without an entry before it is given up.
    static constexpr std::chrono::seconds kAllowedQuiet{20};

    // The same for the archive another tool writes to its standard output (a member of
    // a package, for instance); `archive` names it in messages.
    [[nodiscard]] static BsdtarListing listStream(
        const ProcessPipeline::Tool& producer, const std::filesystem::path& archive,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options);

    // The locale bsdtar runs with: names in UTF-8 come through printable, and month names
    // in English whatever the user's language.
    [[nodiscard]] static std::map<std::string, std::string> environment();

    // "--options", "hdrcharset=NAME", when a character set is given.
    [[nodiscard]] static std::vector<std::string> charsetArguments(
        const std::optional<std::string>& headerCharset);

    // "-t", "-v", "--numeric-owner", the charset arguments, "-f", the archive ("-" reads
    // standard input).
    [[nodiscard]] static std::vector<std::string> listArguments(
        const std::string& archive, const std::optional<std::string>& headerCharset);
};

}  // namespace kelvane
