// One long operation, described: the work to run off the interface thread, what to do with
// its result, and the rules for reporting anything else. The operation runner does the rest
// the same way for every action.
#pragma once

#include <functional>

#include "state/OperationContext.hpp"
#include "state/OperationRules.hpp"

namespace kelvane::app {

template <class Result>
struct Operation : OperationRules {
    // Runs on a worker thread; may throw (what it throws is the failure).
    std::function<Result(const OperationContext&)> work;
    // Runs on the interface thread with the result, after the busy display has ended.
    std::function<void(Result&)> succeeded;
};

}  // namespace kelvane::app
