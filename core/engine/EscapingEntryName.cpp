/*
 * Walks a name component by component, keeping a folder depth that each name raises and each ".."
 * lowers.
 */
#include "engine/EscapingEntryName.hpp"

#include <algorithm>
#include <cstdint>

namespace kelvane {

bool EscapingEntryName::leavesDestination(std::string_view name) {
    std::int64_t depth = 0;
    std::size_t start = 0;
    // Using "<=" lets the text after the last separator be read too. Tracing "a/../../x" gives
    // depth 1, then 0, then -1, so it is true.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (--depth < 0) return true;
            continue;
        }
        ++depth;
    }
    return false;
}

}  // namespace kelvane
