/*
 * Implements the mkdir command, which opens ARCHIVE with the optional password and asks the
 * archive engine to add an empty folder at FOLDER-PATH. An opening failure is returned as its exit
 * code. Otherwise EngineOperation::run drives the engine call with a cancellation token and a
 * progress handler, and it supplies the exit status.
 */
#include "MkdirCommand.hpp"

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
    "Adds the empty folder FOLDER-PATH (a path inside the archive, such as 'docs/new') to\n"
    "ARCHIVE. A path that another entry already has is refused.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    if (operands.size() != 2) throw UsageError("mkdir needs ARCHIVE and FOLDER-PATH");
    const auto password = arguments.value("password");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands.front()), password);
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;
    // The lambda captures operands, listing and password by reference, and all of them stay in
    // scope until EngineOperation::run returns. The 0 takes the place where the test command
    // passes the archive's total uncompressed size.
    return EngineOperation::run(0, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                       const ProgressHandler& onProgress) {
        ArchiveEngineService().createFolder(operands[1], listing, password, token, onProgress);
    });
}

}  // namespace

const CliCommand& mkdirCommand() {
    static const CliCommand command{"mkdir", "Add an empty folder to an archive.", "[--password P] ARCHIVE FOLDER-PATH", kDescription, kOptions, run};
    return command;
}

}  // namespace kelvane::cli
