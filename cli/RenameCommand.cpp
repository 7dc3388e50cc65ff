/*
 * Implements the rename command, which opens ARCHIVE, looks up ENTRY-ID in its listing and has the
 * archive engine move that entry to NEW-PATH. Opening failures come back as their exit codes, and
 * a missing entry comes back as failed. The engine call runs under EngineOperation::run, which
 * supplies cancellation, progress and the final status.
 */
#include "RenameCommand.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 2> kOptions{{
    kArchivePasswordOption,
    {"help", "", "Show this help."}
}};

constexpr std::string_view kDescription =
    "Renames the entry ENTRY-ID of ARCHIVE (a folder with everything below it) to NEW-PATH,\n"
    "a path inside the archive. A path that another entry already has is refused. ZIP, 7Z\n"
    "and documents built on ZIP are changed in place; TAR and compressed tars are written\n"
    "anew beside the archive and moved over it once complete.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    // Exactly three operands are needed; any other count is thrown as a UsageError.
    if (operands.size() != 3) throw UsageError("rename needs ARCHIVE, ENTRY-ID and NEW-PATH");
    const auto password = arguments.value("password");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands.front()), password);
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;
    const ArchiveEntry* entry = ArchiveOpening::entryNamed(listing, operands[1]);
    // entryNamed yields null when no entry matches, and the command then stops before the engine
    // is started.
    if (entry == nullptr) return ExitCode::failed;
    return EngineOperation::run(0, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                       const ProgressHandler& onProgress) {
        // The entry pointer refers into the listing held by opened, which stays alive until
        // EngineOperation::run has returned.
        ArchiveEngineService().renameEntry(*entry, operands[2], listing, password, token, onProgress);
    });
}

}  // namespace

const CliCommand& renameCommand() {
    static const CliCommand command{"rename", "Rename an entry or a folder inside an archive.", "[--password P] ARCHIVE ENTRY-ID NEW-PATH", kDescription, kOptions, run};
    return command;
}

}  // namespace kelvane::cli
