#include "engine/TarStreamLister.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/DebianPackage.hpp"
#include "engine/HardLinkGroups.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/StreamingSevenZipSLTParser.hpp"
#include "engine/TarStreamFactsCollector.hpp"
#include "engine/TarStreamRoute.hpp"
#include "engine/ToolCancellation.hpp"
#include "engine/UnarchiverLister.hpp"
#include "model/SaturatingArithmetic.hpp"
#include "model/TarStreamFacts.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProcessPipeline.hpp"
#include "process/ProcessRunner.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Watches 7-Zip's technical listing of a tar beside the parser for what the entries do not
// carry: entries no extraction may recreate (device nodes, FIFOs and sockets, told apart by
// the first letter of their "Mode"), and whether 7-Zip met anything it does not read
// exactly. It says so itself: its "ERRORS:" and "WARNINGS:" sections, "SPARSE" among the
// characteristics, entry types other than the plain ones (an incremental dump's "D", a
// sparse file's "S", a volume label's "V"…), which it lists as ordinary files, and the
// PAX records of sparse files it leaves unread ("GNU.sparse." in the entry's comment;
// version 1.0 it shows under "GNUSparseFile.N/").
class TarListingObserver final {
public:
    void consumeLine(std::string_view line) {
        if (!inEntries_) {
            consumeHeaderLine(line);
            return;
        }
        if (line.empty()) {
            if (!path_.empty() && special_) facts_.unrestorableEntryPaths.push_back(path_);
            special_ = false;
            path_.clear();
            return;
        }
        switch (line.front()) {
            case 'P':
                if (line.starts_with("Path = ")) {
                    path_.assign(line.substr(7));
                    if (path_.starts_with("GNUSparseFile.") ||
                        path_.find("/GNUSparseFile.") != std::string::npos) {
                        troubled_ = true;
                    }
                }
                break;
            case 'M':
                if (line.starts_with("Mode = ") && line.size() > 7) {
                    const char type = line[7];
                    special_ = type == 'c' || type == 'b' || type == 'p' || type == 's';
                }
                break;
            case 'C':
                if (line.starts_with("Characteristics = ") && line.size() > 18) {
                    // The entry's type flag comes first: "0 POSIX ASCII", "S GNU ASCII SPARSE".
                    const std::string_view value = line.substr(18);
                    const std::size_t space = value.find(' ');
                    const std::string_view type = value.substr(0, space);
                    if (type.size() == 1 && (type[0] < '0' || type[0] > '7')) troubled_ = true;
                    if (value.find("SPARSE") != std::string_view::npos) troubled_ = true;
                } else if (line.starts_with("Comment = ") &&
                           line.find("GNU.sparse.") != std::string_view::npos) {
                    troubled_ = true;
                }
                break;
            case 'E':
            case 'W':
                if (line.starts_with("Errors:") || line.starts_with("Warnings:")) troubled_ = true;
                break;
            default:
                break;
        }
    }
    void finish() { consumeLine({}); }
    [[nodiscard]] bool troubled() const { return troubled_; }
    TarStreamFacts takeFacts() { return std::move(facts_); }

private:
    void consumeHeaderLine(std::string_view line) {
        if (line == "----------") {
            inEntries_ = true;
        } else if (line == "ERRORS:" || line == "WARNINGS:" || line.starts_with("Open ERROR") ||
                   (line.starts_with("Characteristics = ") &&
                    line.find("SPARSE") != std::string_view::npos)) {
            troubled_ = true;
        }
    }

    bool inEntries_ = false;
    bool troubled_ = false;
    std::string path_;
    bool special_ = false;
    TarStreamFacts facts_;
};

struct TarEntries {
    std::vector<ArchiveEntry> entries;
    TarStreamFacts facts;
    std::int64_t fileCount = 0;
    std::int64_t totalUncompressedSize = 0;
    // 7-Zip met something it does not read exactly.
    bool troubled = false;
};

struct Attempt {
    std::optional<TarEntries> entries;
    std::string failure;
};

std::string trimmed(std::string_view text) {
    return std::string(UnicodeText::trimmedWhitespace(text));
}

std::string failureText(const StreamResult& producer, const StreamResult& consumer,
                        std::string_view producerName) {
    // The producer speaks of the damage ("Unexpected end of data"); the consumer then only
    // of a short stream. Both tails are kept, the producer's first.
    std::string text = trimmed(producer.stderrTail);
    const std::string consumerText = trimmed(consumer.stderrTail);
    if (!consumerText.empty()) text += (text.empty() ? "" : "\n") + consumerText;
    if (text.empty()) {
        text = std::string(producerName) + " failed (exit " + std::to_string(producer.exitCode) +
               ")";
    }
    return text;
}

// 7-Zip's listing of the tar: of the file itself, or of the stream 7-Zip unpacks from it.
Attempt listWithSevenZip(const fs::path& at, TarStreamRoute::Kind kind, const fs::path& sevenZip,
                         const std::shared_ptr<ProcessCancellationToken>& cancellation,
                         const std::function<void(std::int64_t)>& onCountUpdate) {
    StreamingSevenZipSLTParser parser("TAR", onCountUpdate);
    TarListingObserver observer;
    const auto onLine = [&](std::string_view line) {
        parser.consumeLine(line);
        observer.consumeLine(line);
    };
    bool succeeded = false;
    std::string failure;
    if (kind == TarStreamRoute::Kind::plainTar) {
        const StreamResult result = ToolCancellation::reported([&] {
            return ProcessRunner::streamStdoutLines(
                sevenZip, TarStreamRoute::sevenZipTarListArguments(at), cancellation, onLine,
                LineStreamOptions{std::nullopt, true});
        });
        succeeded = result.exitCode == 0;
        if (!succeeded) failure = failureText(result, {}, "7zz");
    } else {
        const PipelineResult result = ToolCancellation::reported([&] {
            return ProcessPipeline::streamStdoutLines(
                {sevenZip, TarStreamRoute::sevenZipUnpackArguments(at)},
                {sevenZip, TarStreamRoute::sevenZipStreamListArguments()}, cancellation, onLine,
                {}, {}, true);
        });
        succeeded = result.succeeded();
        if (!succeeded) failure = failureText(result.producer, result.consumer, "7zz");
    }
    parser.flushCurrent();
    observer.finish();
    if (!succeeded || !parser.inEntries()) {
        return {std::nullopt, failure.empty() ? "7zz could not read the tar." : failure};
    }
    // 7-Zip reads a stream that is no tar at all (a gzip'd cpio, a compressed text) as an
    // empty tar; only bsdtar, which knows every format it reads, may call a stream empty.
    if (parser.entries().empty()) return {std::nullopt, "The stream holds no tar entries."};

    TarEntries result;
    result.fileCount = parser.fileCount();
    result.totalUncompressedSize = parser.totalRaw();
    result.troubled = observer.troubled();
    result.entries = parser.takeEntries();
    result.facts = observer.takeFacts();
    result.facts.hardLinkTargets = HardLinkGroups::targetsOf(result.entries);
    const HardLinkGroups groups(result.facts.hardLinkTargets);
    result.totalUncompressedSize = SaturatingArithmetic::add(
        result.totalUncompressedSize, groups.sizeMembersAlike(result.entries));
    return {std::move(result), {}};
}

Attempt listWithBsdtar(const fs::path& at,
                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                       const std::function<void(std::int64_t)>& onCountUpdate,
                       const ListingOptions& options) {
    try {
        BsdtarListing listing =
            BsdtarLister::list({at}, std::nullopt, cancellation, onCountUpdate, options);
        TarEntries result;
        result.fileCount = listing.fileCount;
        result.totalUncompressedSize = listing.totalUncompressedSize;
        result.entries = std::move(listing.entries);
        result.facts = std::move(listing.facts);
        return {std::move(result), {}};
    } catch (const ArchiveEngineError& error) {
        if (error.kind() == ArchiveEngineError::Case::cancelled) throw;
        return {std::nullopt, error.errorDescription()};
    }
}

ArchiveListing listingOf(const fs::path& at, TarEntries tar, bool modifiable,
                         std::chrono::steady_clock::time_point startTime,
                         const ListingOptions& options) {
    auto index = ListingSteps::buildIndex(tar.entries, options);
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(at);

    ArchiveInfo info;
    info.url = at;
    info.formatName = TarStreamRoute::formatName(at, true);
    info.listEngine = ArchiveEngineKind::tarStream;
    info.extractEngine = ArchiveEngineKind::tarStream;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = tar.totalUncompressedSize;
    // Sizes inside a compressed stream have no packed share of their own.
    info.totalCompressedSize = info.physicalSize;
    info.fileCount = tar.fileCount;
    info.folderCount = ListingSteps::folderCount(*index);
    // One entry is reached only by unpacking everything before it.
    info.isSolid = kind != TarStreamRoute::Kind::plainTar && info.formatName != "CPIO";
    info.isModifiable = modifiable;
    if (!tar.facts.unrestorableEntryPaths.empty() || !tar.facts.hardLinkTargets.empty()) {
        info.tarStreamFacts = std::make_shared<const TarStreamFacts>(std::move(tar.facts));
    }
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    return ArchiveListing(std::move(info), std::move(tar.entries), std::move(index));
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

void appendFailure(std::string& failures, std::string_view failure) {
    if (failure.empty()) return;
    if (!failures.empty()) failures += '\n';
    failures += failure;
}

}  // namespace

std::optional<ArchiveListing> TarStreamLister::list(
    const fs::path& at, const std::optional<std::string>& password,
    std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(at);
    if (kind == TarStreamRoute::Kind::none) return std::nullopt;

    // A Debian package shows the files it installs and its control files.
    if (DebianPackage::isPackageName(at)) {
        if (auto package =
                DebianPackage::list(at, startTime, cancellation, onCountUpdate, options)) {
            return package;
        }
    }
    const auto sevenZip = BinaryLocator::sevenZipURL(options.searchFolders);
    const auto bsdtar = BinaryLocator::libarchiveTarURL(options.searchFolders);
    std::string failures;
    // What 7-Zip, which checks the compression's own checksums, said was damaged before
    // bsdtar, which does not, read the stream anyway: that reading is only a part.
    std::optional<std::string> earlierDamage;
    std::optional<TarEntries> troubled;
    // What bsdtar said was damaged where it failed.
    std::optional<std::string> streamDamage;
    if (sevenZip && kind != TarStreamRoute::Kind::package) {
        Attempt attempt = listWithSevenZip(at, kind, *sevenZip, cancellation, onCountUpdate);
        if (attempt.entries && !attempt.entries->troubled) {
            const bool modifiable = kind == TarStreamRoute::Kind::plainTar &&
                                    ArchiveEngineService().isWritableArchive(at);
            return listingOf(at, std::move(*attempt.entries), modifiable, startTime, options);
        }
        if (attempt.entries) {
            troubled = std::move(attempt.entries);
        } else {
            earlierDamage = ArchiveFailureDiagnosis::damageVerdict(at, linesOf(attempt.failure));
            appendFailure(failures, attempt.failure);
        }
    }
    if (bsdtar) {
        Attempt attempt = listWithBsdtar(at, cancellation, onCountUpdate, options);
        // A single compressed file of anything but an archive is no listing of bsdtar's:
        // it reads such a file as one "data" entry or not at all.
        const bool usable = attempt.entries && (kind != TarStreamRoute::Kind::compressedSingle ||
                                                !attempt.entries->entries.empty());
        if (usable && attempt.entries->entries.empty() && sevenZip &&
            kind == TarStreamRoute::Kind::package) {
            // bsdtar reads a package cut short within its headers as one that holds no
            // files, without a complaint; 7-Zip's test of it tells the two apart.
            if (auto damage = emptyPackageDamage(at, *sevenZip, cancellation)) {
                throw ArchiveEngineError::processFailed(std::move(*damage));
            }
        }
        if (usable) {
            // What bsdtar alone reads right is not for 7-Zip to rewrite in place.
            ArchiveListing listing =
                listingOf(at, std::move(*attempt.entries), false, startTime, options);
            if (!earlierDamage) return listing;
            ArchiveInfo info = listing.info();
            info.isDamaged = true;
            info.damageReport = std::move(*earlierDamage);
            return listing.withInfo(std::move(info));
        }
        // Its failure is already said in the user's terms.
        if (ArchiveFailureDiagnosis::saysDamaged(attempt.failure)) streamDamage = attempt.failure;
        appendFailure(failures, attempt.failure);
    }
    // bsdtar failing too, 7-Zip's own reading is the best there is, and bsdtar's complaint
    // says it is not the whole.
    if (troubled) {
        ArchiveListing listing = listingOf(at, std::move(*troubled), false, startTime, options);
        if (failures.empty()) return listing;
        ArchiveInfo info = listing.info();
        info.isDamaged = true;
        info.damageReport = damageReportOf(at, failures);
        return listing.withInfo(std::move(info));
    }
    // A compressed file holding no archive lists as that one file, through the usual route;
    // not when bsdtar found an archive in it and then its end cut short or damaged (the cpio
    // of a cut initrd): 7-Zip's listing would be one entry of the size the stream's missing
    // end is taken to claim, without a word of the damage. 7-Zip's own word is no guide
    // here: whether its unpacking meets the cut depends on how soon the tar reader it feeds
    // gives up on what is no tar.
    if (kind == TarStreamRoute::Kind::compressedSingle) {
        if (streamDamage) throw ArchiveEngineError::processFailed(std::move(*streamDamage));
        return std::nullopt;
    }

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
        appendFailure(failures, error.errorDescription());
    }
    if (!sevenZip && !bsdtar) throw ArchiveEngineError::binaryNotFound("7zz");
    if (!bsdtar && kind == TarStreamRoute::Kind::package) {
        throw ArchiveEngineError::binaryNotFound("bsdtar");
    }
    if (failures.empty()) throw ArchiveEngineError::processFailed("The archive could not be read.");
    // Said as every tool failure is: what is wrong in the user's terms, the tools' words after.
    ArchiverRun::FailureRules rules{ArchiverRun::Tool::bsdtar, "bsdtar list", {}, false};
    rules.archive = at;
    throw ArchiverRun::failureOf({1, {}, failures}, rules);
}

}  // namespace kelvane
