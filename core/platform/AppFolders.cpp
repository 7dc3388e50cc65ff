/*
 * Finds the program's folders on Linux and makes folders only the user can enter. Resources are
 * found from the running binary's own path, read through /proc/self/exe. Configuration, data and
 * runtime folders come from the XDG variables, with fallbacks under the home folder or the
 * temporary folder. An environment value counts only when it is set, non-empty and absolute.
 * createPrivateFolder makes a fresh folder under a random name, while ensurePrivateFolder builds a
 * known path and then checks it.
 */
#include "platform/AppFolders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace kelvane::AppFolders {
namespace fs = std::filesystem;

namespace {

// Gives none for an unset or empty variable as well as for a relative one, so every caller falls
// back to its default.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    // The base-directory convention ignores relative values.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<fs::path> executableFolder() {
    std::error_code error;
    // Without /proc, or when the link cannot be read, no folder is known and resourcesFolder gives
    // none too.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable.parent_path();
}

std::optional<fs::path> resourcesFolder() {
    const auto folder = executableFolder();
    if (!folder) return std::nullopt;
    // lexically_normal folds the .. away: /opt/kelvane/bin gives /opt/kelvane/share/kelvane.
    fs::path resources = (*folder / ".." / "share" / "kelvane").lexically_normal();
    std::error_code error;
    if (!fs::is_directory(resources, error)) return std::nullopt;
    return resources;
}

fs::path homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME")) return *home;
    // Reached when HOME is unset, empty or relative; with no password entry either, the root
    // folder stands in.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return fs::path("/");
}

fs::path configHome() {
    if (auto folder = absoluteFromEnvironment("XDG_CONFIG_HOME")) return *folder;
    return homeFolder() / ".config";
}

fs::path dataHome() {
    if (auto folder = absoluteFromEnvironment("XDG_DATA_HOME")) return *folder;
    return homeFolder() / ".local" / "share";
}

fs::path runtimeFolder() {
    if (auto folder = absoluteFromEnvironment("XDG_RUNTIME_DIR")) return *folder;
    // The uid in the name keeps users who share the temporary folder from sharing this folder.
    return fs::temp_directory_path() / ("kelvane-runtime-" + std::to_string(::getuid()));
}

fs::path createPrivateFolder(const fs::path& parent, std::string_view prefix) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937_64 generator(device());
    // sizeof counts the terminating null, so the upper bound is sizeof minus 2: 36 letters and
    // digits give indices 0 to 35.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 12; ++i) name += kAlphabet[pick(generator)];
        const fs::path candidate = parent / name;
        // A taken name fails with EEXIST instead of being reused, so the folder returned is always
        // one this call made; any other failure stops at once.
        if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
        if (errno != EEXIST) {
            throw fs::filesystem_error("cannot create folder", candidate,
                                       std::error_code(errno, std::generic_category()));
        }
    }
    throw fs::filesystem_error("cannot create a unique folder", parent,
                               std::make_error_code(std::errc::file_exists));
}

namespace {

// Creates `folder` with mode 0700, and the missing folders above it the same way; folders
// that already exist above it are left as they are.
void makeFolderChain(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return;
    // ENOENT means a folder above is missing: the parents are made first and the mkdir is tried
    // once more; the parent_path checks end the recursion at the root.
    if (errno == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        makeFolderChain(folder.parent_path());
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return;
    }
    throw fs::filesystem_error("cannot create folder", folder,
                               std::error_code(errno, std::generic_category()));
}

}  // namespace

void ensurePrivateFolder(const fs::path& folder) {
    makeFolderChain(folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throw fs::filesystem_error("cannot inspect folder", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    // lstat, not stat, so a link at the name is seen as a link and refused, as is a folder another
    // user owns.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw fs::filesystem_error("not a private folder of this user", folder,
                                   std::make_error_code(std::errc::permission_denied));
    }
    // Only group or other bits set off the chmod; a folder without them is left as it is.
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("cannot make the folder private", folder,
                                   std::error_code(errno, std::generic_category()));
    }
}

}  // namespace kelvane::AppFolders
