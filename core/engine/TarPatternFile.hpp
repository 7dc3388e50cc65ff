// A file of bsdtar name patterns: every name escaped so that it matches only itself. An
// inclusion list ("-T" with "--null") ends each name with a NUL byte, so names holding line
// feeds stay exact. bsdtar reads an exclusion list ("-X") by lines whatever "--null" says,
// so there each name ends with a line feed, and a line feed or carriage return inside a
// name is matched by "?" (one character of any kind). Written into the temporary folder,
// readable by this user only, and removed again when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class TarPatternFile final {
public:
    enum class Use : std::uint8_t { inclusion, exclusion };

    // Throws std::filesystem::filesystem_error when it cannot be written; nothing is left.
    TarPatternFile(std::string_view prefix, const std::vector<std::string_view>& names,
                   Use use = Use::inclusion);

    // The file's content for these names.
    [[nodiscard]] static std::string contentFor(const std::vector<std::string_view>& names,
                                                Use use);
    ~TarPatternFile();
    TarPatternFile(const TarPatternFile&) = delete;
    TarPatternFile& operator=(const TarPatternFile&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kelvane
