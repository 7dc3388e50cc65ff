// What comparing two archives, or an archive and a folder, found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ArchiveDifference.hpp"

namespace kelvane {

struct ArchiveComparisonResult {
    // By path.
    std::vector<ArchiveDifference> differences;
    // Files alike in size and CRC, or folders on both sides.
    std::int64_t sameCount = 0;
    // Files of the same size whose content could not be compared: a side holds no CRC (a tar,
    // for one).
    std::vector<std::string> sameSizeUnverified;

    [[nodiscard]] bool isSame() const { return differences.empty(); }
};

}  // namespace kelvane
