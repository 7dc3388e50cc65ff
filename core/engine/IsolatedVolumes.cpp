/*
 * Makes a private temporary folder holding a symbolic link to each given volume under that
 * volume's own file name, and removes the folder and its links when the object is destroyed. The
 * first link made stands for the archive; volumesOf gives the paths to build from, and listingFor
 * points a listing at that link.
 */
#include "engine/IsolatedVolumes.hpp"

#include <system_error>

#include "platform/AppFolders.hpp"

namespace kelvane {

namespace fs = std::filesystem;

IsolatedVolumes::IsolatedVolumes(const std::vector<fs::path>& volumes)
    : folder_(AppFolders::createPrivateFolder(fs::temp_directory_path(), "kelvane-volumes-")) {
    try {
        for (const fs::path& volume : volumes) {
            const fs::path link = folder_ / volume.filename();
            fs::create_symlink(fs::absolute(volume), link);
            if (archive_.empty()) archive_ = link;
        }
    } catch (...) {
        // A constructor that throws never runs the destructor, so the folder is removed here
        // before the error goes on, for example when two volumes share a file name.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

IsolatedVolumes::~IsolatedVolumes() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

ArchiveListing IsolatedVolumes::listingFor(const ArchiveListing& listing) const {
    ArchiveInfo info = listing.info();
    info.url = archive_;
    return ArchiveListing(std::move(info), listing.entries(), listing.tree());
}

std::vector<fs::path> IsolatedVolumes::volumesOf(const ArchiveListing& listing) {
    if (!listing.info().volumes.empty()) return listing.info().volumes;
    return {listing.info().url};
}

}  // namespace kelvane
