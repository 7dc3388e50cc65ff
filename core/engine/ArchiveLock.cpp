/*
 * Makes operations on one archive, or extractions into one folder, take turns across processes,
 * using flock on a lock file per path in the app's runtime folder. lockFileFor maps a path to that
 * file's name. acquire opens the file and waits for the lock while watching for cancellation. The
 * returned ArchiveLock owns the descriptor until its destructor closes it, which releases the
 * lock.
 */
#include "engine/ArchiveLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "localization/S.hpp"
#include "platform/AppFolders.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// How often a waiting operation looks again, and whether it was cancelled meanwhile.
constexpr std::chrono::milliseconds kRetryInterval{50};

// Sixteen lower-case hex digits, most significant first, always zero-padded: 0x1f gives
// "000000000000001f".
std::string hexOf(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        text[15 - i] = kDigits[value & 0xFU];
        value >>= 4U;
    }
    return text;
}

// Hashes the resolved path so any path maps to a short file name of fixed length.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

fs::path ArchiveLock::lockFileFor(const fs::path& path, Place place) {
    std::error_code error;
    // Resolving symlinks and "." or ".." where possible lets different spellings of one path share
    // a lock; when that fails, only lexical normalisation is done.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) resolved = fs::absolute(path, error).lexically_normal();
    std::string key = resolved.string();
    while (key.size() > 1 && key.ends_with('/')) key.pop_back();
    // The kind keeps an archive lock apart from a folder lock on the same path.
    const std::string_view kind = place == Place::archive ? "archive-" : "folder-";
    return AppFolders::runtimeFolder() / "kelvane-locks" /
           (std::string(kind) + hexOf(fnv1a(key)) + ".lock");
}

ArchiveLock ArchiveLock::acquire(const fs::path& path, Place place, bool shared,
                                 const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                 const ProgressHandler& onProgress) {
    const fs::path lockFile = lockFileFor(path, place);
    int descriptor = -1;
    try {
        AppFolders::ensurePrivateFolder(lockFile.parent_path());
        // O_NOFOLLOW refuses a symlink in the lock file's place; O_CLOEXEC keeps the descriptor,
        // and with it the lock, from being inherited by tool processes started while it is held.
        descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } catch (const fs::filesystem_error&) {
        descriptor = -1;
    }
    // Without a lock file the caller gets an empty lock and goes on without waiting.
    if (descriptor < 0) return ArchiveLock(-1);

    // Readers may share the lock. LOCK_NB makes each try return at once, so the loop can check for
    // cancellation every 50 ms.
    const int operation = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    bool toldWaiting = false;
    for (;;) {
        if (::flock(descriptor, operation) == 0) return ArchiveLock(descriptor);
        if (errno == EINTR) continue;
        // Any failure other than contention also gives an empty lock.
        if (errno != EWOULDBLOCK) {
            ::close(descriptor);
            return ArchiveLock(-1);
        }
        if (cancellation && cancellation->isCancelled()) {
            ::close(descriptor);
            throw ArchiveEngineError::cancelled();
        }
        // The waiting message is sent once, at progress 0.
        if (!toldWaiting) {
            toldWaiting = true;
            notifyProgress(onProgress, 0.0,
                           (place == Place::archive
                                ? S::t("Waiting for another Kelvane operation to finish: ",
                                       "Başka bir Kelvane işleminin bitmesi bekleniyor: ")
                                : S::t("Waiting for another extraction into this folder to "
                                       "finish: ",
                                       "Bu klasöre başka bir çıkarmanın bitmesi bekleniyor: ")) +
                               path.filename().string() + "…");
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

// The source is left at -1 so that only one of the two closes the descriptor.
ArchiveLock::ArchiveLock(ArchiveLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ArchiveLock::~ArchiveLock() {
    // Closing releases the lock; the file stays for the next one, in the runtime folder.
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace kelvane
