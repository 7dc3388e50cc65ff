// A file of an archive whose place in the extraction's destination is taken already, with
// what is there now, so a person can decide what becomes of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "model/ArchiveEntry.hpp"

namespace kelvane {

struct ExtractionConflict {
    // The archive's file.
    ArchiveEntry entry;
    // Where the extraction would write it.
    std::filesystem::path path;
    // What is there: a folder, or a file (a link counts as the file it is) of this size,
    // last changed then.
    bool existingIsFolder = false;
    std::int64_t existingSize = 0;
    std::optional<ArchiveTimestamp> existingModified;

    // Whether what is there is most likely the archive's file as an earlier extraction
    // wrote it: a file of the same size, last changed at the entry's own time (within the
    // two seconds a ZIP's times are rounded to). Editing a file changes its time.
    [[nodiscard]] bool looksUnchanged() const {
        if (existingIsFolder || existingSize != entry.uncompressedSize()) return false;
        const std::optional<ArchiveTimestamp> stored = entry.modifiedDate();
        if (!stored || !existingModified) return false;
        const auto apart =
            *existingModified > *stored ? *existingModified - *stored : *stored - *existingModified;
        return apart <= std::chrono::seconds(2);
    }
};

}  // namespace kelvane
