// A private folder inside the destination that a tool extracts into first, when what it
// writes must be changed before it joins the destination's own items: names the tool
// writes as the archive's raw bytes that Kelvane decoded from a legacy character set, or
// an overwrite policy the tool lacks (bsdtar cannot rename on conflict). Being inside the
// destination, its items move into place by renaming.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "model/ArchiveEntry.hpp"
#include "model/ExtractOverwriteMode.hpp"
#include "model/NameEncoding.hpp"

namespace kelvane {

class ExtractionStaging final {
public:
    // Throws the file system's error when the folder cannot be made.
    explicit ExtractionStaging(const std::filesystem::path& destination);
    // Removes whatever is left of the folder.
    ~ExtractionStaging();
    ExtractionStaging(const ExtractionStaging&) = delete;
    ExtractionStaging& operator=(const ExtractionStaging&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Gives every item written under a name that is not UTF-8 the name decoded from
    // `encoding`, as the entries' ids have it.
    void restoreDecodedNames(std::span<const ArchiveEntry> targets, NameEncoding encoding) const;

    // After a run the tool reported as failed: removes every file whose size is not the
    // one its entry lists, so only whole files join the destination. (The tool's own words
    // name its files by their raw names, which the decoding above has changed.)
    void dropIncompleteFiles(std::span<const ArchiveEntry> targets) const;

    // Moves everything into the destination: folders join the folders there of the same
    // name (never through a symbolic link: a link there counts as an item in the way);
    // an item in the way is replaced (overwrite), kept with the new one dropped
    // (skipExisting), or kept with the new one put beside it under a free name
    // (autoRename, as 7-Zip names it). Throws processFailed when an item cannot be moved.
    void moveInto(ExtractOverwriteMode mode) const;
    // The same into another folder than the destination (created when missing).
    void moveInto(ExtractOverwriteMode mode, const std::filesystem::path& folder) const;

    // True when extraction needs this folder: some target's name was decoded, or the mode
    // is one the tool lacks.
    [[nodiscard]] static bool isNeeded(std::span<const ArchiveEntry> targets,
                                       bool toolRenamesOnConflict, ExtractOverwriteMode mode);

private:
    std::filesystem::path destination_;
    std::filesystem::path path_;
};

}  // namespace kelvane
