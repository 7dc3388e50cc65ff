#include "engine/ExtractionConflictFinder.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// How many places are looked at between two looks at the token.
constexpr std::size_t kLooksBetweenCancelChecks = 2048;

ArchiveTimestamp timestampOf(const struct stat& facts) {
    return ArchiveTimestamp(std::chrono::seconds(facts.st_mtim.tv_sec) +
                            std::chrono::microseconds(facts.st_mtim.tv_nsec / 1000));
}

class ConflictWalk final {
public:
    ConflictWalk(const ArchiveDirectoryIndex& index, fs::path destination,
                 const std::shared_ptr<ProcessCancellationToken>& cancellation, bool mayRepeat)
        : index_(index),
          destination_(std::move(destination)),
          cancellation_(cancellation),
          mayRepeat_(mayRepeat) {}

    void visit(const ArchiveEntry& entry) {
        // Selected entries may lie below other selected folders: each is looked at once.
        if (mayRepeat_ && !seen_.insert(entry.id()).second) return;
        if (++looks_ % kLooksBetweenCancelChecks == 0 && cancellation_ &&
            cancellation_->isCancelled()) {
            throw ArchiveEngineError::cancelled();
        }
        const fs::path place = destination_ / fs::path(std::string(entry.id()));
        struct stat facts {};
        if (::lstat(place.c_str(), &facts) != 0) return;
        // A link stands for what it leads to (a link that leads nowhere is a file in the
        // way all the same).
        if (S_ISLNK(facts.st_mode)) {
            struct stat followed {};
            if (::stat(place.c_str(), &followed) == 0) facts = followed;
        }
        const bool isFolder = S_ISDIR(facts.st_mode);
        if (entry.isDirectory()) {
            // A folder merges into the folder that is there; a file where a folder goes is
            // for the tool to report.
            if (!isFolder) return;
            for (const ArchiveEntry& child : index_.children(entry.id())) visit(child);
            return;
        }
        found_.push_back(ExtractionConflict{entry, place, isFolder,
                                            isFolder ? 0 : static_cast<std::int64_t>(facts.st_size),
                                            timestampOf(facts)});
    }

    void visitTop() {
        struct stat facts {};
        // Nothing can be in the way in a folder that is not there yet.
        if (::stat(destination_.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return;
        for (const ArchiveEntry& child : index_.children("")) visit(child);
    }

    [[nodiscard]] std::vector<ExtractionConflict> take() { return std::move(found_); }

private:
    const ArchiveDirectoryIndex& index_;
    const fs::path destination_;
    const std::shared_ptr<ProcessCancellationToken>& cancellation_;
    const bool mayRepeat_;
    std::unordered_set<std::string_view> seen_;
    std::size_t looks_ = 0;
    std::vector<ExtractionConflict> found_;
};

}  // namespace

std::vector<ExtractionConflict> ExtractionConflictFinder::find(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    const ArchiveDirectoryIndex& index =
        listing.tree() ? *listing.tree() : ArchiveDirectoryIndex::empty();
    ConflictWalk walk(
        index, ArchiveExtractor::resolveDestinationDirectory(listing, selectedEntries, options),
        cancellation, !selectedEntries.empty());
    if (selectedEntries.empty()) {
        walk.visitTop();
    } else {
        for (const ArchiveEntry& entry : selectedEntries) walk.visit(entry);
    }
    if (cancellation && cancellation->isCancelled()) throw ArchiveEngineError::cancelled();
    return walk.take();
}

}  // namespace kelvane
