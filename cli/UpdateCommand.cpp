/*
 * Implements the update command, which opens ARCHIVE, finds ENTRY-ID in its listing and has the
 * archive engine write FILE over that entry. Opening failures return their exit codes, and an
 * unknown entry returns failed. EngineOperation::run supplies cancellation, progress and the final
 * status for the engine call.
 */
#include "UpdateCommand.hpp"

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
    "Writes FILE over the entry ENTRY-ID of ARCHIVE, at the entry's path, stored the way the\n"
    "entry was: its compression method, and its encryption with the password given.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    if (operands.size() != 3) throw UsageError("update needs ARCHIVE, ENTRY-ID and FILE");
    const auto password = arguments.value("password");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands.front()), password);
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;
    const ArchiveEntry* entry = ArchiveOpening::entryNamed(listing, operands[1]);
    if (entry == nullptr) return ExitCode::failed;
    // Resolved to an absolute path before the engine runs, just as the archive path is.
    const auto file = CreateOptionsParsing::absolutePath(operands[2]);
    return EngineOperation::run(0, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                       const ProgressHandler& onProgress) {
        // entry, file, listing and password are captured by reference, and all of them outlive the
        // call to EngineOperation::run.
        ArchiveEngineService().updateEntry(*entry, file, listing, password, token, onProgress);
    });
}

}  // namespace

const CliCommand& updateCommand() {
    static const CliCommand command{"update", "Write a changed file back over an entry.", "[--password P] ARCHIVE ENTRY-ID FILE", kDescription, kOptions, run};
    return command;
}

}  // namespace kelvane::cli
