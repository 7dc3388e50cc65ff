/*
 * Ends one tab's work. adopt collects weak cancellation tokens, and end sets the ended flag and
 * cancels each token still alive. endAndRemoveFolder also removes the cache folder. workFinished
 * removes it once more for a worker that finishes after the folder went.
 */
#include "state/TabWork.hpp"

#include <algorithm>

#include "process/ProcessCancellationToken.hpp"
#include "state/CacheFolders.hpp"

namespace kelvane::app {

void TabWork::adopt(const std::shared_ptr<ProcessCancellationToken>& token) {
    if (!token) return;
    if (hasEnded()) {
        // Work started after the tab ended is stopped at once and never recorded.
        token->cancel();
        return;
    }
    // Expired tokens are dropped before each addition, so the list only holds work that may still
    // run.
    std::erase_if(tokens_, [](const auto& held) { return held.expired(); });
    tokens_.push_back(token);
}

void TabWork::end() {
    // The release store pairs with the acquire load in hasEnded, so a worker stopped here sees the
    // tab as ended.
    ended_.store(true, std::memory_order_release);
    for (const auto& held : tokens_) {
        if (const auto token = held.lock()) token->cancel();
    }
    tokens_.clear();
}

void TabWork::endAndRemoveFolder() {
    // Marked first: a worker that finishes from here on removes the folder itself.
    folderRemoved_.store(true, std::memory_order_release);
    end();
    CacheFolders::removeFolder(cacheFolder_);
}

void TabWork::workFinished() const {
    // Without the earlier endAndRemoveFolder call, the folder is left in place.
    if (folderRemoved_.load(std::memory_order_acquire)) CacheFolders::removeFolder(cacheFolder_);
}

}  // namespace kelvane::app
