/*
 * Decides what a failed engine call means for the password prompt, and the reason it shows.
 */
#include "state/PasswordRetry.hpp"

#include "engine/ArchiveEngineError.hpp"
#include "state/EngineFailure.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {

std::optional<PasswordRetry> PasswordRetry::after(const std::exception_ptr& failure,
                                                  bool passwordWasGiven) {
    const auto kind = EngineFailure::kindOf(failure);
    if (kind == ArchiveEngineError::Case::wrongPassword) {
        // A wrong password keeps the engine's own text for that failure.
        return PasswordRetry{EngineFailure::text(failure)};
    }
    if (kind != ArchiveEngineError::Case::passwordRequired) return std::nullopt;
    // A "required" with no password typed is a first request, so no reason is shown.
    if (!passwordWasGiven) return PasswordRetry{std::nullopt};
    return PasswordRetry{
        ViewModelText::from(ArchiveEngineError::wrongPassword().errorDescription())};
}

}  // namespace kelvane::app
