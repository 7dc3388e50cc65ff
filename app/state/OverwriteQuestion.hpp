// The question shown about one file of an extraction that is in the way of another: which
// file, where, what is there and what would come, and how many questions there are.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/ArchiveEntry.hpp"

namespace kelvane::app {

struct OverwriteQuestion {
    // The archive the files come from ("photos.zip").
    QString archiveName;
    // The file's name, and the folder on disk it is in.
    QString name;
    QString folder;
    // What is there now.
    bool existingIsFolder = false;
    std::int64_t existingSize = 0;
    std::optional<ArchiveTimestamp> existingModified;
    // What the archive holds.
    std::int64_t incomingSize = 0;
    std::optional<ArchiveTimestamp> incomingModified;
    // This is question `number` (from 1) of `count`.
    std::size_t number = 1;
    std::size_t count = 1;

    friend bool operator==(const OverwriteQuestion&, const OverwriteQuestion&) = default;
};

}  // namespace kelvane::app
