// Reads files the program keeps its own data in (settings, translation packs) only when they
// are regular files: a named pipe or a device under such a name would block or never end,
// and a folder cannot be read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane::RegularFile {

// The whole file, or nothing when it is missing, not a regular file, or unreadable. Never
// blocks on what is not a regular file.
[[nodiscard]] std::optional<std::string> readWhole(const std::filesystem::path& path);

}  // namespace kelvane::RegularFile
