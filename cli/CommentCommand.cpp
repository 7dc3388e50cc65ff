/*
 * Implements the comment subcommand. It checks the operands and the --set/--remove pair, opens the
 * single ARCHIVE, and then either prints the stored comment or hands a new one to the engine.
 * Reading needs only the listing that opening returns. Writing runs through EngineOperation, which
 * turns cancellation and engine errors into an exit code. --remove is carried out as setting an
 * empty comment.
 */
#include "CommentCommand.hpp"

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
#include "ListingOutput.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 4> kOptions{{
    kArchivePasswordOption,
    {"set", "TEXT", "Set the comment to TEXT."},
    {"remove", "", "Remove the comment."},
    {"help", "", "Show this help."}
}};

constexpr std::string_view kDescription =
    "Prints the comment of ARCHIVE (ZIP, RAR), or sets a ZIP archive's comment to TEXT with\n"
    "--set, or removes it with --remove. The comment is written by Info-ZIP's zip.";

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    const auto text = arguments.value("set");
    const bool remove = arguments.flag("remove");
    // Both usage checks run before the archive is opened, so a bad command line never touches the
    // file.
    if (operands.size() != 1) throw UsageError("comment needs ARCHIVE");
    if (text && remove) throw UsageError("--set and --remove cannot be used together");
    const auto password = arguments.value("password");
    auto opened =
        ArchiveOpening::open(CreateOptionsParsing::absolutePath(operands.front()), password);
    // Opening yields either an ExitCode, returned as it is, or an OpenedArchive whose listing the
    // rest of the function reads.
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;
    if (!text && !remove) {
        // printableText turns the stored comment into text fit for the terminal. When it comes out
        // empty, nothing is printed, not even a blank line.
        const std::string shown = ListingOutput::printableText(listing.info().comment);
        if (!shown.empty()) std::printf("%s\n", shown.c_str());
        return ExitCode::success;
    }
    // The byte total is 0 because the lambda reports no progress. The listing reference stays
    // valid because opened outlives this call.
    return EngineOperation::run(0, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                                       const ProgressHandler&) {
        // With --remove, text holds no value, so value_or passes an empty string and the old
        // comment is replaced by nothing.
        ArchiveEngineService().setArchiveComment(text.value_or(std::string()), listing, token);
    });
}

}  // namespace

const CliCommand& commentCommand() {
    // Built on the first call and returned by reference, so every caller shares one command
    // record.
    static const CliCommand command{"comment", "Show or set a ZIP archive's comment.", "[--set TEXT | --remove] [--password P] ARCHIVE", kDescription, kOptions, run};
    return command;
}

}  // namespace kelvane::cli
