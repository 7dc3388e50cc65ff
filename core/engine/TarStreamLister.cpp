#include "engine/TarStreamLister.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/StreamingSevenZipSLTParser.hpp"
#include "engine/TarStreamFactsCollector.hpp"
#include "engine/TarStreamRoute.hpp"
#include "engine/ToolCancellation.hpp"
#include "engine/UnarchiverLister.hpp"
#include "model/TarStreamFacts.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProcessPipeline.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// A tar stores a hard link's data once, with the entry it links to, and the link itself
// with size 0; the link shows the size of the file it becomes on extraction. Returns the
// bytes added.
std::int64_t sizeHardLinksAsTheirTargets(
    std::vector<ArchiveEntry>& entries,
    const std::unordered_map<std::string, std::string>& hardLinkTargets) {
    if (hardLinkTargets.empty()) return 0;
    std::unordered_map<std::string_view, std::int64_t> targetSizes;
    for (const auto& [link, target] : hardLinkTargets) targetSizes.emplace(target, 0);
    for (const ArchiveEntry& entry : entries) {
        if (const auto target = targetSizes.find(entry.rawPath()); target != targetSizes.end()) {
            target->second = entry.uncompressedSize();
        }
    }
    std::int64_t added = 0;
    for (ArchiveEntry& entry : entries) {
        if (entry.isDirectory() || entry.uncompressedSize() != 0) continue;
        const auto link = hardLinkTargets.find(std::string(entry.rawPath()));
        if (link == hardLinkTargets.end()) continue;
        const std::int64_t size = targetSizes.at(link->second);
        if (size <= 0) continue;
        entry =
            ArchiveEntry(entry.rawPath(), false, size, entry.compressedSize(), entry.modifiedDate(),
                         entry.isEncrypted(), entry.crc32(), entry.method(), entry.xadIndex());
        added += size;
    }
    return added;
}

struct Attempt {
    std::optional<ArchiveListing> listing;
    std::string failure;
};

std::string trimmed(std::string_view text) {
    return std::string(UnicodeText::trimmedWhitespace(text));
}

std::string failureText(const PipelineResult& result, std::string_view producerName) {
    // The producer speaks of the damage ("Unexpected end of data"); the consumer then only
    // of a short stream. Both tails are kept, the producer's first.
    std::string text = trimmed(result.producer.stderrTail);
    const std::string consumer = trimmed(result.consumer.stderrTail);
    if (!consumer.empty()) text += (text.empty() ? "" : "\n") + consumer;
    if (text.empty()) {
        text = std::string(producerName) + " failed (exit " +
               std::to_string(result.producer.exitCode) + ")";
    }
    return text;
}

Attempt attempt(const fs::path& at, const ProcessPipeline::Tool& producer, const fs::path& sevenZip,
                std::chrono::steady_clock::time_point startTime,
                const std::shared_ptr<ProcessCancellationToken>& cancellation,
                const std::function<void(std::int64_t)>& onCountUpdate,
                const ListingOptions& options, bool acceptEmpty) {
    StreamingSevenZipSLTParser parser("TAR", onCountUpdate);
    TarStreamFactsCollector facts;
    const PipelineResult result = ToolCancellation::reported([&] {
        return ProcessPipeline::streamStdoutLines(
            producer, {sevenZip, TarStreamRoute::sevenZipStreamListArguments()}, cancellation,
            [&](std::string_view line) {
                parser.consumeLine(line);
                if (parser.inEntries()) facts.consumeLine(line);
            });
    });
    parser.flushCurrent();
    facts.finish();
    if (!result.succeeded() || !parser.inEntries()) {
        return {std::nullopt, failureText(result, producer.executable.filename().string())};
    }
    // 7-Zip reads a stream that is no tar at all (a gzip'd cpio, a compressed text) as an
    // empty tar; only bsdtar, which knows every format it reads, may call a stream empty.
    if (parser.entries().empty() && !acceptEmpty) {
        return {std::nullopt, "The stream holds no tar entries."};
    }

    std::vector<ArchiveEntry> entries = parser.takeEntries();
    const std::int64_t linkedBytes =
        sizeHardLinksAsTheirTargets(entries, facts.facts().hardLinkTargets);
    auto index = ListingSteps::buildIndex(entries, options);
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(at);

    ArchiveInfo info;
    info.url = at;
    info.formatName = TarStreamRoute::formatName(at, true);
    info.listEngine = ArchiveEngineKind::tarStream;
    info.extractEngine = ArchiveEngineKind::tarStream;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = parser.totalRaw() + linkedBytes;
    // Sizes inside a compressed stream have no packed share of their own.
    info.totalCompressedSize = info.physicalSize;
    info.fileCount = parser.fileCount();
    info.folderCount = ListingSteps::folderCount(*index);
    // One entry is reached only by unpacking everything before it.
    info.isSolid = !(kind == TarStreamRoute::Kind::package && info.formatName == "CPIO");
    info.isModifiable = false;
    if (!facts.empty()) info.tarStreamFacts = std::make_shared<const TarStreamFacts>(facts.take());
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    return {ArchiveListing(std::move(info), std::move(entries), std::move(index)), {}};
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The failures of the stream's readers as the user reads them: the damage they name.
std::string damageReportOf(const fs::path& archive, std::string_view failures) {
    const std::vector<std::string> lines = linesOf(failures);
    if (auto damage = ArchiveFailureDiagnosis::damageVerdict(archive, lines)) return *damage;
    return ArchiveFailureDiagnosis::damagedText(archive,
                                                lines.empty() ? std::string() : lines.front());
}

// Why a package that listed as empty is not: 7-Zip's test of it fails. None when it passes.
std::optional<std::string> emptyPackageDamage(
    const fs::path& archive, const fs::path& sevenZip,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    const ProcessResult check = ArchiverRun::run(
        {sevenZip, SevenZipToolContract::testArguments(archive, std::nullopt)}, cancellation);
    if (check.exitCode == 0) return std::nullopt;
    const ArchiverRun::FailureRules rules{ArchiverRun::Tool::sevenZip, "7zz test", {}, false,
                                          false, archive};
    const std::vector<std::string> messages = ArchiverRun::toolMessages(check, rules);
    if (auto damage = ArchiveFailureDiagnosis::damageVerdict(archive, messages)) return damage;
    return ArchiveFailureDiagnosis::damagedText(archive,
                                                messages.empty() ? std::string() : messages.back());
}

// The unarchiver shows a stream it cannot open as an archive (a damaged tarball, the
// payload of a package) as one compressed file; that is not a listing of its content.
bool showsOneStream(const ArchiveListing& listing) {
    const auto& entries = listing.entries();
    return entries.empty() || (entries.size() == 1 && !entries.front().isDirectory());
}

}  // namespace

std::optional<ArchiveListing> TarStreamLister::list(
    const fs::path& at, const std::optional<std::string>& password,
    std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(at);
    if (kind == TarStreamRoute::Kind::none) return std::nullopt;

    const auto sevenZip = BinaryLocator::sevenZipURL(options.searchFolders);
    const auto bsdtar = BinaryLocator::libarchiveTarURL(options.searchFolders);
    std::vector<ProcessPipeline::Tool> producers;
    if (sevenZip && kind != TarStreamRoute::Kind::package) {
        producers.push_back({*sevenZip, TarStreamRoute::sevenZipUnpackArguments(at)});
    }
    if (sevenZip && bsdtar) {
        producers.push_back({*bsdtar, TarStreamRoute::bsdtarRewriteArguments(at)});
    }

    std::string failures;
    // What a reader that checks the compression's own checksums said before another one
    // read the stream anyway: bsdtar does not check them, so its reading is only a part.
    std::optional<std::string> earlierDamage;
    for (const ProcessPipeline::Tool& producer : producers) {
        Attempt result = attempt(
            at, producer, *sevenZip, startTime, cancellation, onCountUpdate, options,
            producer.executable == bsdtar && kind != TarStreamRoute::Kind::compressedSingle);
        if (result.listing && result.listing->entries().empty() &&
            kind == TarStreamRoute::Kind::package) {
            // bsdtar reads a package cut short within its headers as one that holds no
            // files, without a complaint; 7-Zip's test of it tells the two apart.
            if (auto damage = emptyPackageDamage(at, *sevenZip, cancellation)) {
                throw ArchiveEngineError::processFailed(std::move(*damage));
            }
        }
        if (result.listing) {
            if (!earlierDamage || result.listing->info().isDamaged) return std::move(result.listing);
            ArchiveInfo info = result.listing->info();
            info.isDamaged = true;
            info.damageReport = std::move(*earlierDamage);
            return result.listing->withInfo(std::move(info));
        }
        if (!earlierDamage) {
            earlierDamage = ArchiveFailureDiagnosis::damageVerdict(at, linesOf(result.failure));
        }
        if (!failures.empty()) failures += '\n';
        failures += result.failure;
    }
    // A compressed file holding no archive lists as that one file, through the usual route.
    if (kind == TarStreamRoute::Kind::compressedSingle) return std::nullopt;

    try {
        ArchiveListing listing =
            UnarchiverLister::listWithLsar(at, password, startTime, cancellation, options);
        if (!showsOneStream(listing)) {
            // Both readers of the stream refused it; what the unarchiver made of it is a
            // part at best.
            if (failures.empty() || listing.info().isDamaged) return listing;
            ArchiveInfo info = listing.info();
            info.isDamaged = true;
            info.damageReport = damageReportOf(at, failures);
            return listing.withInfo(std::move(info));
        }
    } catch (const ArchiveEngineError& error) {
        if (error.kind() == ArchiveEngineError::Case::cancelled) throw;
        const std::string message = error.errorDescription();
        if (!message.empty()) failures += (failures.empty() ? "" : "\n") + message;
    }
    if (producers.empty()) {
        throw ArchiveEngineError::binaryNotFound(sevenZip ? "bsdtar" : "7zz");
    }
    if (failures.empty()) throw ArchiveEngineError::processFailed("The archive could not be read.");
    // Said as every tool failure is: what is wrong in the user's terms, the tools' words after.
    ArchiverRun::FailureRules rules{ArchiverRun::Tool::bsdtar, "bsdtar list", {}, false};
    rules.archive = at;
    throw ArchiverRun::failureOf({1, {}, failures}, rules);
}

}  // namespace kelvane
