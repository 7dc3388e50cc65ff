/*
 * Gathers facts from 7-Zip's technical listing one line at a time. Path, Mode and Hard Link values
 * are held until an empty line closes the entry block and stores them.
 */
#include "engine/TarStreamFactsCollector.hpp"

namespace kelvane {

void TarStreamFactsCollector::consumeLine(std::string_view line) {
    if (line.empty()) {
        if (!path_.empty()) {
            if (special_) facts_.unrestorableEntryPaths.push_back(path_);
            if (!linkTarget_.empty()) facts_.hardLinkTargets.emplace(path_, linkTarget_);
        }
        special_ = false;
        path_.clear();
        linkTarget_.clear();
    } else if (line.front() == 'P' && line.starts_with("Path = ")) {
        path_.assign(line.substr(7));
    } else if (line.front() == 'M' && line.starts_with("Mode = ") && line.size() > 7) {
        const char type = line[7];
        // Character devices, block devices, FIFOs and sockets ("c", "b", "p", "s") are marked
        // unrestorable.
        special_ = type == 'c' || type == 'b' || type == 'p' || type == 's';
    } else if (line.front() == 'H' && line.starts_with("Hard Link = ")) {
        linkTarget_.assign(line.substr(12));
    }
}

}  // namespace kelvane
