/*
 * Builds an ordered list of folders and walks it for a tool name, returning the first candidate
 * that is an executable regular file. Each accessor without a folder list builds the standard list
 * afresh and hands it to its overload that takes one. That overload calls `locate` with one or two
 * names in order of preference. Both overloads of `locate` refuse any name that is more than one
 * path component before probing any folder.
 */
#include "process/BinaryLocator.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/AppFolders.hpp"

namespace kelvane {

namespace fs = std::filesystem;

BinaryLocator::SearchFolders BinaryLocator::SearchFolders::standard() {
    SearchFolders result;
    if (const auto resources = AppFolders::resourcesFolder()) {
        result.folders.push_back(*resources / "bin");
    }
    if (const auto executableFolder = AppFolders::executableFolder()) {
        result.folders.push_back(*executableFolder);
    }
    for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) {
        result.folders.emplace_back(folder);
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? std::string_view(path) : std::string_view();
    while (!rest.empty()) {
        // `find` returns npos when no colon is left, so clamping to the size makes the last entry
        // take the rest. For "/a:/b", the first pass takes "/a" with colon 2; the second takes
        // "/b" with colon 2, and the clamped `remove_prefix` empties `rest`.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const fs::path folder(rest.substr(0, colon));
        rest.remove_prefix(std::min(colon + 1, rest.size()));
        // An empty entry, as in "::", becomes an empty path, which is not absolute and is skipped
        // here.
        if (!folder.is_absolute()) continue;
        const fs::path normal = folder.lexically_normal();
        // Appending "" to a known folder adds a trailing slash, so "/usr/bin/" or "/usr//bin" in
        // PATH counts as the already listed "/usr/bin". Earlier PATH entries join the list too, so
        // a folder repeated in PATH is kept once.
        const auto named = [&normal](const fs::path& known) {
            return known.lexically_normal() == normal ||
                   (known / "").lexically_normal() == normal;
        };
        if (std::none_of(result.folders.begin(), result.folders.end(), named)) {
            // The entry is stored as written, not normalized; only the duplicate test uses the
            // normal form.
            result.folders.push_back(folder);
        }
    }
    return result;
}

bool BinaryLocator::isExecutableFile(const fs::path& path) {
    struct stat status {};
    // `stat` follows links, so a dangling link fails here. The regular-file test matters because
    // `access` with X_OK also succeeds on a searchable directory.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> BinaryLocator::locate(std::string_view name) {
    return locate(name, SearchFolders::standard());
}

std::optional<fs::path> BinaryLocator::locate(std::string_view name,
                                              const SearchFolders& searchFolders) {
    // A name is a single path component; anything else would let a caller escape the folders.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return std::nullopt;
    }
    // Folder order decides ties: a copy in the resources folder hides one in "/usr/bin".
    for (const fs::path& folder : searchFolders.folders) {
        fs::path candidate = folder / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> BinaryLocator::sevenZipURL() {
    return sevenZipURL(SearchFolders::standard());
}

std::optional<fs::path> BinaryLocator::sevenZipURL(const SearchFolders& searchFolders) {
    if (auto found = locate("7zz", searchFolders)) return found;
    return locate("7z", searchFolders);
}

std::optional<fs::path> BinaryLocator::lsarURL() {
    return lsarURL(SearchFolders::standard());
}

std::optional<fs::path> BinaryLocator::lsarURL(const SearchFolders& searchFolders) {
    return locate("lsar", searchFolders);
}

std::optional<fs::path> BinaryLocator::unarURL() {
    return unarURL(SearchFolders::standard());
}

std::optional<fs::path> BinaryLocator::unarURL(const SearchFolders& searchFolders) {
    return locate("unar", searchFolders);
}

std::optional<fs::path> BinaryLocator::bsdtarURL() {
    return bsdtarURL(SearchFolders::standard());
}

std::optional<fs::path> BinaryLocator::bsdtarURL(const SearchFolders& searchFolders) {
    if (auto found = locate("bsdtar", searchFolders)) return found;
    return locate("tar", searchFolders);
}

// Unlike `bsdtarURL`, a plain "tar" is accepted only when its resolved target is named bsdtar.
std::optional<fs::path> BinaryLocator::libarchiveTarURL(const SearchFolders& searchFolders) {
    if (auto found = locate("bsdtar", searchFolders)) return found;
    auto tar = locate("tar", searchFolders);
    if (!tar) return std::nullopt;
    std::error_code error;
    const fs::path resolved = fs::canonical(*tar, error);
    // `canonical` follows every link in the chain, so "tar" linked to "bsdtar" passes, while GNU
    // tar or a broken link gives no result. The unresolved "tar" path is what is returned.
    if (error || resolved.filename() != "bsdtar") return std::nullopt;
    return tar;
}

}  // namespace kelvane
