// An advisory lock that Kelvane processes take before they change an archive (adding,
// deleting, converting into it, creating it) or extract into a folder, so two of them never
// work on the same file at once: the second waits for the first, saying so, instead of one
// change silently undoing the other. The lock is a file in the user's runtime folder named
// after the place locked, never a file beside the user's own; tools and other programs
// ignore it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/ProgressHandler.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class ArchiveLock final {
public:
    // What the lock guards: an archive file being changed, or a folder being extracted into.
    enum class Place : std::uint8_t { archive, extractionFolder };

    // Blocks until this process holds the lock on `path` (exclusively, or shared with other
    // readers when `shared`). While another process holds it, `onProgress` hears once that
    // the operation waits, naming the file; a cancelled token ends the wait with
    // ArchiveEngineError::cancelled. Places that cannot be locked (no runtime folder) are
    // not waited for: the lock is a courtesy between Kelvane processes, never a reason to
    // fail.
    [[nodiscard]] static ArchiveLock acquire(
        const std::filesystem::path& path, Place place, bool shared,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const ProgressHandler& onProgress);

    ArchiveLock(ArchiveLock&& other) noexcept;
    ArchiveLock& operator=(ArchiveLock&&) = delete;
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;
    ~ArchiveLock();

    // The lock file for `path`: the runtime folder's "kelvane-locks" folder, then a name
    // made of the place and a hash of the absolute path with its links resolved.
    [[nodiscard]] static std::filesystem::path lockFileFor(const std::filesystem::path& path,
                                                           Place place);

private:
    explicit ArchiveLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace kelvane
