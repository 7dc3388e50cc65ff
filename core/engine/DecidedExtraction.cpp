#include "engine/DecidedExtraction.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/ArchiveExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// A run's own progress (0 to 1) as its share of the whole: its reports are placed between
// `start` and `start + span`.
ProgressHandler share(const ProgressHandler& whole, double start, double span) {
    if (!whole) return {};
    return [whole, start, span](const ProgressReport& report) {
        const double fraction =
            std::clamp(start + span * std::clamp(report.fraction, 0.0, 1.0), 0.0, 1.0);
        whole(ProgressReport{fraction, report.detail});
    };
}

std::int64_t fileCountOf(const ArchiveListing& listing,
                         const std::vector<ArchiveEntry>& selection) {
    if (selection.empty() || !listing.tree()) return listing.info().fileCount;
    const std::vector<ArchiveEntry> all = listing.tree()->descendantEntries(selection);
    return std::count_if(all.begin(), all.end(),
                         [](const ArchiveEntry& entry) { return !entry.isDirectory(); });
}

}  // namespace

fs::path DecidedExtraction::extract(const ArchiveListing& listing,
                                    const std::vector<ArchiveEntry>& selectedEntries,
                                    const ExtractArchiveOptions& options,
                                    const ExtractionDecisions& decisions,
                                    const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                    const ProgressHandler& onProgress,
                                    const BinaryLocator::SearchFolders& searchFolders) {
    const int groups = static_cast<int>(!decisions.replace.empty()) +
                       static_cast<int>(!decisions.skip.empty()) +
                       static_cast<int>(!decisions.keepBoth.empty());
    ExtractArchiveOptions whole = options;
    if (groups <= 1) {
        // Nothing in the way is left alone (skip) as well; something that appeared since
        // the question is then never written over unasked.
        whole.overwriteMode = !decisions.replace.empty()    ? ExtractOverwriteMode::overwrite
                              : !decisions.keepBoth.empty() ? ExtractOverwriteMode::autoRename
                                                            : ExtractOverwriteMode::skipExisting;
        return ArchiveExtractor::extract(listing, selectedEntries, whole, cancellation, onProgress,
                                         searchFolders);
    }

    // Each run's share of the bar follows the number of files it writes.
    const double wholeFiles =
        static_cast<double>(std::max<std::int64_t>(fileCountOf(listing, selectedEntries), 1));
    const double replaced = static_cast<double>(decisions.replace.size());
    const double kept = static_cast<double>(decisions.keepBoth.size());
    const double total = wholeFiles + replaced + kept;

    whole.overwriteMode = ExtractOverwriteMode::skipExisting;
    const fs::path destination =
        ArchiveExtractor::extract(listing, selectedEntries, whole, cancellation,
                                  share(onProgress, 0.0, wholeFiles / total), searchFolders);
    // The decided files by their paths below the folder the first run wrote into, so no
    // second smart subfolder is made.
    ExtractArchiveOptions exact(destination, false, ExtractOverwriteMode::overwrite,
                                options.password);
    if (!decisions.replace.empty()) {
        (void)ArchiveExtractor::extract(listing, decisions.replace, exact, cancellation,
                                        share(onProgress, wholeFiles / total, replaced / total),
                                        searchFolders);
    }
    if (!decisions.keepBoth.empty()) {
        exact.overwriteMode = ExtractOverwriteMode::autoRename;
        (void)ArchiveExtractor::extract(
            listing, decisions.keepBoth, exact, cancellation,
            share(onProgress, (wholeFiles + replaced) / total, kept / total), searchFolders);
    }
    notifyProgress(onProgress, 1.0);
    return destination;
}

}  // namespace kelvane
