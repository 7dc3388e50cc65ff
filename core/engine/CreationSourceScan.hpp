// Looks through the files chosen for a new archive before a tool packs them, for what no
// archive should hold and what would make the tool hang or fail: named pipes, sockets and
// devices, and, when links are followed, links that lead nowhere or back into a folder on
// their own way (a link to a parent folder, a link to itself). Those are left out, each by
// the name under which the tool would store it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/CreationNotes.hpp"

namespace kelvane {

class CreationSourceScan final {
public:
    // Absolute sources (as ArchiveCreator cleans them). `followLinks`: the tool packs what a
    // link points to, so links are looked through as it would.
    CreationSourceScan(const std::vector<std::filesystem::path>& sources, bool followLinks);

    // The sources to hand to the tool: those that are not left out themselves.
    [[nodiscard]] const std::vector<std::filesystem::path>& keptSources() const {
        return keptSources_;
    }
    // Stored paths ("<source name>/<path below it>") of what is left out below the sources.
    [[nodiscard]] const std::vector<std::string>& excludedStoredPaths() const {
        return excludedStoredPaths_;
    }
    [[nodiscard]] const CreationNotes& notes() const { return notes_; }

private:
    // True when `item` itself is left out.
    bool visit(const std::filesystem::path& item, const std::string& storedPath, bool isSource,
               std::vector<std::filesystem::path>& chain);

    bool followLinks_;
    std::vector<std::filesystem::path> keptSources_;
    std::vector<std::string> excludedStoredPaths_;
    CreationNotes notes_;
};

}  // namespace kelvane
