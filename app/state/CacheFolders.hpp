// Where the state object keeps extracted copies, and when they go. One root per process under
// the temporary folder ("KelvanePreview-" and the process id), created on first use and private
// to the user; below it one folder per tab (a fresh one whenever the tab's listing is replaced),
// the per-entry folders the engine makes inside those, and the staging folders of drags
// ("KelvaneDrag-" and a UUID). A tab's folder goes when the tab closes, the root when the
// program quits; roots that crashed or killed processes left behind go at the next start.
#pragma once

#include <sys/types.h>

#include <QString>
#include <filesystem>
#include <vector>

namespace kelvane::app {

class CacheFolders final {
public:
    static constexpr const char* kRootPrefix = "KelvanePreview-";
    static constexpr const char* kDragStagingPrefix = "KelvaneDrag-";

    // The root of the process `processID` under `temporaryFolder`.
    CacheFolders(const std::filesystem::path& temporaryFolder, pid_t processID);
    // The root of this process under the system's temporary folder.
    CacheFolders();

    [[nodiscard]] const QString& root() const { return root_; }

    // Creates the root, private to this user, if needed. Throws when it cannot, when it was
    // removed for good, or when something not private to this user sits under its name.
    void ensureRoot() const;
    // A new folder for a tab under the root, named by a UUID; not created here.
    [[nodiscard]] QString newTabFolder() const;
    // A new staging folder for one dragged entry under the root; not created here.
    [[nodiscard]] QString newDragStagingFolder() const;

    // Removes the root with everything below it; ensureRoot refuses from then on, so work
    // that ends later cannot make it again.
    void removeRoot();
    [[nodiscard]] bool isRootRemoved() const { return rootRemoved_; }

    // Removes a folder with everything below it; errors are ignored.
    static void removeFolder(const QString& folder);

    // Removes the roots under `temporaryFolder` that belong to this user and were left by
    // processes that no longer run; a root whose process runs, a root of another user and
    // anything that is not a real folder stay. Answers what was removed.
    static std::vector<std::filesystem::path> removeAbandonedRoots(
        const std::filesystem::path& temporaryFolder);

private:
    QString root_;
    bool rootRemoved_ = false;
};

}  // namespace kelvane::app
