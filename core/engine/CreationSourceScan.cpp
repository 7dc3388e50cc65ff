/*
 * Checks each source for what must be left out of a new archive. It walks the source depth-first
 * with `lstat`, so links are seen as links before they are followed. Items left out are recorded
 * in `notes_` under their real path, and in `excludedStoredPaths_` under the name the tool would
 * store them by. A source that is itself left out is dropped from `keptSources_` instead. `chain`
 * holds the resolved paths of the folders on the current descent, so a followed link back into one
 * of them is caught.
 */
#include "engine/CreationSourceScan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "process/TarToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Only FIFOs, sockets and character and block devices count; regular files, folders and links fall
// through to the caller's own checks.
bool isSpecial(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

}  // namespace

CreationSourceScan::CreationSourceScan(const std::vector<fs::path>& sources, bool followLinks)
    : followLinks_(followLinks) {
    for (const fs::path& source : sources) {
        // A fresh chain for each source, so a loop is only looked for along that source's own
        // descent.
        std::vector<fs::path> chain;
        // A source left out as a whole is not handed to the tool at all.
        if (!visit(source, TarToolContract::storedName(source), true, chain)) {
            keptSources_.push_back(source);
        }
    }
}

bool CreationSourceScan::visit(const fs::path& item, const std::string& storedPath, bool isSource,
                               std::vector<fs::path>& chain) {
    struct stat own {};
    if (::lstat(item.c_str(), &own) != 0) return false;  // gone or unreadable: the tool says so
    // Items below a source also get their stored path recorded; a source needs none, because the
    // constructor drops it from the kept list on a true return.
    const auto leaveOut = [&](std::vector<std::string>& into) {
        into.push_back(item.string());
        if (!isSource) excludedStoredPaths_.push_back(storedPath);
        return true;
    };
    if (isSpecial(own.st_mode)) return leaveOut(notes_.skippedSpecialFiles);
    bool isFolder = S_ISDIR(own.st_mode);
    fs::path resolved;
    if (S_ISLNK(own.st_mode)) {
        if (!followLinks_) return false;  // stored as the link it is
        std::error_code error;
        // `canonical` resolves the whole chain of links and `stat` finds the target's type; a
        // dangling or self-referring link makes one of them fail.
        resolved = fs::canonical(item, error);
        struct stat target {};
        if (error || ::stat(item.c_str(), &target) != 0) return leaveOut(notes_.skippedLinks);
        if (isSpecial(target.st_mode)) return leaveOut(notes_.skippedSpecialFiles);
        isFolder = S_ISDIR(target.st_mode);
        // A link into a folder it lies in leads round and round.
        if (isFolder && std::find(chain.begin(), chain.end(), resolved) != chain.end()) {
            return leaveOut(notes_.skippedLinks);
        }
    }
    if (!isFolder) return false;
    // A real folder is resolved here too, so every chain entry is a canonical path and compares
    // equal to a link's resolved target.
    if (resolved.empty()) {
        std::error_code error;
        resolved = fs::canonical(item, error);
        if (error) return false;
    }
    chain.push_back(resolved);
    std::error_code error;
    std::vector<fs::path> children;
    // Permission-denied folders are skipped, and any other error just ends the listing early; the
    // children are gathered before any recursion.
    for (fs::directory_iterator it(item, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        children.push_back(it->path());
    }
    for (const fs::path& child : children) {
        (void)visit(child, storedPath + "/" + child.filename().string(), false, chain);
    }
    // Popped so sibling folders are not taken for ancestors of each other.
    chain.pop_back();
    // A folder is never left out itself, only things below it.
    return false;
}

}  // namespace kelvane
