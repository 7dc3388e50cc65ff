// How an operation's outcome is reported, apart from its success: what is checked before it
// is reported at all, who looks at a failure first, whether a password problem brings up the
// password sheet, and whether a cancellation says so.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "state/BusyDisplay.hpp"
#include "state/PendingPasswordAction.hpp"
#include "state/TabWork.hpp"

namespace kelvane {
class ProcessCancellationToken;
}

namespace kelvane::app {

struct OperationRules {
    enum class WhenCancelled {
        saysNothing,
        // The error notice "Operation cancelled."
        saysCancelled,
    };

    // The busy display while the operation runs, with its Cancel; none for work that shows
    // itself in values of its own (previews, quick look, checksums).
    std::optional<BusyDisplay> busy;
    // What the operation works on, named above the text of its failure notice: the
    // archive's file name (with the entry's, for an entry of it).
    QString subject;
    // The token that stops the work, for a caller that stops it itself; a fresh one when none.
    std::shared_ptr<ProcessCancellationToken> token;
    // The tab the work is for. Closing the tab, or replacing its listing, stops the work, and
    // whatever the work returns afterwards is dropped.
    std::shared_ptr<TabWork> tab;
    // Asked on the interface thread before the outcome is reported; false drops it (a
    // result for an entry that is no longer the one shown).
    std::function<bool()> stillWanted;
    // Sees a failure first; answers true when it has dealt with it.
    std::function<bool(const std::exception_ptr&)> failed;
    // With a password problem, the password sheet asks for a password to run this again;
    // none: a password problem is a failure like any other.
    std::optional<PendingPasswordAction> resumeAfterPassword;
    // Whether the work ran with a password: still "required" then means a wrong one.
    bool passwordWasGiven = false;
    WhenCancelled whenCancelled = WhenCancelled::saysNothing;
    // The work only finds out what to do next (what is in the way of an extraction): a Cancel
    // pressed after it finished, before its result arrived, still counts, so what the result
    // would start never starts. Work that changed something reports its result regardless.
    bool onlyPrepares = false;
};

}  // namespace kelvane::app
