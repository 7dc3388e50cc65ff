/*
 * Runs bsdtar's verbose listing on an archive and turns its output into a BsdtarListing. A single
 * file is handed to bsdtar by name. A multi-volume set, or another tool's output, is piped into
 * bsdtar reading standard input through ProcessPipeline. On each path, every stdout line first
 * tells the StallWatchdog that the run moved on and then goes to a BsdtarVerboseListingParser.
 * `watched` turns a stall stop into processFailed, a nonzero exit code becomes an ArchiverRun
 * failure, and `finished` moves the parser's results out and adjusts the size total.
 */
#include "engine/BsdtarLister.hpp"

#include <chrono>
#include <string_view>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/BsdtarVerboseListingParser.hpp"
#include "engine/HardLinkGroups.hpp"
#include "engine/StallWatchdog.hpp"
#include "engine/ToolCancellation.hpp"
#include "model/SaturatingArithmetic.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProcessPipeline.hpp"
#include "process/ProcessRunner.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// bsdtar takes an argument starting with "-" for a switch.
std::string fileArgument(const fs::path& path) {
    // A path such as "-x.tar" becomes "./-x.tar". A file named just "-" becomes "./-" too, so
    // bsdtar does not take it for standard input.
    const std::string text = path.string();
    return text.starts_with('-') ? "./" + text : text;
}

}  // namespace

std::map<std::string, std::string> BsdtarLister::environment() {
    // The parser matches month names only against the English abbreviations Jan to Dec, so the
    // locale is fixed here rather than inherited from the user.
    return {{"LC_ALL", "C.UTF-8"}};
}

std::vector<std::string> BsdtarLister::charsetArguments(
    const std::optional<std::string>& headerCharset) {
    // An empty charset name counts as no charset, so no hdrcharset option is passed.
    if (!headerCharset || headerCharset->empty()) return {};
    return {"--options", "hdrcharset=" + *headerCharset};
}

std::vector<std::string> BsdtarLister::listArguments(
    const std::string& archive, const std::optional<std::string>& headerCharset) {
    std::vector<std::string> arguments{"-t", "-v", "--numeric-owner"};
    for (std::string& argument : charsetArguments(headerCharset)) {
        arguments.push_back(std::move(argument));
    }
    // "-f" and the archive always come last, after any charset options; listThroughPipe passes "-"
    // here so bsdtar reads the piped stream.
    arguments.emplace_back("-f");
    arguments.push_back(archive);
    return arguments;
}

namespace {

// The parser's counters are read before takeFacts and takeEntries move its containers out. The
// size total is then raised, saturating instead of overflowing, by what HardLinkGroups, built from
// the hard link targets, reports for the listed entries.
BsdtarListing finished(BsdtarVerboseListingParser& parser) {
    BsdtarListing listing;
    listing.fileCount = parser.fileCount();
    listing.totalUncompressedSize = parser.totalRaw();
    listing.facts = parser.takeFacts();
    listing.entries = parser.takeEntries();
    const HardLinkGroups groups(listing.facts.hardLinkTargets);
    listing.totalUncompressedSize = SaturatingArithmetic::add(
        listing.totalUncompressedSize, groups.sizeMembersAlike(listing.entries));
    return listing;
}

// Throws the ArchiverRun failure for a "bsdtar list" run, carrying the exit code and the collected
// stderr text and naming the archive.
[[noreturn]] void fail(std::int32_t exitCode, const std::string& messages, const fs::path& archive) {
    throw ArchiverRun::failureOf({exitCode, {}, messages},
                                 {ArchiverRun::Tool::bsdtar, "bsdtar list", {}, false, false, archive});
}

// Runs `run` under the watchdog's token; a run the watchdog stopped for its quiet fails as
// damage, one the caller cancelled as a cancellation.
template <class Run>
auto watched(StallWatchdog& watchdog, const fs::path& archive, Run&& run) {
    try {
        return ToolCancellation::reported(std::forward<Run>(run));
    } catch (const ArchiveEngineError& error) {
        // Only a cancellation caused by the watchdog's stall, while the caller did not cancel, is
        // turned into damage. Every other error, including a cancellation by the caller, is
        // rethrown unchanged.
        if (error.kind() == ArchiveEngineError::Case::cancelled && watchdog.stalled() &&
            !watchdog.cancelledByCaller()) {
            throw ArchiveEngineError::processFailed(
                "bsdtar stopped getting anywhere reading " + archive.filename().string() +
                "; the archive is damaged or of a kind it does not read.");
        }
        throw;
    }
}

BsdtarListing listThroughPipe(const ProcessPipeline::Tool& producer, const fs::path& bsdtar,
                              const std::optional<std::string>& headerCharset,
                              const fs::path& archive,
                              const std::shared_ptr<ProcessCancellationToken>& cancellation,
                              const std::function<void(std::int64_t)>& onCountUpdate,
                              std::chrono::steady_clock::duration allowedQuiet) {
    // The parser gets the current time once, so every minute-form time in this listing is placed
    // against the same moment.
    BsdtarVerboseListingParser parser(onCountUpdate, std::chrono::system_clock::now());
    StallWatchdog watchdog(cancellation, allowedQuiet);
    const PipelineResult result = watched(watchdog, archive, [&] {
        return ProcessPipeline::streamStdoutLines(
            producer,
            {bsdtar, BsdtarLister::listArguments("-", headerCharset), BsdtarLister::environment()},
            watchdog.token(), [&](std::string_view line) {
                // Every line counts as progress for the watchdog, including a line the parser then
                // counts as unread.
                watchdog.progressed();
                parser.consumeLine(line);
            });
    });
    // A producer failure is reported with both tools' stderr tails joined, the producer's first.
    // Bsdtar's own exit code decides only when the producer succeeded.
    if (result.producer.exitCode != 0) {
        fail(result.producer.exitCode, result.producer.stderrTail + result.consumer.stderrTail,
             archive);
    }
    if (result.consumer.exitCode != 0) fail(result.consumer.exitCode, result.consumer.stderrTail, archive);
    return finished(parser);
}

}  // namespace

BsdtarListing BsdtarLister::list(const std::vector<fs::path>& volumes,
                                 const std::optional<std::string>& headerCharset,
                                 const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                 const std::function<void(std::int64_t)>& onCountUpdate,
                                 const ListingOptions& options,
                                 std::chrono::steady_clock::duration allowedQuiet) {
    const fs::path bsdtar = ArchiverRun::locate(ArchiverRun::Tool::bsdtar, options.searchFolders);
    // `volumes` must hold at least one path. With two or more, cat concatenates them in order into
    // bsdtar's standard input. "--" ends cat's options, so a volume name starting with "-" is read
    // as a file. Messages name the first volume.
    if (volumes.size() > 1) {
        const auto cat = BinaryLocator::locate("cat", options.searchFolders);
        if (!cat) throw ArchiveEngineError::binaryNotFound("cat");
        std::vector<std::string> catArguments{"--"};
        for (const fs::path& volume : volumes) catArguments.push_back(volume.string());
        return listThroughPipe({*cat, catArguments}, bsdtar, headerCharset, volumes.front(),
                               cancellation, onCountUpdate, allowedQuiet);
    }
    // With one volume, bsdtar opens the file itself, using the same per-line watchdog and parser
    // wiring as the pipe path.
    BsdtarVerboseListingParser parser(onCountUpdate, std::chrono::system_clock::now());
    StallWatchdog watchdog(cancellation, allowedQuiet);
    const StreamResult result = watched(watchdog, volumes.front(), [&] {
        return ProcessRunner::streamStdoutLines(
            bsdtar, listArguments(fileArgument(volumes.front()), headerCharset), watchdog.token(),
            [&](std::string_view line) {
                watchdog.progressed();
                parser.consumeLine(line);
            },
            LineStreamOptions{environment(), false});
    });
    if (result.exitCode != 0) fail(result.exitCode, result.stderrTail, volumes.front());
    return finished(parser);
}

BsdtarListing BsdtarLister::listStream(const ProcessPipeline::Tool& producer,
                                       const fs::path& archive,
                                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                       const std::function<void(std::int64_t)>& onCountUpdate,
                                       const ListingOptions& options) {
    // A piped stream gets no header charset and always uses the default quiet limit.
    const fs::path bsdtar = ArchiverRun::locate(ArchiverRun::Tool::bsdtar, options.searchFolders);
    return listThroughPipe(producer, bsdtar, std::nullopt, archive, cancellation, onCountUpdate,
                           kAllowedQuiet);
}

}  // namespace kelvane
