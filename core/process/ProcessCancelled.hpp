// What a tool run throws when its cancellation token was cancelled. The engine reports it to
// its own callers as its "cancelled" error; below the engine nothing knows of that error.
#pragma once

#include <exception>

namespace kelvane {

class ProcessCancelled final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override {
        return "the tool run was cancelled";
    }
};

}  // namespace kelvane
