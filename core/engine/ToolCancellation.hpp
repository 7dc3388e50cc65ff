// Tool runs report a cancelled token with the process layer's own exception; engine
// operations report it to their callers as ArchiveEngineError::cancelled(). Every tool run
// of the engine goes through `reported`.
#pragma once

#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "process/ProcessCancelled.hpp"

namespace kelvane::ToolCancellation {

template <class Run>
decltype(auto) reported(Run&& run) {
    try {
        return std::forward<Run>(run)();
    } catch (const ProcessCancelled&) {
        throw ArchiveEngineError::cancelled();
    }
}

}  // namespace kelvane::ToolCancellation
