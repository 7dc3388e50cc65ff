// A private folder that holds links to an archive's own volumes and nothing else, for the
// unarchiver: it guesses volume sets from digits in file names, and would read a
// neighbouring independent archive ("report-2023.rar" beside "report-2024.rar") as part of
// the one asked for. In this folder there is nothing else to find.
#pragma once

#include <filesystem>
#include <vector>

#include "model/ArchiveListing.hpp"

namespace kelvane {

class IsolatedVolumes final {
public:
    // `volumes`: the archive, or every volume of its set in order. Throws the file
    // system's error when the folder cannot be made.
    explicit IsolatedVolumes(const std::vector<std::filesystem::path>& volumes);
    ~IsolatedVolumes();
    IsolatedVolumes(const IsolatedVolumes&) = delete;
    IsolatedVolumes& operator=(const IsolatedVolumes&) = delete;

    // The link standing for the first volume.
    [[nodiscard]] const std::filesystem::path& archive() const { return archive_; }

    // The same listing, its archive the link in the private folder, for a tool run.
    [[nodiscard]] ArchiveListing listingFor(const ArchiveListing& listing) const;

    // The volumes a listing's archive is made of: the set its lister found, else the
    // archive alone.
    [[nodiscard]] static std::vector<std::filesystem::path> volumesOf(const ArchiveListing& listing);

private:
    std::filesystem::path folder_;
    std::filesystem::path archive_;
};

}  // namespace kelvane
