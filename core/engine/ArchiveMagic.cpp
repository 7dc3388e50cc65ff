/*
 * Recognises archives by their leading bytes. isArchiveFile reads at most the first 32774 bytes of
 * a file and hands them to isArchiveStart. That function checks the fixed marks at offset 0, then
 * the tar and ISO marks that sit further in.
 */
#include "engine/ArchiveMagic.hpp"

#include <array>
#include <fstream>
#include <string>

namespace kelvane::ArchiveMagic {
namespace {

using namespace std::string_view_literals;

constexpr std::array kLeadingMarks{
    "PK\x03\x04"sv,                  // ZIP
    "PK\x05\x06"sv,                  // empty ZIP
    "7z\xBC\xAF\x27\x1C"sv,          // 7Z
    "Rar!\x1A\x07"sv,                // RAR 4 and 5
    "\x1F\x8B"sv,                    // gzip
    "BZh"sv,                         // bzip2
    "\xFD" "7zXZ\x00"sv,             // xz
    "\x28\xB5\x2F\xFD"sv,            // zstd
    "MSCF"sv,                        // CAB
    "xar!"sv,                        // XAR
    "!<arch>\n"sv,                   // ar, .deb
};

constexpr std::size_t kTarMarkOffset = 257;
constexpr std::size_t kIsoMarkOffset = 32769;

}  // namespace

bool isArchiveStart(std::string_view bytes) {
    for (const std::string_view mark : kLeadingMarks) {
        if (bytes.starts_with(mark)) return true;
    }
    if (bytes.size() >= kTarMarkOffset + 5 && bytes.substr(kTarMarkOffset, 5) == "ustar") return true;
    return bytes.size() >= kIsoMarkOffset + 5 && bytes.substr(kIsoMarkOffset, 5) == "CD001";
}

bool isArchiveFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The buffer ends just past the ISO mark, the farthest thing looked at. A shorter file is
    // trimmed to what was read, so the offset checks that need more bytes simply fail.
    std::string bytes(kIsoMarkOffset + 5, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return isArchiveStart(bytes);
}

}  // namespace kelvane::ArchiveMagic
