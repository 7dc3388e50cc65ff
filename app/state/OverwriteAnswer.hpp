// A person's answer about one file of an extraction that is in the way of another.
#pragma once

#include <cstdint>

namespace kelvane::app {

enum class OverwriteAnswer : std::uint8_t {
    // The archive's file is written over the one there.
    replace,
    // The one there stays; the archive's is not written.
    skip,
    // The one there stays; the archive's is written beside it under a new name.
    keepBoth,
};

}  // namespace kelvane::app
