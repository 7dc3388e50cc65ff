#include "engine/ListingDispatch.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/SevenZipLister.hpp"
#include "engine/TarStreamLister.hpp"
#include "engine/UnarchiverLister.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

bool isWorthRetrying(const ArchiveEngineError& error) {
    switch (error.kind()) {
        case ArchiveEngineError::Case::binaryNotFound:
        case ArchiveEngineError::Case::processFailed:
        case ArchiveEngineError::Case::unsupportedModification:
            return true;
        case ArchiveEngineError::Case::passwordRequired:
        case ArchiveEngineError::Case::wrongPassword:
        case ArchiveEngineError::Case::cancelled:
            return false;
    }
    return false;
}

// The unarchiver's names of formats every build of 7-Zip reads too: when 7-Zip calls such
// an archive no archive at all and the unarchiver still reads something of it, its headers
// are damaged. RAR is not among them: some builds of 7-Zip come without it.
bool sevenZipReadsFormat(std::string_view unarchiverFormatName) {
    static constexpr std::array<std::string_view, 19> kShared{
        "zip", "7-zip", "tar",  "iso 9660", "cab",  "lzh",      "cpio", "xar",  "ar",  "arj",
        "rpm", "gzip",  "bzip2", "xz",      "lzma", "compress", "wim",  "nsis", "chm"};
    const std::string name = UnicodeText::lowercased(unarchiverFormatName);
    return std::any_of(kShared.begin(), kShared.end(), [&name](std::string_view format) {
        return name == format || name.starts_with(std::string(format) + " (");
    });
}

}  // namespace

ArchiveListing ListingDispatch::listArchive(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const auto startTime = std::chrono::steady_clock::now();
    const auto withSevenZip = [&] {
        return SevenZipLister::listWithSevenZipStreaming(at, password, startTime, cancellation,
                                                         onCountUpdate, options);
    };
    const auto withLsar = [&] {
        return UnarchiverLister::listWithLsar(at, password, startTime, cancellation, options);
    };

    // Tarballs, packages and cpio archives are read as their tar stream, exactly.
    if (auto listing = TarStreamLister::list(at, password, startTime, cancellation, onCountUpdate,
                                             options)) {
        return std::move(*listing);
    }

    const bool lsarFirst = ArchiveEngineService().prefersLsarForListing(at);
    std::optional<ArchiveEngineError> firstFailure;
    try {
        return lsarFirst ? withLsar() : withSevenZip();
    } catch (const ArchiveEngineError& error) {
        if (!isWorthRetrying(error)) throw;
        firstFailure = error;
    }
    try {
        ArchiveListing listing = lsarFirst ? withSevenZip() : withLsar();
        // The other tool read what the first one refused: unless the first only said it
        // does not read this format (or was missing), it found damage, and the listing
        // holds only what the second could make of it.
        if (firstFailure->kind() == ArchiveEngineError::Case::processFailed &&
            (!ArchiveFailureDiagnosis::saysNotAnArchive(firstFailure->payload()) ||
             (!lsarFirst && sevenZipReadsFormat(listing.info().formatName))) &&
            !listing.info().isDamaged) {
            ArchiveInfo info = listing.info();
            info.isDamaged = true;
            info.damageReport = ArchiveFailureDiagnosis::saysNotAnArchive(firstFailure->payload())
                                    ? ArchiveFailureDiagnosis::damagedText(at, {})
                                    : firstFailure->payload();
            return listing.withInfo(std::move(info));
        }
        return listing;
    } catch (const ArchiveEngineError& error) {
        // When both fail, the one that said what is wrong is heard: lsar's JSON answer to a
        // truncated 7z holds no words, 7-Zip's "Unexpected end of archive" does.
        if (ArchiverRun::namesOnlyTheExitCode(error) &&
            firstFailure->kind() == ArchiveEngineError::Case::processFailed) {
            throw *firstFailure;
        }
        throw;
    }
}

}  // namespace kelvane
