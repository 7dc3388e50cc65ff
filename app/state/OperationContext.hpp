// What a running operation's work gets from the runner: the token that stops its tool, and
// the ways to tell the busy display how far it is. Safe to use from any thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "engine/ProgressHandler.hpp"

namespace kelvane {
class ProcessCancellationToken;
}

namespace kelvane::app {

struct OperationContext {
    std::shared_ptr<ProcessCancellationToken> token;
    // For the engine: thinned to what a person can see, and dropped once the operation no
    // longer owns the busy display. Empty for work without one.
    ProgressHandler progress;
    // Rewrites the busy display's second line with the text `makeText` gives on the interface
    // thread (where the language and its number formats are at home).
    std::function<void(std::function<QString()> makeText)> showDetail;
};

}  // namespace kelvane::app
