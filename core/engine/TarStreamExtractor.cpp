/*
 * Extracts and tests tar-stream archives by running external tools on them. extract first secures
 * the destination against links for the entries it will write. For autoRename it pipes bsdtar's
 * rewrite of the whole archive into 7-Zip; otherwise it runs bsdtar alone with include and exclude
 * pattern files. Both routes pass the tool's per-entry lines to WrittenBytesProgress, which maps
 * each named entry onto the listing's sizes in archive order. Failures become processFailed built
 * from the tool's own complaints. test lets 7-Zip check compressed streams when 7-Zip is found,
 * then counts the non-folder lines bsdtar prints while reading.
 */
#include "engine/TarStreamExtractor.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveTester.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ExtractionLinkGuard.hpp"
#include "engine/ExtractionTranscript.hpp"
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

// Name prefixes handed to the list-file classes: one for the selection, one for the entries left
// out.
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
    // Each line is trimmed, and empty lines and bare entry lines are dropped; the rest are joined
    // by newlines. For example, "x a/b" is dropped but "x a/b: Can't create" is kept; if nothing
    // is left, the result is e.g. "bsdtar failed (exit 1)".
    std::string complaints;
    std::size_t start = 0;
    while (start < text.size()) {
        // find gives npos when no newline remains, and min turns that into text.size(), so a last
        // line without a newline is still read; start then passes the end and the loop stops.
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

// Turns bsdtar's "x name" lines (extracting; "a name" when it re-writes the archive as a
// stream) into a fraction of the bytes to write: the tool names each entry as it starts on
// it, in archive order, which is the listing's order.
class WrittenBytesProgress final {
public:
    WrittenBytesProgress(std::vector<std::int64_t> sizes, std::string_view entryPrefix)
        : sizes_(std::move(sizes)), entryPrefix_(entryPrefix) {
        // Negative sizes count as zero here, as they do in consumeLine, so done_ can reach total_
        // but never pass it.
        for (const std::int64_t size : sizes_) total_ += std::max<std::int64_t>(size, 0);
    }

    // The last report the chunk's lines gave, if any.
    std::optional<ProgressReport> consume(std::string_view chunk) {
        std::optional<ProgressReport> report;
        // A chunk may yield several reports; each replaces the one before, so only the latest is
        // returned.
        splitter_.feed(chunk, [this, &report](std::string_view line) {
            if (auto lineReport = consumeLine(line)) report = std::move(lineReport);
        });
        return report;
    }

private:
    std::optional<ProgressReport> consumeLine(std::string_view line) {
        // Lines without the prefix, such as complaints, move neither the count nor the progress.
        if (!line.starts_with(entryPrefix_)) return std::nullopt;
        // Lines beyond the listing's entries add no bytes, but they still count toward the next
        // report.
        if (next_ < sizes_.size()) done_ += std::max<std::int64_t>(sizes_[next_++], 0);
        ++sinceReport_;
        // By bytes when there are any; if every size is zero, by entries named over entry count,
        // with max 1 guarding an empty list. With sizes {100, 300}, the first line gives 100/400 =
        // 0.25 and the second gives 1.0, shown as 0.99.
        const double fraction =
            total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_)
                       : static_cast<double>(next_) /
                             static_cast<double>(std::max<std::size_t>(sizes_.size(), 1));
        // The entry just named is still being written.
        const double shown = std::min(fraction, 0.99);
        // The first named line with any progress passes, because lastShown_ starts at 0; after
        // that, a report needs 256 lines or a rise of 0.005.
        if (sinceReport_ >= kReportEveryEntries || shown - lastShown_ >= kReportEveryFraction) {
            sinceReport_ = 0;
            lastShown_ = shown;
            // The report's text is the entry name without its prefix.
            return ProgressReport{shown, std::string(line.substr(entryPrefix_.size()))};
        }
        return std::nullopt;
    }

    std::vector<std::int64_t> sizes_;
    std::string_view entryPrefix_;
    LineSplitter splitter_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    // Index in sizes_ of the entry the next named line stands for.
    std::size_t next_ = 0;
    // Named lines since the last report.
    std::int64_t sinceReport_ = 0;
    // Fraction of the last report, the base for the 0.005 step.
    double lastShown_ = 0.0;
};

// Empty targets mean every entry in the listing. Otherwise the listing is walked in order and an
// entry is kept when its raw path is among the targets, so the sizes follow the archive's order,
// not the selection's. The set holds views into targets, which outlives it.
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

void extractRenaming(const ArchiveListing& listing, const std::vector<ArchiveEntry>& targets,
                     const fs::path& destination, const ExtractArchiveOptions& options,
                     const std::shared_ptr<ProcessCancellationToken>& cancellation,
                     const ProgressHandler& onProgress,
                     const BinaryLocator::SearchFolders& searchFolders,
                     const ExtractionRouteRun& routeRun) {
    const fs::path bsdtar = locateBsdtar(searchFolders);
    const fs::path sevenZip = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);
    std::optional<SevenZipListFile> listFile;
    // A list file is written only for a selection; with no selection, no list path reaches the
    // 7-Zip arguments.
    if (!targets.empty()) {
        std::vector<std::string> names;
        names.reserve(targets.size());
        for (const ArchiveEntry& target : targets) names.emplace_back(target.rawPath());
        listFile.emplace(kListFilePrefix, names);
    }
    std::optional<SevenZipListFile> exclusionFile;
    // Left-out paths go to 7-Zip as an exclusion-list switch appended after the built arguments.
    if (!routeRun.excludedRawPaths.empty()) {
        exclusionFile.emplace(kExcludeFilePrefix, routeRun.excludedRawPaths);
    }
    std::vector<std::string> consumerArguments = TarStreamRoute::sevenZipStreamExtractArguments(
        destination, options.overwriteMode,
        listFile ? std::optional<fs::path>(listFile->path()) : std::nullopt);
    if (exclusionFile) {
        consumerArguments.push_back(SevenZipToolContract::entryExclusionListSwitch(exclusionFile->path()));
    }
    // bsdtar re-writes the whole archive whatever the selection, so its progress through the
    // whole archive is the progress of the run.
    WrittenBytesProgress progress(sizesInArchiveOrder(listing, {}), "a ");
    const PipelineResult result = ToolCancellation::reported([&] {
        return ProcessPipeline::streamStdoutLines(
            {bsdtar, TarStreamRoute::bsdtarRewriteArguments(listing.info().url, true)},
            {sevenZip, consumerArguments}, cancellation, {}, [&](std::string_view chunk) {
                // Without a handler, chunks are not parsed at all.
                if (!onProgress) return;
                if (auto report = progress.consume(chunk)) onProgress(*report);
            });
    });
    // The transcript reads only 7-Zip's stderr tail, and finishRun runs before any throw below, so
    // a failed run is closed too.
    if (routeRun.transcript != nullptr) {
        // 7-Zip names the entries it failed on in its messages ("ERROR: … : name").
        routeRun.transcript->readAs(ExtractionTranscript::Tool::sevenZip);
        routeRun.transcript->consumeStderr(result.consumer.stderrTail);
        routeRun.transcript->finishRun();
    }
    // The message is bsdtar's complaints (only if it exited non-zero, with its "a " lines
    // dropped), then 7-Zip's trimmed stderr on a new line. If both are empty, with a 7-Zip exit of
    // 2, the message is "7zz extract failed (exit 2)".
    if (!result.succeeded()) {
        std::string message = result.producer.exitCode == 0
                                  ? std::string()
                                  : complaintsIn(result.producer.stderrTail, "bsdtar failed",
                                                 result.producer.exitCode, "a ");
        const std::string_view consumer =
            UnicodeText::trimmedWhitespace(result.consumer.stderrTail);
        if (!consumer.empty()) message += (message.empty() ? "" : "\n") + std::string(consumer);
        if (message.empty()) {
            message = "7zz extract failed (exit " + std::to_string(result.consumer.exitCode) + ")";
        }
        throw ArchiveEngineError::processFailed(message);
    }
}

}  // namespace

void TarStreamExtractor::extract(const ArchiveListing& listing,
                                 const std::vector<ArchiveEntry>& selectedEntries,
                                 const fs::path& destination, const ExtractArchiveOptions& options,
                                 const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                 const ProgressHandler& onProgress,
                                 const BinaryLocator::SearchFolders& searchFolders,
                                 const ExtractionRouteRun& routeRun) {
    // Selected folders expand to every entry below them through the tree. Without a tree, targets
    // stay empty and the whole archive is extracted.
    std::vector<ArchiveEntry> targets;
    if (!selectedEntries.empty() && listing.tree()) {
        targets = listing.tree()->descendantEntries(selectedEntries);
    }
    // The guard gets exactly the entries about to be written: the targets, or every listed entry
    // when there are none.
    ExtractionLinkGuard::secure(destination,
                                targets.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                                : std::span<const ArchiveEntry>(targets),
                                options.overwriteMode);

    // autoRename returns here after its closing 1.0 report; every other mode is bsdtar alone.
    if (options.overwriteMode == ExtractOverwriteMode::autoRename) {
        extractRenaming(listing, targets, destination, options, cancellation, onProgress,
                        searchFolders, routeRun);
        notifyProgress(onProgress, 1.0);
        return;
    }

    const fs::path bsdtar = locateBsdtar(searchFolders);
    std::optional<TarPatternFile> excluded;
    const auto& facts = listing.info().tarStreamFacts;
    // Entries flagged unrestorable go into an exclusion pattern file, whether the whole archive or
    // a selection is extracted.
    if (facts && !facts->unrestorableEntryPaths.empty()) {
        excluded.emplace(kExcludeFilePrefix,
                         std::vector<std::string_view>(facts->unrestorableEntryPaths.begin(),
                                                       facts->unrestorableEntryPaths.end()));
    }
    std::optional<TarPatternFile> included;
    if (!targets.empty()) {
        std::vector<std::string_view> names;
        names.reserve(targets.size());
        // The views point into targets and facts, both alive while the pattern file is built.
        for (const ArchiveEntry& target : targets) {
            names.push_back(target.rawPath());
            // bsdtar links a hard link to its target as written; without it the link fails.
            if (!facts) continue;
            // The map is keyed by std::string, so a string is built for each lookup. Selecting
            // "b", linked to "a", puts both "b" and "a" in the include list.
            if (const auto link = facts->hardLinkTargets.find(std::string(target.rawPath()));
                link != facts->hardLinkTargets.end()) {
                names.push_back(link->second);
            }
        }
        included.emplace(kListFilePrefix, names);
    }

    // Sizes of the targets only, in archive order, paired with bsdtar's "x " lines.
    WrittenBytesProgress progress(sizesInArchiveOrder(listing, targets), "x ");
    ArchiverRun::Invocation invocation{
        bsdtar, TarStreamRoute::bsdtarExtractArguments(
                    listing.info().url, destination, options.overwriteMode,
                    excluded ? std::optional<fs::path>(excluded->path()) : std::nullopt,
                    included ? std::optional<fs::path>(included->path()) : std::nullopt)};
    // Entries whose names would leave the destination, each matched as exactly its name.
    for (const std::string& name : routeRun.excludedRawPaths) {
        // Each path is matched literally and appended after the pattern-file arguments.
        invocation.arguments.push_back(
            TarToolContract::exclusionSwitch(TarToolContract::literalPattern(name)));
    }
    if (routeRun.transcript != nullptr) invocation.observers = routeRun.transcript->observers();
    const ProcessResult result = ArchiverRun::run(
        invocation, cancellation,
        [&progress](std::string_view chunk) { return progress.consume(chunk); }, onProgress);
    // Closed before the exit check so the transcript ends even when the run fails.
    if (routeRun.transcript != nullptr) routeRun.transcript->finishRun();
    // bsdtar's stderr without its plain "x name" lines becomes the error.
    if (result.exitCode != 0) {
        throw ArchiveEngineError::processFailed(
            complaintsIn(result.stderrString(), "bsdtar extract failed", result.exitCode));
    }
    // 1.0 is reported only after a zero exit.
    notifyProgress(onProgress, 1.0);
}

ArchiveTestResult TarStreamExtractor::test(
    const ArchiveListing& listing, const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path bsdtar = locateBsdtar(searchFolders);
    // bsdtar reads a compressed stream without checking the compression's own checksums;
    // 7-Zip checks them, so a damaged stream fails its test even where bsdtar reads on.
    const TarStreamRoute::Kind kind = TarStreamRoute::kindOf(listing.info().url);
    // Only compressed kinds, and only when 7-Zip is found, get this check. A failure returns at
    // once with the listing's file count, and bsdtar never runs.
    if (kind == TarStreamRoute::Kind::compressedTar ||
        kind == TarStreamRoute::Kind::compressedSingle) {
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
    // At least 1, so an empty listing never divides by zero. With 1000 files, the 256th file read
    // reports 0.256.
    const std::int64_t expected = std::max<std::int64_t>(listing.info().fileCount, 1);
    std::int64_t filesRead = 0;
    const StreamResult result = ToolCancellation::reported([&] {
        return ProcessRunner::streamStdoutLines(
            bsdtar, TarStreamRoute::bsdtarTestArguments(listing.info().url), cancellation,
            [&](std::string_view line) {
                // "-v" lines start with the mode; a folder's with "d".
                if (line.empty() || line.front() == 'd') return;
                ++filesRead;
                // Reports go out on every 256th file, capped at 0.99 in case the listing's count
                // was short.
                if (filesRead % kReportEveryEntries == 0) {
                    notifyProgress(
                        onProgress,
                        std::min(static_cast<double>(filesRead) / static_cast<double>(expected),
                                 0.99),
                        std::string(line));
                }
            });
    });
    if (result.exitCode != 0) {
        ArchiverRun::FailureRules rules{ArchiverRun::Tool::bsdtar, "bsdtar test", {}, false};
        rules.archive = listing.info().url;
        // Filtered complaints are wrapped as a result with empty stdout, so failureOf builds the
        // message as it does for any bsdtar failure. The files read so far are returned.
        const ProcessResult complaints{
            result.exitCode, {},
            complaintsIn(result.stderrTail, "bsdtar test failed", result.exitCode),
            result.terminatingSignal};
        return {false, filesRead, ArchiverRun::failureOf(complaints, rules).payload()};
    }
    notifyProgress(onProgress, 1.0);
    // The count is the non-folder lines bsdtar printed, not the listing's file count.
    return {true, filesRead, ArchiveTester::unarchiverSummary(filesRead)};
}

}  // namespace kelvane
