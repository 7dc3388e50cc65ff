/*
 * Compares an archive with another archive or with a folder on disk. Each side is first flattened
 * into a map from path to a Side, which holds folder or not, size, optional CRC and, for disk
 * files, the file's path. compareSides then walks the first map, looks up each path in the second
 * and erases it there, so whatever remains in the second is what was added. Matching paths are
 * judged by kind, then size, then CRC. A disk file's CRC is computed only when the sizes match and
 * the archive side has a CRC.
 */
#include "engine/ArchiveComparison.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/ArchiveEngineError.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "platform/Crc32.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// One path's facts on either side. size is 0 for folders, and crc stays empty when it is unknown.
struct Side {
    bool isFolder = false;
    std::int64_t size = 0;
    std::optional<std::string> crc;
    // A file on disk whose CRC is computed when it is needed.
    fs::path file;
};

using Sides = std::map<std::string, Side, std::less<>>;

Sides sidesOf(const ArchiveListing& listing) {
    Sides sides;
    if (!listing.tree()) return sides;
    for (const ArchiveEntry& entry : listing.tree()->allEntries()) {
        // Entries without an id cannot be matched by path, so they are left out. A later entry
        // with the same id replaces an earlier one.
        if (entry.id().empty()) continue;
        Side side{entry.isDirectory(), entry.isDirectory() ? 0 : entry.uncompressedSize(), {}, {}};
        if (const auto crc = entry.crc32(); crc && !crc->empty() && !entry.isDirectory()) {
            side.crc = std::string(*crc);
        }
        sides.insert_or_assign(std::string(entry.id()), std::move(side));
    }
    return sides;
}

Sides sidesOf(const fs::path& folder, const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    Sides sides;
    std::error_code error;
    // Errors go to the error code rather than exceptions, and the walk ends at the first one
    // reported. Folders it may not read are skipped.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                             error),
         end;
         !error && it != end; it.increment(error)) {
        if (cancellation && cancellation->isCancelled()) throw ArchiveEngineError::cancelled();
        const fs::path& path = it->path();
        // Made relative and with forward slashes so it can be matched against archive ids: folder
        // /a and file /a/docs/x.txt give 'docs/x.txt'.
        const std::string relative = path.lexically_relative(folder).generic_string();
        const fs::file_status status = it->symlink_status();
        Side side;
        if (fs::is_directory(status)) {
            side.isFolder = true;
        } else if (fs::is_symlink(status)) {
            // Archives store a link as its target's text.
            side.size = static_cast<std::int64_t>(fs::read_symlink(path, error).string().size());
        } else {
            side.size = static_cast<std::int64_t>(it->file_size(error));
            side.file = path;
        }
        sides.insert_or_assign(relative, std::move(side));
    }
    return sides;
}

ArchiveComparisonResult compareSides(const Sides& first, Sides second,
                                     const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    ArchiveComparisonResult result;
    const auto add = [&result](const std::string& path, ArchiveDifference::Kind kind, bool isFolder,
                               std::int64_t firstSize, std::int64_t secondSize) {
        result.differences.push_back({path, kind, isFolder, firstSize, secondSize});
    };
    for (const auto& [path, one] : first) {
        const auto other = second.find(path);
        if (other == second.end()) {
            add(path, ArchiveDifference::Kind::removed, one.isFolder, one.size, 0);
            continue;
        }
        Side& two = other->second;
        if (one.isFolder != two.isFolder) {
            add(path, ArchiveDifference::Kind::changedKind, one.isFolder, one.size, two.size);
        } else if (one.isFolder) {
            ++result.sameCount;
        } else if (one.size != two.size) {
            add(path, ArchiveDifference::Kind::changedSize, false, one.size, two.size);
        } else {
            // Only a disk file can have its CRC computed here. If reading it yields no CRC, the
            // path ends up unverified.
            if (!two.crc && one.crc && !two.file.empty()) {
                if (cancellation && cancellation->isCancelled()) throw ArchiveEngineError::cancelled();
                if (const auto crc = Crc32::ofFile(two.file)) two.crc = Crc32::text(*crc);
            }
            if (one.crc && two.crc) {
                if (*one.crc == *two.crc) {
                    ++result.sameCount;
                } else {
                    add(path, ArchiveDifference::Kind::changedContent, false, one.size, two.size);
                }
            } else {
                // Same size, but a CRC is missing on one side, so the path is counted neither as
                // same nor as a difference.
                result.sameSizeUnverified.push_back(path);
            }
        }
        second.erase(other);
    }
    for (const auto& [path, two] : second) {
        add(path, ArchiveDifference::Kind::added, two.isFolder, 0, two.size);
    }
    // Removed and changed paths come from the first loop and added ones from the second, so the
    // list is sorted again by path.
    std::sort(result.differences.begin(), result.differences.end(),
              [](const ArchiveDifference& a, const ArchiveDifference& b) { return a.path < b.path; });
    return result;
}

}  // namespace

ArchiveComparisonResult ArchiveComparison::compare(const ArchiveListing& first,
                                                   const ArchiveListing& second) {
    // No cancellation token is passed, since comparing two listings reads no files.
    return compareSides(sidesOf(first), sidesOf(second), {});
}

ArchiveComparisonResult ArchiveComparison::compare(
    const ArchiveListing& first, const fs::path& folder,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    return compareSides(sidesOf(first), sidesOf(folder, cancellation), cancellation);
}

}  // namespace kelvane
