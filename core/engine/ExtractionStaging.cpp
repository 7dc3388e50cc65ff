/*
 * Provides a private staging folder inside the destination that a tool writes into before its
 * output joins the destination. restoreDecodedNames moves items written under raw names to their
 * entries' ids. dropIncompleteFiles looks items up by those ids, so it finds renamed items only
 * after that step. moveInto then merges the staging folder into the destination by renaming, under
 * the chosen overwrite mode. Whatever stays behind, such as skipped items or emptied folders, goes
 * with the folder when the object is destroyed.
 */
#include "engine/ExtractionStaging.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/FreeName.hpp"
#include "platform/AppFolders.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

enum class ItemType { none, folder, other };

// lstat does not follow links, so a link to a folder counts as other and merge never descends
// through it; a path that cannot be examined counts as none.
ItemType typeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return ItemType::none;
    return S_ISDIR(status.st_mode) ? ItemType::folder : ItemType::other;
}

[[noreturn]] void cannotMove(const fs::path& from, const fs::path& to, int error) {
    throw ArchiveEngineError::processFailed("Could not move " + from.filename().string() +
                                            " into place at " + to.string() + ": " +
                                            std::generic_category().message(error));
}

// The errno of a failed rename becomes the processFailed message, so a failed move stops the whole
// merge.
void moveItem(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) cannotMove(from, to, errno);
}

// Children are listed before any is moved, so moving them does not disturb the directory walk.
void merge(const fs::path& from, const fs::path& into, ExtractOverwriteMode mode) {
    std::error_code error;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        children.push_back(it->path());
    }
    for (const fs::path& child : children) {
        const fs::path target = into / child.filename();
        const ItemType there = typeOf(target);
        const ItemType here = typeOf(child);
        // Nothing in the way means the whole item moves in one rename, a folder's contents
        // included.
        if (there == ItemType::none) {
            moveItem(child, target);
        } else if (there == ItemType::folder && here == ItemType::folder) {
            // Both sides are folders, so they join item by item; the emptied staging folder is
            // left for the destructor.
            merge(child, target, mode);
        } else if (mode == ExtractOverwriteMode::skipExisting) {
            // The new item stays in the staging folder and is removed with it.
            continue;
        } else if (mode == ExtractOverwriteMode::autoRename) {
            moveItem(child, FreeName::beside(target));
        } else if (there == ItemType::folder) {
            // A file does not replace a whole folder of the user's.
            cannotMove(child, target, EISDIR);
        } else {
            // Renaming over a file or a link replaces that item itself, never what a link
            // points to.
            moveItem(child, target);
        }
    }
}

// Splits on every '/', keeping empty parts: "a//b/" gives "a", "", "b", "", and an empty path
// gives one empty part.
std::vector<std::string_view> componentsOf(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

ExtractionStaging::ExtractionStaging(const fs::path& destination)
    : destination_(destination),
      path_(AppFolders::createPrivateFolder(destination, ".kelvane-extracting-")) {}

// Errors are ignored so the destructor never throws.
ExtractionStaging::~ExtractionStaging() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool ExtractionStaging::isNeeded(std::span<const ArchiveEntry> targets, bool toolRenamesOnConflict,
                                 ExtractOverwriteMode mode) {
    // Staging is needed only when the tool cannot rename on conflict and autoRename is asked for,
    // or when some target's name was decoded.
    if (!toolRenamesOnConflict && mode == ExtractOverwriteMode::autoRename) return true;
    return std::any_of(targets.begin(), targets.end(),
                       [](const ArchiveEntry& entry) { return entry.hasDecodedName(); });
}

void ExtractionStaging::restoreDecodedNames(std::span<const ArchiveEntry> targets,
                                            NameEncoding encoding) const {
    (void)encoding;
    // Every item the tool wrote under its raw name moves to its entry's id; folders follow
    // their contents, and raw folders left empty go. A raw name may split where the decoded
    // one does not (a double-byte character ending in the separator's byte), so whole paths
    // move, not single components.
    std::set<std::string, std::greater<>> rawFolders;
    // Records each ancestor of a raw path, and the path itself for a directory: "x/y/f" records
    // "x" and "x/y".
    const auto noteFolders = [&rawFolders](std::string_view raw, bool itself) {
        std::string prefix;
        const auto parts = componentsOf(raw);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].empty() || parts[i] == ".") continue;
            if (!prefix.empty()) prefix += '/';
            prefix += parts[i];
            if (i + 1 < parts.size() || itself) rawFolders.insert(prefix);
        }
    };
    for (const ArchiveEntry& target : targets) {
        if (!target.hasDecodedName()) continue;
        noteFolders(target.rawPath(), target.isDirectory());
        if (target.isDirectory()) continue;
        const fs::path from = path_ / std::string(target.rawPath());
        const fs::path to = path_ / std::string(target.id());
        // Skipped when the tool wrote nothing under the raw name, or when something already holds
        // the decoded name.
        if (typeOf(from) == ItemType::none || typeOf(to) != ItemType::none) continue;
        std::error_code error;
        // An error here is left to moveItem, which throws if the parent is still missing.
        fs::create_directories(to.parent_path(), error);
        moveItem(from, to);
    }
    std::vector<std::string> folders(rawFolders.begin(), rawFolders.end());
    // Deepest folders come first, so a child is removed before its parent, letting the parent
    // become empty in turn.
    std::stable_sort(
        folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
    for (const std::string& folder : folders) {
        std::error_code ignored;
        fs::remove(path_ / folder, ignored);  // only when empty
    }
    // Directory entries are made under their decoded ids, so an archive's empty folders still
    // appear after the raw ones are removed.
    for (const ArchiveEntry& target : targets) {
        if (!target.hasDecodedName() || !target.isDirectory()) continue;
        std::error_code ignored;
        fs::create_directories(path_ / std::string(target.id()), ignored);
    }
}

void ExtractionStaging::moveInto(ExtractOverwriteMode mode) const {
    merge(path_, destination_, mode);
}

void ExtractionStaging::moveInto(ExtractOverwriteMode mode, const fs::path& folder) const {
    // Throws the file system's error when the folder cannot be made.
    fs::create_directories(folder);
    merge(path_, folder, mode);
}

void ExtractionStaging::dropIncompleteFiles(std::span<const ArchiveEntry> targets) const {
    for (const ArchiveEntry& entry : targets) {
        // Only regular files have a size to check against the listing.
        if (entry.isDirectory() || entry.isSymbolicLink() || entry.isHardLink()) continue;
        const std::filesystem::path written = path_ / std::filesystem::path(entry.id());
        std::error_code error;
        const auto status = std::filesystem::symlink_status(written, error);
        if (error || !std::filesystem::is_regular_file(status)) continue;
        const auto size = std::filesystem::file_size(written, error);
        // A file listed at 4096 bytes that was written with 1000 is removed, so it never joins the
        // destination.
        if (error || static_cast<std::int64_t>(size) != entry.uncompressedSize()) {
            std::filesystem::remove(written, error);
        }
    }
}

}  // namespace kelvane
