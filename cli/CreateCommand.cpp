/*
 * Implements the create subcommand. It takes DEST followed by one or more SOURCE paths, parses the
 * shared create options, and checks that each source exists before any work starts. totalBytes
 * walks the sources to give EngineOperation a byte total for progress. The engine's createArchive
 * then packs them and fills CreationNotes with the special files and links it left out. Those
 * notes are reported on every run, even a failed one, before the written path is printed on
 * success.
 */
#include "CreateCommand.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "localization/S.hpp"

namespace kelvane::cli {
namespace {

namespace fs = std::filesystem;
namespace opt = CreateOptionsParsing;

constexpr std::array<CommandLineOption, 7> kOptions{{
    opt::kFormatOption,
    opt::kLevelOption,
    opt::kPasswordOption,
    opt::kEncryptNamesOption,
    opt::kSplitOption,
    {"keep-junk", "", "Also pack .DS_Store, __MACOSX and \"._\" files."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Packs each SOURCE (a file or a folder, stored under its own name) into the new archive\n"
    "DEST and prints the path written: DEST, or its first volume DEST.001 when split. An\n"
    "archive already at DEST is replaced only once the new one is complete; a failed or\n"
    "interrupted run leaves it as it was. Named pipes, sockets and devices among the sources\n"
    "are left out, and so are links that lead nowhere or back into their own folder; each\n"
    "is named on standard error.";

// Bytes below the sources, for the speed shown while packing.
std::int64_t totalBytes(const std::vector<fs::path>& sources) {
    // Every filesystem error is ignored here. A source or file that cannot be read just adds
    // nothing, since the total only drives the progress display.
    std::int64_t total = 0;
    for (const fs::path& source : sources) {
        std::error_code error;
        // A single file adds its own size. Anything else is walked as a folder.
        if (fs::is_regular_file(source, error)) {
            total += static_cast<std::int64_t>(fs::file_size(source, error));
            continue;
        }
        // Folders the process may not enter are skipped rather than ending the walk. Any other
        // iteration error stops counting this source, and the loop goes on to the next one.
        for (fs::recursive_directory_iterator
                 it(source, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            std::error_code sizeError;
            // Only regular files count. Folders, links and special files add no bytes.
            if (it->is_regular_file(sizeError)) {
                const auto size = it->file_size(sizeError);
                if (!sizeError) total += static_cast<std::int64_t>(size);
            }
        }
    }
    return total;
}

// "a, b, c" of the first few, and how many more.
std::string someOf(const std::vector<std::string>& names) {
    // For example, 7 names give "a, b, c, d, e, … (7)". The number in brackets is the full count,
    // not the number left out.
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > kShown) text += ", … (" + std::to_string(names.size()) + ")";
    return text;
}

void reportLeftOut(const CreationNotes& notes) {
    // Each kind of left-out item gets its own line. S::t is given the English and the Turkish text
    // of the message.
    if (!notes.skippedSpecialFiles.empty()) {
        ArchiveOpening::reportError(S::t("Left out named pipes, sockets and devices: ",
                                         "Adlandırılmış kanallar, soketler ve aygıtlar alınmadı: ") +
                                    someOf(notes.skippedSpecialFiles));
    }
    if (!notes.skippedLinks.empty()) {
        ArchiveOpening::reportError(
            S::t("Left out links that lead nowhere or back into their own folder: ",
                 "Hiçbir yere ya da kendi klasörüne geri giden bağlantılar alınmadı: ") +
            someOf(notes.skippedLinks));
    }
}

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    if (operands.size() < 2) throw UsageError("create needs DEST and at least one SOURCE");
    CreateArchiveOptions options = opt::parse(arguments);
    // Mac side files are left out unless --keep-junk is given.
    options.excludeMacJunk = !arguments.flag("keep-junk");

    // The first operand is DEST and all the others are sources, the reverse of the convert
    // command's order.
    const fs::path destination = opt::absolutePath(operands.front());
    std::vector<fs::path> sources;
    for (std::size_t i = 1; i < operands.size(); ++i) {
        sources.push_back(opt::absolutePath(operands[i]));
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still passes here
        // and is left to the engine. A status that cannot be read counts as missing.
        if (!fs::exists(fs::symlink_status(sources.back(), error))) {
            ArchiveOpening::reportError(S::t("File not found: ", "Dosya bulunamadı: ") +
                                        operands[i]);
            // The run stops at the first missing source, before anything is written.
            return ExitCode::failed;
        }
    }

    fs::path written;
    CreationNotes notes;
    const ExitCode status = EngineOperation::run(
        totalBytes(sources), [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                 const ProgressHandler& onProgress) {
            // notes is filled while the engine runs, so what it gathered is still there when the
            // run fails or is cancelled.
            written = ArchiveEngineService().createArchive(sources, destination, options, token,
                                                           onProgress, &notes);
        });
    // Called before the status check so that left-out items are named on failure as well.
    reportLeftOut(notes);
    if (status != ExitCode::success) return status;
    return EngineOperation::printPath(written);
}

}  // namespace

const CliCommand& createCommand() {
    static const CliCommand command{
        "create",
        "Pack files and folders into a new archive.",
        "--format zip|7z|tar|tar.gz|tar.xz [--level L] [--password P] [--encrypt-names] "
        "[--split 100m|700m|1g|4g] [--keep-junk] DEST SOURCE...",
        kDescription,
        kOptions,
        run};
    return command;
}

}  // namespace kelvane::cli
