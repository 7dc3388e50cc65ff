// What extracting the readable part of a damaged or truncated archive saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvane {

struct SalvageReport {
    // The folder that received what was saved.
    std::filesystem::path destination;
    // Whole files kept, and their bytes.
    std::int64_t filesSaved = 0;
    std::int64_t bytesSaved = 0;
    // Files the tool began but could not finish, removed again.
    std::int64_t filesRemoved = 0;
    // False when the tool read the archive to its end without a complaint: nothing was lost.
    bool archiveWasDamaged = false;
    // What the tool said was wrong, in the user's terms; empty when nothing was.
    std::string damage;
};

}  // namespace kelvane
