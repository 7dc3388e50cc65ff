// What becomes of the files of an extraction whose places are taken already, in three
// groups: written over what is there, left out, or written beside it under a new name.
// Every other file of the extraction is written where nothing is in its way.
#pragma once

#include <cstddef>
#include <vector>

#include "model/ArchiveEntry.hpp"

namespace kelvane {

struct ExtractionDecisions {
    std::vector<ArchiveEntry> replace;
    std::vector<ArchiveEntry> skip;
    std::vector<ArchiveEntry> keepBoth;

    [[nodiscard]] std::size_t size() const {
        return replace.size() + skip.size() + keepBoth.size();
    }
};

}  // namespace kelvane
