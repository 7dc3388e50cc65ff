// Which archives are read as a tar stream, and the tool runs that produce and read that
// stream. A tar, plain or compressed, is listed by 7-Zip's technical listing (of the file,
// or of the stream 7-Zip unpacks), which keeps PAX names, links and fractions of seconds;
// where 7-Zip says it met what it does not read exactly (sparse files, incremental dumps,
// unknown entry types, damage) bsdtar lists it instead, as it does packages and cpio
// archives. bsdtar extracts them all. Pure functions, no I/O.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/ExtractOverwriteMode.hpp"

namespace kelvane::TarStreamRoute {

enum class Kind {
    // Not read as a tar stream.
    none,
    // ".tar": listed as a tar file, extracted by bsdtar, modified in place by 7-Zip.
    plainTar,
    // Named as a compressed tar (".tar.gz", ".tgz", ".tar.zst", …): anything but its tar
    // content is damage.
    compressedTar,
    // ".deb", ".rpm" or ".cpio": bsdtar reads the container.
    package,
    // ".gz", ".bz2", ".xz" or ".zst" alone: a tar or cpio inside is listed as such; any
    // other content stays the one compressed file it is.
    compressedSingle,
};

// By the lower-cased file name.
[[nodiscard]] Kind kindOf(const std::filesystem::path& archive);

// "TAR.GZ", "TAR.BZ2", "TAR.XZ", "TAR.ZST", "DEB", "RPM" or "CPIO" by the name; for a
// single compressed file whose content is a tar, "TAR." and its compression; otherwise the
// upper-cased extension.
[[nodiscard]] std::string formatName(const std::filesystem::path& archive, bool contentIsTar);

// 7-Zip writing the tar stream inside a compressed file to standard output.
[[nodiscard]] std::vector<std::string> sevenZipUnpackArguments(const std::filesystem::path& archive);
// 7-Zip's technical listing of a tar stream read from standard input.
[[nodiscard]] std::vector<std::string> sevenZipStreamListArguments();
// 7-Zip's technical listing of a tar file.
[[nodiscard]] std::vector<std::string> sevenZipTarListArguments(const std::filesystem::path& archive);

// bsdtar extracting `archive` ("-": standard input) into `destination`: no owner, permission bits beyond the
// user's, extended attributes, ACLs or file flags restored; existing files kept for
// `skipExisting`; every entry named on standard error ("-v") for progress. `excludeFile`
// and `includeFile` hold NUL-separated literal patterns (see literalPattern).
[[nodiscard]] std::vector<std::string> bsdtarExtractArguments(
    const std::string& archive, const std::filesystem::path& destination,
    ExtractOverwriteMode mode, const std::optional<std::filesystem::path>& excludeFile,
    const std::optional<std::filesystem::path>& includeFile);

// bsdtar copying every entry, data included, into an archive written to /dev/null, each
// entry named with its mode on standard error ("-vv"): reads and checks all of it.
// `archive` "-" reads standard input.
[[nodiscard]] std::vector<std::string> bsdtarTestArguments(const std::string& archive);

}  // namespace kelvane::TarStreamRoute
