/*
 * Records before a run which items already sit where the tool may write, then treats any later
 * item missing from that record as created by the run. The constructor fills before_ from the
 * destination's top level and from inside the top folders that entries' paths start with.
 * walkCreated stops at created items and hands them on. walkCreatedFiles opens created folders
 * into their regular files. removeCreated deletes created items outright, while keepVerified,
 * keepProven and tally judge each created file and count it into a Verdict through settle. The
 * object must be built before the tool runs, and the entries its span views must outlive it.
 */
#include "engine/ExtractionRollback.hpp"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/ExtractionTranscript.hpp"
#include "platform/Crc32.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Takes the first path component: "docs/a.txt" gives "docs". A name with no "/" is returned whole,
// because npos makes substr take everything.
std::string topNameOf(std::string_view id) {
    return std::string(id.substr(0, id.find('/')));
}

// Every item below `folder` (links not followed), relative to `root`.
void collectBelow(const fs::path& root, const fs::path& folder,
                  std::unordered_set<std::string>& into) {
    // Any iteration error ends the walk quietly. Folders that cannot be read are skipped rather
    // than stopping it.
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // generic_string uses "/" so these keys match the slash-separated relative paths compared
        // later.
        into.insert(it->path().lexically_relative(root).generic_string());
    }
}

}  // namespace

ExtractionRollback::ExtractionRollback(fs::path destination, std::span<const ArchiveEntry> targets)
    : destination_(std::move(destination)), targets_(targets) {
    // An entry "docs/a.txt" adds "docs", the only top folder whose insides are recorded.
    for (const ArchiveEntry& target : targets_) topNames_.insert(topNameOf(target.id()));
    std::error_code error;
    for (fs::directory_iterator it(destination_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        before_.insert(name);
        std::error_code statusError;
        // Only top folders an entry could write into are descended, so unrelated large folders
        // cost nothing. is_directory follows links, so the is_symlink check keeps a link to a
        // folder from being entered.
        if (topNames_.contains(name) && it->is_directory(statusError) &&
            !it->is_symlink(statusError)) {
            collectBelow(destination_, it->path(), before_);
        }
    }
}

template <class Decide>
void ExtractionRollback::walkCreated(Decide&& decide) const noexcept {
    // Depth-first over the places noted before the run; a created item is handed to
    // `decide` and not entered (everything below it is new too).
    std::vector<fs::path> folders{destination_};
    while (!folders.empty()) {
        const fs::path folder = folders.back();
        folders.pop_back();
        std::error_code error;
        // Children are gathered first, so that `decide` removing an item cannot disturb the
        // directory iterator.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) {
            const std::string relative = child.lexically_relative(destination_).generic_string();
            std::error_code statusError;
            // symlink_status judges a link itself and not what it points to. An item whose status
            // cannot be read is left alone.
            const fs::file_status status = fs::symlink_status(child, statusError);
            if (statusError) continue;
            // A pre-existing folder is entered only below the top level, or at the top when its
            // name is a recorded top name. This mirrors exactly where the constructor recorded
            // contents.
            if (!before_.contains(relative)) {
                decide(child, relative, status);
            } else if (fs::is_directory(status) &&
                       (folder != destination_ || topNames_.contains(child.filename().string()))) {
                folders.push_back(child);
            }
        }
    }
}

template <class OnFile>
void ExtractionRollback::walkCreatedFiles(OnFile&& onFile) const noexcept {
    walkCreated(
        [&](const fs::path& item, const std::string& relative, const fs::file_status& status) {
            // A created regular file is reported directly, and a created folder is searched for
            // regular files. Created links, FIFOs and the like are never reported or counted.
            if (fs::is_regular_file(status)) {
                onFile(item, relative);
            } else if (fs::is_directory(status)) {
                std::error_code error;
                fs::recursive_directory_iterator it(item, error);
                for (const fs::recursive_directory_iterator end; !error && it != end;
                     it.increment(error)) {
                    std::error_code statusError;
                    // is_regular_file follows links, so is_symlink is what keeps links to files
                    // out.
                    if (it->is_regular_file(statusError) && !it->is_symlink(statusError)) {
                        onFile(it->path(),
                               it->path().lexically_relative(destination_).generic_string());
                    }
                }
            }
        });
}

// A file that should go but cannot be removed is counted as kept, with its size when that can be
// read.
void ExtractionRollback::settle(Verdict& verdict, const fs::path& file, bool keep,
                                const std::string& normalized) noexcept {
    std::error_code error;
    if (keep || !fs::remove(file, error)) {
        ++verdict.kept;
        const auto size = fs::file_size(file, error);
        if (!error) verdict.keptBytes += static_cast<std::int64_t>(size);
        return;
    }
    ++verdict.removed;
    // Only the first kNamedRemovals (3) names are kept. A failed push_back is swallowed because
    // the method is noexcept.
    if (verdict.removedNames.size() < kNamedRemovals) {
        try {
            verdict.removedNames.push_back(normalized);
        } catch (...) {
        }
    }
}

void ExtractionRollback::removeCreated() const noexcept {
    // remove_all takes the created item together with everything below it. Errors are ignored.
    walkCreated([](const fs::path& item, const std::string&, const fs::file_status&) {
        std::error_code ignored;
        fs::remove_all(item, ignored);
    });
}

// Checks run in order: a file that cannot be examined is not whole; anything not a regular file
// counts as whole; a file with more than one link counts as whole. After that the CRC decides
// where the entry has one, and otherwise the size does.
bool ExtractionRollback::isWhole(const fs::path& file, const ArchiveEntry& entry) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) return true;
    if (status.st_nlink > 1) return true;
    if (const auto expected = entry.crc32()) {
        const auto crc = Crc32::ofFile(file);
        if (!crc) return false;
        char digits[9];
        // The CRC is formatted as eight uppercase hex digits, so 0x1A2B becomes "00001A2B". It is
        // compared with the listing's value after uppercasing that value.
        std::snprintf(digits, sizeof digits, "%08" PRIX32, *crc);
        return UnicodeText::uppercased(*expected) == std::string_view(digits, 8);
    }
    // Without a CRC, a 1024-byte file matches an entry whose uncompressed size is 1024.
    return static_cast<std::int64_t>(status.st_size) == entry.uncompressedSize();
}

// Only files whose entry has a CRC can stay. A file with no matching entry, or whose entry has no
// CRC, is removed.
ExtractionRollback::Verdict ExtractionRollback::keepProven() const noexcept {
    Verdict verdict;
    std::unordered_map<std::string_view, const ArchiveEntry*> byID;
    // If building the map throws, an empty verdict is returned and no file is touched.
    try {
        for (const ArchiveEntry& target : targets_) {
            if (!target.isDirectory()) byID.emplace(target.id(), &target);
        }
    } catch (...) {
        return verdict;
    }
    const auto judgeFile = [&](const fs::path& file, const std::string& relative) {
        bool keep = false;
        std::string normalized;
        try {
            // The relative path is repaired and normalized the same way entry ids are, so the
            // lookup can match.
            normalized = ArchiveEntry::normalizePath(UnicodeText::repairedUtf8(relative));
            const auto found = byID.find(normalized);
            keep = found != byID.end() && found->second->crc32() && isWhole(file, *found->second);
        } catch (...) {
            keep = false;
        }
        settle(verdict, file, keep, normalized);
    };
    walkCreatedFiles(judgeFile);
    return verdict;
}

// Counts every created regular file as kept, with its bytes, and removes nothing.
ExtractionRollback::Verdict ExtractionRollback::tally() const noexcept {
    Verdict verdict;
    const auto count = [&verdict](const fs::path& file) {
        ++verdict.kept;
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (!error) verdict.keptBytes += static_cast<std::int64_t>(size);
    };
    walkCreatedFiles([&](const fs::path& file, const std::string&) { count(file); });
    return verdict;
}

// Each created file is kept by default. It is checked against its entry only when the transcript
// gives a reason to doubt it.
ExtractionRollback::Verdict ExtractionRollback::keepVerified(
    const ExtractionTranscript& transcript) const noexcept {
    Verdict verdict;
    // Built on first need: most failed runs judge one file, some judge all of them.
    std::unordered_map<std::string_view, const ArchiveEntry*> byID;
    const auto entryFor = [this, &byID](std::string_view normalized) -> const ArchiveEntry* {
        // The map is filled on the first lookup and reused by later files of the same walk.
        if (byID.empty()) {
            for (const ArchiveEntry& target : targets_) {
                if (!target.isDirectory()) byID.emplace(target.id(), &target);
            }
        }
        const auto found = byID.find(normalized);
        return found == byID.end() ? nullptr : found->second;
    };
    const auto judgeFile = [&](const fs::path& file, const std::string& relative) {
        std::string normalized;
        try {
            // The tools print a name that is not UTF-8 with U+FFFD in place of its bytes.
            normalized = ArchiveEntry::normalizePath(UnicodeText::repairedUtf8(relative));
        } catch (...) {
            // A name that cannot be normalized is counted as kept and left on disk, without going
            // through settle.
            ++verdict.kept;
            return;
        }
        bool keep = true;
        const bool flagged = transcript.isFlagged(normalized);
        // The file counts as unfinished only when the transcript names one and that name equals
        // this file's normalized path.
        const bool unfinished = transcript.unfinished() && *transcript.unfinished() == normalized;
        // A file the tool itself flagged goes whatever it holds, unless the tool flagged
        // more than could be told apart; then each is judged by what it holds, as the one
        // it was writing when it stopped is. When the tool counted failures it could not
        // name, every file with an entry to check it against is judged so.
        if (flagged && !transcript.tooManyFlagged()) {
            keep = false;
        } else if (flagged || unfinished || transcript.hasUnnamedFailures()) {
            try {
                // A file without an entry to check it against cannot be vouched for where
                // the tool counted failures it did not name, nor where it named this one.
                const ArchiveEntry* entry = entryFor(normalized);
                // With no entry to compare against, the file is removed.
                keep = entry != nullptr && isWhole(file, *entry);
            } catch (...) {
                keep = false;
            }
        }
        settle(verdict, file, keep, normalized);
    };
    walkCreatedFiles(judgeFile);
    return verdict;
}

}  // namespace kelvane
