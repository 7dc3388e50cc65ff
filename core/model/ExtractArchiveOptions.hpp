// What an extraction asks of the engine: where, how, with which password. (Whether the file
// manager shows the result afterwards is the caller's business, not the engine's.)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "model/ExtractOverwriteMode.hpp"

namespace kelvane {

struct ExtractArchiveOptions {
    explicit ExtractArchiveOptions(
        std::filesystem::path destination, bool useSmartSubfolder = true,
        ExtractOverwriteMode whenExisting = ExtractOverwriteMode::overwrite,
        std::optional<std::string> archivePassword = std::nullopt)
        : destinationFolder(std::move(destination)),
          smartSubfolder(useSmartSubfolder),
          overwriteMode(whenExisting),
          password(std::move(archivePassword)) {}

    std::filesystem::path destinationFolder;
    // Wraps loose top-level items in a folder named after the archive.
    bool smartSubfolder;
    ExtractOverwriteMode overwriteMode;
    std::optional<std::string> password;

    friend bool operator==(const ExtractArchiveOptions&, const ExtractArchiveOptions&) = default;
};

}  // namespace kelvane
