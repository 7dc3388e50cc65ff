// The work running for one tab, and the end of it. Closing the tab, or replacing its listing,
// stops every tool the tab's work runs and marks the work as ended: work that still returns
// afterwards delivers nothing. A closed tab also removes its cache folder, and since a stopped
// tool may have written there after the folder went, the work removes it once more when it
// ends. (A replaced listing's folder stays until the program quits: a file opened from it in
// another application may still be in use.)
// Shared with the workers: asking whether the tab has ended is safe from any thread; the rest
// is for the interface thread.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace kelvane {
class ProcessCancellationToken;
}

namespace kelvane::app {

class TabWork final {
public:
    explicit TabWork(QString cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}
    TabWork(const TabWork&) = delete;
    TabWork& operator=(const TabWork&) = delete;

    [[nodiscard]] const QString& cacheFolder() const { return cacheFolder_; }
    [[nodiscard]] bool hasEnded() const { return ended_.load(std::memory_order_acquire); }

    // Records a token of work started for the tab; once the tab has ended, the token is
    // cancelled at once.
    void adopt(const std::shared_ptr<ProcessCancellationToken>& token);
    // Stops every tool of the tab's work; the cache folder stays.
    void end();
    // Stops every tool of the tab's work and removes its cache folder.
    void endAndRemoveFolder();
    // Called by a worker when its work for the tab is over: after the tab closed, whatever
    // the work may have written is removed.
    void workFinished() const;

private:
    const QString cacheFolder_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> folderRemoved_{false};
    std::vector<std::weak_ptr<ProcessCancellationToken>> tokens_;
};

}  // namespace kelvane::app
