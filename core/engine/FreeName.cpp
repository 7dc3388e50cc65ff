/*
 * Finds a free sibling name for a taken one by trying numbered candidates in order until lstat
 * finds nothing there.
 */
#include "engine/FreeName.hpp"

#include <sys/stat.h>

#include <string>

namespace kelvane::FreeName {

std::filesystem::path beside(const std::filesystem::path& taken) {
    const std::string name = taken.filename().string();
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (unsigned long number = 1;; ++number) {
        const std::filesystem::path candidate =
            taken.parent_path() / (stem + "_" + std::to_string(number) + extension);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) return candidate;
    }
}

}  // namespace kelvane::FreeName
