#include "engine/RarLister.hpp"

#include <future>
#include <utility>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveSignature.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/IsolatedVolumes.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/RarEncryptionProbe.hpp"
#include "engine/RarVolumes.hpp"
#include "engine/UnarchiverLister.hpp"
#include "model/SaturatingArithmetic.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

ArchiveEntry encrypted(const ArchiveEntry& entry) {
    const std::optional<std::string_view> decoded =
        entry.hasDecodedName() ? std::optional<std::string_view>(entry.id()) : std::nullopt;
    return ArchiveEntry(entry.rawPath(), entry.isDirectory(), entry.uncompressedSize(),
                        entry.compressedSize(), entry.modifiedDate(), true, entry.crc32(),
                        entry.method(), entry.xadIndex(),
                        {entry.kind(), entry.linkTarget().value_or(std::string_view())}, decoded);
}

std::int64_t sizeOfAll(const std::vector<fs::path>& volumes) {
    std::int64_t total = 0;
    for (const fs::path& volume : volumes) {
        total = SaturatingArithmetic::add(total, ArchiveEngineService::fileSize(volume));
    }
    return total;
}

ArchiveListing bsdtarListingOf(const fs::path& at, const ArchiveSignature& signature,
                               const std::vector<fs::path>& volumes, BsdtarListing listed,
                               const RarEncryptionProbe::Finding& probe,
                               std::chrono::steady_clock::time_point startTime,
                               const ListingOptions& options) {
    bool anyEncrypted = !probe.encryptedNames.empty();
    if (anyEncrypted) {
        for (ArchiveEntry& entry : listed.entries) {
            if (probe.encryptedNames.contains(std::string(entry.rawPath()))) {
                entry = encrypted(entry);
            }
        }
    }
    auto index = ListingSteps::buildIndex(listed.entries, options);

    ArchiveInfo info;
    info.url = at;
    info.formatName = signature.format == ArchiveSignature::Format::rar5 ? "RAR5" : "RAR";
    info.listEngine = ArchiveEngineKind::bsdtar;
    // The unarchiver extracts and tests RAR: bsdtar does not decrypt it, its RAR 4 decoder
    // fails where the unarchiver's does not (PPMd files across volumes, solid archives), it
    // reads a set whose last volume is missing without complaint, and it never checks the
    // checksum of a stored RAR5 file, so a flipped byte comes out as success. Only a
    // self-extracting RAR5, which the unarchiver does not recognise, goes to bsdtar.
    const bool selfExtracting = signature.offset > 0;
    const bool rar5 = signature.format == ArchiveSignature::Format::rar5;
    info.extractEngine =
        selfExtracting && rar5 && !anyEncrypted && !RarVolumes::isCutShort(volumes, signature)
            ? ArchiveEngineKind::bsdtar
            : ArchiveEngineKind::unarchiver;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = listed.totalUncompressedSize;
    // bsdtar does not tell packed sizes; the volumes' bytes are the archive's packed size.
    info.totalCompressedSize = std::max<std::int64_t>(sizeOfAll(volumes), 1);
    info.fileCount = listed.fileCount;
    info.folderCount = ListingSteps::folderCount(*index);
    info.isSolid = probe.isSolid;
    info.hasEncryptedEntries = anyEncrypted;
    info.isMultiVolume = volumes.size() > 1;
    info.volumeCount = static_cast<std::int64_t>(volumes.size());
    if (volumes.size() > 1) info.volumes = volumes;
    info.isModifiable = false;
    if (!listed.facts.unrestorableEntryPaths.empty() || !listed.facts.hardLinkTargets.empty()) {
        info.tarStreamFacts = std::make_shared<const TarStreamFacts>(std::move(listed.facts));
    }
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    return ArchiveListing(std::move(info), std::move(listed.entries), std::move(index));
}

ArchiveListing listWithUnarchiver(const fs::path& at, const ArchiveSignature& signature,
                                  const std::vector<fs::path>& volumes,
                                  const std::optional<std::string>& password,
                                  std::chrono::steady_clock::time_point startTime,
                                  const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                  const ListingOptions& options,
                                  const std::optional<ArchiveEngineError>& bsdtarFailure) {
    const IsolatedVolumes view(volumes);
    const bool hadPassword = password && !password->empty();
    try {
        ArchiveListing listing = UnarchiverLister::listWithLsar(view.archive(), password, startTime,
                                                                cancellation, options);
        ArchiveInfo info = listing.info();
        info.url = at;
        info.physicalSize = ArchiveEngineService::fileSize(at);
        info.isModifiable = false;
        if (volumes.size() > 1) info.volumes = volumes;
        info.isMultiVolume = volumes.size() > 1 || info.isMultiVolume;
        info.volumeCount =
            std::max<std::int64_t>(info.volumeCount, static_cast<std::int64_t>(volumes.size()));
        // Encrypted headers hide the entries' own flags: every entry is encrypted.
        info.hasEncryptedEntries = info.hasEncryptedEntries || signature.headersEncrypted;
        return ArchiveListing(std::move(info), listing.entries(), listing.tree());
    } catch (const ArchiveEngineError& error) {
        if (error.kind() != ArchiveEngineError::Case::processFailed) throw;
        // Headers encrypted without a check of the password (RAR 4) read as damage with a
        // wrong one; the archive says they are encrypted, so the password is what is wrong.
        if (signature.headersEncrypted) throw ArchiverRun::passwordError(hadPassword);
        if (bsdtarFailure && ArchiverRun::namesOnlyTheExitCode(error)) throw *bsdtarFailure;
        throw;
    }
}

}  // namespace

std::optional<ArchiveListing> RarLister::list(
    const fs::path& at, const std::optional<std::string>& password,
    std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const auto signature = ArchiveSignature::find(at);
    if (!signature || !signature->isRar()) return std::nullopt;
    const std::vector<fs::path> volumes = RarVolumes::of(at, *signature);

    std::optional<ArchiveEngineError> bsdtarFailure;
    if (!signature->headersEncrypted && BinaryLocator::libarchiveTarURL(options.searchFolders)) {
        // The probe reads only the head; it runs beside bsdtar's walk of the whole archive
        // rather than after it.
        std::future<RarEncryptionProbe::Finding> probe =
            std::async(std::launch::async, [&] {
                return RarEncryptionProbe::probe(volumes.front(), signature->offset, cancellation,
                                                 options);
            });
        try {
            BsdtarListing listed =
                BsdtarLister::list(volumes, std::nullopt, cancellation, onCountUpdate, options);
            return bsdtarListingOf(at, *signature, volumes, std::move(listed), probe.get(),
                                   startTime, options);
        } catch (const ArchiveEngineError& error) {
            if (error.kind() == ArchiveEngineError::Case::cancelled) throw;
            bsdtarFailure = error;
        }
    }
    return listWithUnarchiver(at, *signature, volumes, password, startTime, cancellation, options,
                              bsdtarFailure);
}

}  // namespace kelvane
