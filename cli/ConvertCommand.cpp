/*
 * Implements the convert subcommand, which re-packs one archive into a new archive of another
 * format. Create options are parsed from the same command line as the create subcommand. The
 * source is opened with its own --source-password and the chosen name encoding, and the engine's
 * convertArchive does the unpack and re-pack under EngineOperation. That call is sized by the
 * archive's total uncompressed bytes for progress. The path the engine reports is printed only
 * after a successful run.
 */
#include "ConvertCommand.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <variant>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"

namespace kelvane::cli {
namespace {

namespace fs = std::filesystem;
namespace opt = CreateOptionsParsing;

constexpr std::array<CommandLineOption, 8> kOptions{{
    kNameEncodingOption,
    opt::kFormatOption,
    opt::kLevelOption,
    opt::kPasswordOption,
    opt::kEncryptNamesOption,
    opt::kSplitOption,
    {"source-password", "P", "Password of the archive being converted."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Unpacks ARCHIVE whole into a private work folder and packs its top-level items into the\n"
    "new archive DEST, then prints the path written: DEST, or DEST.001 when split. The work\n"
    "folder is removed however the run ends. DEST may be ARCHIVE itself: it is replaced only\n"
    "once the new archive is complete.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    // ARCHIVE comes first and DEST second; any other count is a usage error, raised before
    // anything is opened.
    if (operands.size() != 2) throw UsageError("convert needs ARCHIVE and DEST");
    // Options are parsed before the source is opened, so a bad format or level is reported without
    // reading the archive.
    const CreateArchiveOptions options = opt::parse(arguments);
    const auto sourcePassword = arguments.value("source-password");
    // The option name "--source-password" is passed along with the password, so that opening can
    // refer to the option that supplies it. The empty argument before the encoding leaves the hint
    // unset.
    auto opened =
        ArchiveOpening::open(opt::absolutePath(operands[0]), sourcePassword, "--source-password", {},
                             ArchiveOpening::nameEncodingOf(arguments));
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;
    const fs::path destination = opt::absolutePath(operands[1]);

    // Set inside the lambda only when convertArchive returns. On failure it stays empty and is
    // never printed.
    fs::path written;
    // The progress total is the source's uncompressed size, since every entry is unpacked once
    // before packing.
    const ExitCode status = EngineOperation::run(
        listing.info().totalUncompressedSize,
        [&](const std::shared_ptr<ProcessCancellationToken>& token,
            const ProgressHandler& onProgress) {
            written = ArchiveEngineService().convertArchive(listing, destination, options,
                                                            sourcePassword, token, onProgress);
        },
        "--source-password");
    // On failure or cancellation the status is returned as it is, and no path is printed.
    if (status != ExitCode::success) return status;
    return EngineOperation::printPath(written);
}

}  // namespace

const CliCommand& convertCommand() {
    static const CliCommand command{
        "convert",
        "Re-pack an archive into another format.",
        "--format zip|7z|tar|tar.gz|tar.xz [--level L] [--password P] [--encrypt-names] "
        "[--split SIZE] [--source-password P] ARCHIVE DEST",
        kDescription,
        kOptions,
        run};
    return command;
}

}  // namespace kelvane::cli
