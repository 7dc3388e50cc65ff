// What creating an archive left out of the sources, and why: the caller tells the user.
#pragma once

#include <string>
#include <vector>

namespace kelvane {

struct CreationNotes {
    // Named pipes, sockets and device files: an archive holds files, folders and links, and
    // reading a named pipe waits for a writer that may never come.
    std::vector<std::string> skippedSpecialFiles;
    // Links that lead nowhere, into themselves, or into a folder that holds them: following
    // them would fail the archive or never end.
    std::vector<std::string> skippedLinks;

    [[nodiscard]] bool empty() const { return skippedSpecialFiles.empty() && skippedLinks.empty(); }
};

}  // namespace kelvane
