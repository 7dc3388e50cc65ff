/*
 * Sorts archives by their lower-cased file name into the tar-stream kinds using ordered suffix
 * tables, and builds the argument lists for the 7-Zip and bsdtar runs. kindOf and formatName check
 * the names in the same order: plain ".tar", then compound tar suffixes, then packages, then bare
 * compression suffixes. Because of that order, "x.tar.gz" is matched as a compound name before
 * ".gz" alone is tried. The argument builders share no state and can be called in any order.
 */
#include "engine/TarStreamRoute.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "platform/UnicodeText.hpp"

namespace kelvane::TarStreamRoute {
namespace {

// Pairs a lower-case name ending with the format label reported for it.
struct Suffix {
    std::string_view suffix;
    std::string_view format;
};

// Tried in order; the longer compound names first.
constexpr std::array<Suffix, 9> kCompressedTarSuffixes{{
    {".tar.gz", "TAR.GZ"},
    {".tgz", "TAR.GZ"},
    {".tar.bz2", "TAR.BZ2"},
    {".tbz2", "TAR.BZ2"},
    {".tbz", "TAR.BZ2"},
    {".tar.xz", "TAR.XZ"},
    {".txz", "TAR.XZ"},
    {".tar.zst", "TAR.ZST"},
    {".tzst", "TAR.ZST"},
}};
constexpr std::array<Suffix, 3> kPackageSuffixes{{
    {".deb", "DEB"},
    {".rpm", "RPM"},
    {".cpio", "CPIO"},
}};
constexpr std::array<Suffix, 4> kSingleSuffixes{{
    {".gz", "TAR.GZ"},
    {".bz2", "TAR.BZ2"},
    {".xz", "TAR.XZ"},
    {".zst", "TAR.ZST"},
}};

// Only the final path component is matched, so a folder named "x.tar" higher up the path never
// changes the kind.
std::string lowercasedName(const std::filesystem::path& archive) {
    return UnicodeText::lowercased(archive.filename().string());
}

template <std::size_t N>
const Suffix* matching(std::string_view name, const std::array<Suffix, N>& suffixes) {
    for (const Suffix& candidate : suffixes) {
        // A name that is nothing but the suffix (".gz") is a hidden file, not an archive.
        if (name.size() > candidate.suffix.size() && name.ends_with(candidate.suffix)) {
            return &candidate;
        }
    }
    return nullptr;
}

// 7-Zip and bsdtar take an argument starting with "-" for a switch.
std::string safePath(const std::filesystem::path& path) {
    const std::string text = path.string();
    // "-v.tar" becomes "./-v.tar". Absolute paths start with "/" and pass through unchanged.
    return text.starts_with('-') ? "./" + text : text;
}

}  // namespace

Kind kindOf(const std::filesystem::path& archive) {
    const std::string name = lowercasedName(archive);
    // The size test keeps a bare ".tar" from counting as an archive, the same rule matching
    // applies to the other suffixes.
    if (name.size() > 4 && name.ends_with(".tar")) return Kind::plainTar;
    if (matching(name, kCompressedTarSuffixes) != nullptr) return Kind::compressedTar;
    if (matching(name, kPackageSuffixes) != nullptr) return Kind::package;
    if (matching(name, kSingleSuffixes) != nullptr) return Kind::compressedSingle;
    return Kind::none;
}

std::string formatName(const std::filesystem::path& archive, bool contentIsTar) {
    const std::string name = lowercasedName(archive);
    if (name.size() > 4 && name.ends_with(".tar")) return "TAR";
    if (const Suffix* match = matching(name, kCompressedTarSuffixes)) {
        return std::string(match->format);
    }
    if (const Suffix* match = matching(name, kPackageSuffixes)) return std::string(match->format);
    // A bare compression suffix gets a "TAR." label only when the caller found tar content. For
    // "notes.txt.gz" with contentIsTar false, the code falls through and returns "GZ".
    if (const Suffix* match = matching(name, kSingleSuffixes); match != nullptr && contentIsTar) {
        return std::string(match->format);
    }
    // "README" has no dot and yields an empty string. "name." yields an empty extension once
    // upper-cased.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string()
                                    : UnicodeText::uppercased(std::string_view(name).substr(dot + 1));
}

// "--" ends the switches, so an archive path beginning with "-" is read as a name without
// safePath.
std::vector<std::string> sevenZipUnpackArguments(const std::filesystem::path& archive) {
    // "-spd": the archive's name is a name, not a wildcard. An empty password: never ask.
    return {"x", "-so", "-bd", "-spd", "-p", "--", archive.string()};
}

std::vector<std::string> sevenZipStreamListArguments() {
    return {"l", "-slt", "-si", "-ttar", "-sccUTF-8", "-bd"};
}

std::vector<std::string> sevenZipTarListArguments(const std::filesystem::path& archive) {
    // Like the unpack run, this puts the path after "--" rather than using safePath.
    return {"l", "-slt", "-ttar", "-sccUTF-8", "-spd", "-bd", "-p", "--", archive.string()};
}

std::vector<std::string> bsdtarExtractArguments(const std::string& archive,
                                                const std::filesystem::path& destination,
                                                ExtractOverwriteMode mode,
                                                const std::optional<std::filesystem::path>& excludeFile,
                                                const std::optional<std::filesystem::path>& includeFile) {
    // "--null" first: bsdtar reads an exclusion file as soon as it meets "-X".
    std::vector<std::string> arguments{"--null", "-x", "-v", "-f", archive == "-" ? archive : safePath(archive),
                                       "-C", destination.string(), "--no-same-owner",
                                       "--no-same-permissions", "--no-xattrs", "--no-acls",
                                       "--no-fflags"};
    // With "-k", files already at the destination are kept instead of overwritten.
    if (mode == ExtractOverwriteMode::skipExisting) arguments.emplace_back("-k");
    if (excludeFile) {
        arguments.emplace_back("-X");
        arguments.push_back(excludeFile->string());
    }
    if (includeFile) {
        arguments.emplace_back("-T");
        arguments.push_back(includeFile->string());
    }
    return arguments;
}

std::vector<std::string> bsdtarTestArguments(const std::string& archive) {
    // The "@" prefix means the archive name never starts with "-", so this path skips safePath.
    return {"-c", "-vv", "--format=pax", "-f", "/dev/null", "@" + archive};
}

}  // namespace kelvane::TarStreamRoute
