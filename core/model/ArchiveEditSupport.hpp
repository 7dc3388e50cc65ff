// Which changes an opened archive takes, and the way they are written: what the windows and
// the command line offer, and what the engine checks before it runs a tool.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

struct ArchiveEditSupport {
    enum class Route : std::uint8_t {
        // Nothing can be changed; `readOnlyReason` says why.
        none,
        // ZIP, 7Z and TAR changed in place by 7-Zip.
        sevenZip,
        // A document built on ZIP (EPUB, OpenDocument, Office, JAR, APK, wheel): renamed by
        // 7-Zip, otherwise changed by Info-ZIP's zip, which keeps the entries' order.
        zipDocument,
        // A compressed tar: unpacked beside the archive, changed as a tar by 7-Zip, packed
        // again and moved over the archive.
        compressedTar,
    };

    Route route = Route::none;
    bool canRename = false;
    bool canCreateFolder = false;
    bool canUpdateEntry = false;
    bool canAddAndDelete = false;
    bool canEditComment = false;
    // Why the archive cannot be changed at all; empty when it can.
    std::string readOnlyReason;

    [[nodiscard]] bool canChangeAnything() const {
        return canRename || canCreateFolder || canUpdateEntry || canAddAndDelete ||
               canEditComment;
    }
};

}  // namespace kelvane
