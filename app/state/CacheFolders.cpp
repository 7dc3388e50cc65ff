/*
 * Computes the per-process cache root and names folders below it. The constructors only build the
 * path; nothing exists until ensureRoot(), and removeRoot() sets a flag that makes every later
 * ensureRoot() throw. removeAbandonedRoots() scans the temporary folder for names that parse as
 * the prefix plus a process id and removes those of this user whose process is gone.
 */
#include "state/CacheFolders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/AppFolders.hpp"
#include "platform/Uuid.hpp"

namespace kelvane::app {
namespace fs = std::filesystem;

namespace {

QString underRoot(const QString& root, const QString& name) {
    return QDir(root).filePath(name);
}

// The process id a root's name carries, when it is one of ours.
std::optional<pid_t> processOfRoot(std::string_view name) {
    const std::string_view prefix = CacheFolders::kRootPrefix;
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // Rejects an empty suffix, more than ten digits and a leading zero, so each id has one name:
    // "KelvanePreview-0123" is not a root, "KelvanePreview-123" gives 123.
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The whole suffix must parse and be positive: from_chars accepts a leading minus, and "12x"
    // would otherwise give 12.
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Signal 0 only tests for existence; any answer but ESRCH counts as running, so a root is kept
// when in doubt.
bool isRunning(pid_t pid) {
    // A process of another user answers EPERM: it runs.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

// For example /tmp and 4242 give /tmp/KelvanePreview-4242.
CacheFolders::CacheFolders(const fs::path& temporaryFolder, pid_t processID)
    : root_(QDir(QString::fromStdString(temporaryFolder.string()))
                .filePath(QString::fromLatin1(kRootPrefix) + QString::number(processID))) {}

CacheFolders::CacheFolders() : CacheFolders(fs::temp_directory_path(), ::getpid()) {}

void CacheFolders::ensureRoot() const {
    if (rootRemoved_) {
        throw fs::filesystem_error("the session's cache folder has been removed",
                                   fs::path(root_.toStdString()),
                                   std::make_error_code(std::errc::operation_canceled));
    }
    // The name is predictable: only a real folder of this user, private to it, is used.
    AppFolders::ensurePrivateFolder(root_.toStdString());
}

QString CacheFolders::newTabFolder() const {
    return underRoot(root_, QString::fromStdString(Uuid::randomText()));
}

QString CacheFolders::newDragStagingFolder() const {
    return underRoot(root_, QString::fromLatin1(kDragStagingPrefix) +
                                QString::fromStdString(Uuid::randomText()));
}

void CacheFolders::removeRoot() {
    rootRemoved_ = true;
    removeFolder(root_);
}

void CacheFolders::removeFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    std::error_code ignored;
    fs::remove_all(fs::path(folder.toStdString()), ignored);
}

std::vector<fs::path> CacheFolders::removeAbandonedRoots(const fs::path& temporaryFolder) {
    std::vector<fs::path> removed;
    std::error_code error;
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    // An error opening or advancing the iterator ends the scan with what was removed so far,
    // instead of throwing.
    for (fs::directory_iterator it(temporaryFolder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& candidate = it->path();
        const std::optional<pid_t> pid = processOfRoot(candidate.filename().native());
        if (!pid || *pid == self) continue;
        struct stat facts {};
        // Not followed: a link planted under the name is never a root of ours.
        if (::lstat(candidate.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) ||
            facts.st_uid != user) {
            continue;
        }
        // Checked after the cheaper filters, so only this user's real folders cost a kill call.
        if (isRunning(*pid)) continue;
        std::error_code ignored;
        fs::remove_all(candidate, ignored);
        // Errors of remove_all are ignored, so only a root that is really gone is reported.
        if (!fs::exists(fs::symlink_status(candidate, ignored))) removed.push_back(candidate);
    }
    return removed;
}

}  // namespace kelvane::app
