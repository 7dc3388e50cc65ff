#include "engine/TarStreamExtractor.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiveTester.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/DebianPackage.hpp"
#include "engine/ExtractionLinkGuard.hpp"
#include "engine/ExtractionTranscript.hpp"
#include "engine/HardLinkGroups.hpp"
#include "engine/SevenZipListFile.hpp"
#include "engine/TarPatternFile.hpp"
#include "engine/TarStreamRoute.hpp"
#include "engine/ToolCancellation.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "model/TarStreamFacts.hpp"
#include "platform/UnicodeText.hpp"
#include "process/LineSplitter.hpp"
#include "process/ProcessPipeline.hpp"
#include "process/ProcessRunner.hpp"
#include "process/SevenZipToolContract.hpp"
#include "process/TarToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListFilePrefix = "kelvane-extract-";
constexpr std::string_view kExcludeFilePrefix = "kelvane-exclude-";
// Progress is handed on at most once per this many entries, or per this share.
constexpr std::int64_t kReportEveryEntries = 256;
constexpr double kReportEveryFraction = 0.005;

fs::path locateBsdtar(const BinaryLocator::SearchFolders& searchFolders) {
    return ArchiverRun::locate(ArchiverRun::Tool::bsdtar, searchFolders);
}

// The tool's own complaints ("bsdtar: …", "x name: Can't …"), without the plain
// "x name" lines ("a name" when it writes a stream) of "-v".
std::string complaintsIn(std::string_view text, std::string_view fallback, int exitCode,
                         std::string_view entryPrefix = "x ") {
    std::string complaints;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line =
            UnicodeText::trimmedWhitespace(text.substr(start, end - start));
        // An entry's own failure follows its "x name" on the same line, after ": ".
        const bool entryLine =
            line.starts_with(entryPrefix) && line.find(": ") == std::string_view::npos;
        if (!line.empty() && !entryLine) {
            if (!complaints.empty()) complaints += '\n';
            complaints += line;
        }
        start = end + 1;
    }
    if (complaints.empty()) {
        complaints = std::string(fallback) + " (exit " + std::to_string(exitCode) + ")";
    }
    return complaints;
}

// bsdtar's complaints after what is wrong in the user's terms, when the file or those words
// tell (a missing volume, a truncated archive).
std::string explained(const ArchiveListing& listing, const std::string& complaints) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < complaints.size()) {
        const std::size_t end = std::min(complaints.find('\n', start), complaints.size());
        lines.push_back(complaints.substr(start, end - start));
        start = end + 1;
    }
    if (const auto diagnosis = ArchiveFailureDiagnosis::describe(listing.info().url, lines)) {
        return *diagnosis + "\n" + complaints;
    }
    return complaints;
}

// Turns bsdtar's "x name" lines (extracting; "a name" when it re-writes the archive as a
// stream) into a fraction of the bytes to write: the tool names each entry as it starts on
// it, in archive order, which is the listing's order.
class WrittenBytesProgress final {
public:
    WrittenBytesProgress(std::vector<std::int64_t> sizes, std::string_view entryPrefix)
        : sizes_(std::move(sizes)), entryPrefix_(entryPrefix) {
        for (const std::int64_t size : sizes_) total_ += std::max<std::int64_t>(size, 0);
    }

    // The last report the chunk's lines gave, if any.
    std::optional<ProgressReport> consume(std::string_view chunk) {
        std::optional<ProgressReport> report;
        splitter_.feed(chunk, [this, &report](std::string_view line) {
            if (auto lineReport = consumeLine(line)) report = std::move(lineReport);
        });
        return report;
    }

private:
    std::optional<ProgressReport> consumeLine(std::string_view line) {
        if (!line.starts_with(entryPrefix_)) return std::nullopt;
        if (next_ < sizes_.size()) done_ += std::max<std::int64_t>(sizes_[next_++], 0);
        ++sinceReport_;
        const double fraction =
            total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_)
                       : static_cast<double>(next_) /
                             static_cast<double>(std::max<std::size_t>(sizes_.size(), 1));
        // The entry just named is still being written.
        const double shown = std::min(fraction, 0.99);
        if (sinceReport_ >= kReportEveryEntries || shown - lastShown_ >= kReportEveryFraction) {
            sinceReport_ = 0;
            lastShown_ = shown;
            return ProgressReport{shown, std::string(line.substr(entryPrefix_.size()))};
        }
        return std::nullopt;
    }

    std::vector<std::int64_t> sizes_;
    std::string_view entryPrefix_;
    LineSplitter splitter_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    std::size_t next_ = 0;
    std::int64_t sinceReport_ = 0;
    double lastShown_ = 0.0;
};

std::vector<std::int64_t> sizesInArchiveOrder(const ArchiveListing& listing,
                                              const std::vector<ArchiveEntry>& targets) {
    std::vector<std::int64_t> sizes;
    if (targets.empty()) {
        sizes.reserve(listing.entries().size());
        for (const ArchiveEntry& entry : listing.entries())
            sizes.push_back(entry.uncompressedSize());
        return sizes;
    }
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(targets.size());
    for (const ArchiveEntry& target : targets) wanted.insert(target.rawPath());
    for (const ArchiveEntry& entry : listing.entries()) {
        if (wanted.contains(entry.rawPath())) sizes.push_back(entry.uncompressedSize());
    }
    return sizes;
}

// The archive as bsdtar reads it: the file, or "-" for what comes on standard input (the
// volumes of a set one after the other, or another tool's output).
std::string archiveArgument(const ArchiveListing& listing,
                            const std::optional<ProcessPipeline::Tool>& source) {
    return source || listing.info().volumes.size() > 1 ? std::string("-")
                                                       : listing.info().url.string();
}

// Runs bsdtar with `arguments`, reading the archive itself, what `source` writes, or, for a
// volume set, the volumes through `cat`. Every chunk of its messages goes to `onMessages`.
ProcessResult runOnArchive(const ArchiveListing& listing,
                           const std::optional<ProcessPipeline::Tool>& source,
                           const fs::path& bsdtar, const std::vector<std::string>& arguments,
                           const std::shared_ptr<ProcessCancellationToken>& cancellation,
                           const std::function<void(std::string_view)>& onMessages,
                           const BinaryLocator::SearchFolders& searchFolders) {
    const auto& volumes = listing.info().volumes;
    if (source) {
        const PipelineResult result = ToolCancellation::reported([&] {
            return ProcessPipeline::streamStdoutLines(
                *source, {bsdtar, arguments, BsdtarLister::environment()}, cancellation, {}, {},
                onMessages);
        });
        if (result.producer.exitCode != 0) {
            return {result.producer.exitCode, {}, result.producer.stderrTail};
        }
        return {result.consumer.exitCode, {}, result.consumer.stderrTail};
    }
    if (volumes.size() <= 1) {
        return ArchiverRun::run(
            {bsdtar, arguments, std::nullopt, BsdtarLister::environment()}, cancellation,
            [&onMessages](std::string_view chunk) -> std::optional<ProgressReport> {
                onMessages(chunk);
                return std::nullopt;
            },
            [](const ProgressReport&) {});
    }
    const auto cat = BinaryLocator::locate("cat", searchFolders);
    if (!cat) throw ArchiveEngineError::binaryNotFound("cat");
    std::vector<std::string> catArguments{"--"};
    for (const fs::path& volume : volumes) catArguments.push_back(volume.string());
    const PipelineResult result = ToolCancellation::reported([&] {
        return ProcessPipeline::streamStdoutLines({*cat, catArguments},
                                                  {bsdtar, arguments, BsdtarLister::environment()},
                                                  cancellation, {}, {}, onMessages);
    });
    if (result.producer.exitCode != 0) {
        return {result.producer.exitCode, {}, result.producer.stderrTail};
    }
    return {result.consumer.exitCode, {}, result.consumer.stderrTail};
}

}  // namespace

void TarStreamExtractor::extract(const ArchiveListing& listing,
                                 const std::vector<ArchiveEntry>& selectedEntries,
                                 const fs::path& destination, const ExtractArchiveOptions& options,
                                 const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                 const ProgressHandler& onProgress,
                                 const BinaryLocator::SearchFolders& searchFolders,
                                 const ExtractionRouteRun& routeRun) {
    if (DebianPackage::isPackageName(listing.info().url)) {
        DebianPackage::extract(listing, selectedEntries, destination, options, cancellation,
                               onProgress, searchFolders);
        return;
    }
    std::vector<ArchiveEntry> targets;
    if (!selectedEntries.empty() && listing.tree()) {
        targets = listing.tree()->descendantEntries(selectedEntries);
    }
    extractTargets(listing, targets, std::nullopt, destination, options, cancellation, onProgress,
                   searchFolders, routeRun);
}

void TarStreamExtractor::extractTargets(const ArchiveListing& listing,
                                        const std::vector<ArchiveEntry>& targets,
                                        const std::optional<ProcessPipeline::Tool>& source,
                                        const fs::path& destination,
                                        const ExtractArchiveOptions& options,
                                        const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                        const ProgressHandler& onProgress,
                                        const BinaryLocator::SearchFolders& searchFolders,
                                        const ExtractionRouteRun& routeRun) {
    ExtractionLinkGuard::secure(destination,
                                targets.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                                : std::span<const ArchiveEntry>(targets),
                                options.overwriteMode);

    const fs::path bsdtar = locateBsdtar(searchFolders);
    std::optional<TarPatternFile> excluded;
    const auto& facts = listing.info().tarStreamFacts;
    if (facts && !facts->unrestorableEntryPaths.empty()) {
        excluded.emplace(kExcludeFilePrefix,
                         std::vector<std::string_view>(facts->unrestorableEntryPaths.begin(),
                                                       facts->unrestorableEntryPaths.end()),
                         TarPatternFile::Use::exclusion);
    }
    std::optional<TarPatternFile> included;
    if (!targets.empty()) {
        // bsdtar links a hard link to the name it links to as it writes it, and the data may
        // come with any name of the group (cpio stores it with the last): a selected name
        // takes its whole group along, or it could come out missing or empty.
        const HardLinkGroups groups(facts ? facts->hardLinkTargets
                                          : std::unordered_map<std::string, std::string>{});
        std::vector<std::string_view> names;
        names.reserve(targets.size());
        std::unordered_set<std::string_view> named;
        for (const ArchiveEntry& target : targets) {
            if (named.insert(target.rawPath()).second) names.push_back(target.rawPath());
            for (const std::string_view member : groups.membersOf(target.rawPath())) {
                if (named.insert(member).second) names.push_back(member);
            }
        }
        included.emplace(kListFilePrefix, names);
    }

    WrittenBytesProgress progress(sizesInArchiveOrder(listing, targets), "x ");
    std::vector<std::string> arguments = TarStreamRoute::bsdtarExtractArguments(
        archiveArgument(listing, source), destination, options.overwriteMode,
        excluded ? std::optional<fs::path>(excluded->path()) : std::nullopt,
        included ? std::optional<fs::path>(included->path()) : std::nullopt);
    // Entries whose names would leave the destination, each matched as exactly its name.
    for (const std::string& name : routeRun.excludedRawPaths) {
        arguments.push_back(TarToolContract::exclusionSwitch(TarToolContract::literalPattern(name)));
    }
    // bsdtar names each entry on standard error as it starts ("x name"), and what failed.
    if (routeRun.transcript != nullptr) routeRun.transcript->readAs(ExtractionTranscript::Tool::bsdtar);
    const ProcessResult result = runOnArchive(
        listing, source, bsdtar, arguments, cancellation,
        [&](std::string_view chunk) {
            if (routeRun.transcript != nullptr) routeRun.transcript->consumeStderr(chunk);
            if (!onProgress) return;
            if (auto report = progress.consume(chunk)) onProgress(*report);
        },
        searchFolders);
    if (routeRun.transcript != nullptr) routeRun.transcript->finishRun();
    if (result.exitCode != 0) {
        throw ArchiveEngineError::processFailed(explained(
            listing, complaintsIn(result.stderrString(), "bsdtar extract failed", result.exitCode)));
    }
    notifyProgress(onProgress, 1.0);
}

ArchiveTestResult TarStreamExtractor::test(
    const ArchiveListing& listing, const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders) {
    if (DebianPackage::isPackageName(listing.info().url)) {
        return DebianPackage::test(listing, cancellation, onProgress, searchFolders);
    }
    return testSource(listing, std::nullopt, cancellation, onProgress, searchFolders);
}

ArchiveTestResult TarStreamExtractor::testSource(
    const ArchiveListing& listing, const std::optional<ProcessPipeline::Tool>& source,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path bsdtar = locateBsdtar(searchFolders);
    // bsdtar reads a compressed stream without checking the compression's own checksums;
    // 7-Zip checks them, so a damaged stream fails its test even where bsdtar reads on.
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(listing.info().url);
    if (!source && listing.info().volumes.size() <= 1 &&
        (kind == TarStreamRoute::Kind::compressedTar ||
         kind == TarStreamRoute::Kind::compressedSingle)) {
        if (const auto sevenZip = BinaryLocator::sevenZipURL(searchFolders)) {
            const ProcessResult checked = ArchiverRun::run(
                {*sevenZip, SevenZipToolContract::testArguments(listing.info().url, std::nullopt)},
                cancellation);
            if (checked.exitCode != 0) {
                const ArchiverRun::FailureRules rules{ArchiverRun::Tool::sevenZip, "7zz test", {},
                                                      false, false, listing.info().url};
                return {false, listing.info().fileCount,
                        ArchiverRun::failureOf(checked, rules).payload()};
            }
        }
    }
    const std::int64_t expected = std::max<std::int64_t>(listing.info().fileCount, 1);
    std::int64_t filesRead = 0;
    LineSplitter splitter;
    // bsdtar copies every entry, data included, into an archive written to nowhere: that
    // reads and checks all of it (a listing would skip the data of formats it can seek in).
    // "-vv" names each entry with its mode ("a -rw-r--r-- …"), a folder's starting with "d".
    const ProcessResult result = runOnArchive(
        listing, source, bsdtar,
        TarStreamRoute::bsdtarTestArguments(archiveArgument(listing, source)),
        cancellation,
        [&](std::string_view chunk) {
            splitter.feed(chunk, [&](std::string_view line) {
                if (!line.starts_with("a ") || line.size() < 3 || line[2] == 'd') return;
                ++filesRead;
                if (filesRead % kReportEveryEntries == 0) {
                    notifyProgress(
                        onProgress,
                        std::min(static_cast<double>(filesRead) / static_cast<double>(expected),
                                 0.99),
                        std::string(line.substr(2)));
                }
            });
        },
        searchFolders);
    if (result.exitCode != 0) {
        ArchiverRun::FailureRules rules{ArchiverRun::Tool::bsdtar, "bsdtar test", {}, false};
        rules.archive = listing.info().url;
        const ProcessResult complaints{
            result.exitCode, {},
            complaintsIn(result.stderrString(), "bsdtar test failed", result.exitCode, "a "),
            result.terminatingSignal};
        return {false, filesRead, ArchiverRun::failureOf(complaints, rules).payload()};
    }
    notifyProgress(onProgress, 1.0);
    return {true, filesRead, ArchiveTester::unarchiverSummary(filesRead)};
}

}  // namespace kelvane
