#include "engine/ListingRefinement.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/LegacyNameDecoding.hpp"
#include "engine/ListingSteps.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane::ListingRefinement {
namespace {

namespace fs = std::filesystem;

// 7-Zip hands out the files of a disc image compressed with zisofs as their compressed
// bytes, and lists them at that size; bsdtar decodes them. A file bsdtar lists at another
// size than 7-Zip shows that; the image is then read by bsdtar.
std::optional<ArchiveListing> readByBsdtarWhenSizesDiffer(
    const ArchiveListing& listing, const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ListingOptions& options) {
    const ArchiveInfo& shown = listing.info();
    if (shown.listEngine != ArchiveEngineKind::sevenZip ||
        UnicodeText::uppercased(shown.formatName) != "ISO" ||
        !BinaryLocator::libarchiveTarURL(options.searchFolders)) {
        return std::nullopt;
    }
    BsdtarListing bsdtar;
    try {
        // A check beside a listing that already succeeded: a bsdtar that spins on the image
        // is given up soon.
        bsdtar = BsdtarLister::list({shown.url}, std::nullopt, cancellation, {}, options,
                                    std::chrono::seconds(5));
    } catch (const ArchiveEngineError& error) {
        if (error.kind() == ArchiveEngineError::Case::cancelled) throw;
        return std::nullopt;
    }
    std::unordered_map<std::string_view, std::int64_t> sizes;
    for (const ArchiveEntry& entry : bsdtar.entries) {
        if (!entry.isDirectory()) sizes.emplace(entry.id(), entry.uncompressedSize());
    }
    bool differs = false;
    for (const ArchiveEntry& entry : listing.entries()) {
        if (entry.isDirectory() || entry.isSymbolicLink()) continue;
        const auto found = sizes.find(entry.id());
        if (found != sizes.end() && found->second != entry.uncompressedSize()) {
            differs = true;
            break;
        }
    }
    if (!differs) return std::nullopt;

    auto index = ListingSteps::buildIndex(bsdtar.entries, options);
    ArchiveInfo info = shown;
    info.listEngine = ArchiveEngineKind::bsdtar;
    info.extractEngine = ArchiveEngineKind::bsdtar;
    info.totalUncompressedSize = bsdtar.totalUncompressedSize;
    info.totalCompressedSize = info.physicalSize;
    info.fileCount = bsdtar.fileCount;
    info.folderCount = ListingSteps::folderCount(*index);
    info.isModifiable = false;
    info.tarStreamFacts.reset();
    if (!bsdtar.facts.unrestorableEntryPaths.empty() || !bsdtar.facts.hardLinkTargets.empty()) {
        info.tarStreamFacts = std::make_shared<const TarStreamFacts>(std::move(bsdtar.facts));
    }
    return ArchiveListing(std::move(info), std::move(bsdtar.entries), std::move(index));
}

}  // namespace

ArchiveListing refined(ArchiveListing listing,
                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                       const ListingOptions& options) {
    if (auto decoded = readByBsdtarWhenSizesDiffer(listing, cancellation, options)) {
        listing = std::move(*decoded);
    }
    // The unarchiver decodes names itself, by its own detection or the set it was told.
    if (listing.info().listEngine == ArchiveEngineKind::unarchiver) return listing;
    const auto& listed = listing.entries();
    if (std::all_of(listed.begin(), listed.end(), [](const ArchiveEntry& entry) {
            return UnicodeText::isValidUtf8(entry.rawPath());
        })) {
        return listing;
    }
    std::vector<ArchiveEntry> entries = listed;
    const auto encoding = LegacyNameDecoding::decodeNames(entries, options.nameEncoding);
    if (!encoding) return listing;
    auto index = ListingSteps::buildIndex(entries, options);
    ArchiveInfo info = listing.info();
    info.nameEncoding = encoding;
    info.folderCount = ListingSteps::folderCount(*index);
    return ArchiveListing(std::move(info), std::move(entries), std::move(index));
}

}  // namespace kelvane::ListingRefinement
