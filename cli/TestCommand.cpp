/*
 * Implements the test command, which opens ARCHIVE, runs the engine's integrity test under
 * EngineOperation::run and turns the outcome into an exit status. The archive's total uncompressed
 * size is passed along with the operation. The lambda stores the engine's result for inspection
 * after run returns. A cancelled or failed operation returns its own status. A failed test reports
 * its summary and returns failed, and a passed test prints the summary to standard output.
 */
#include "TestCommand.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <variant>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "ListingOutput.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 2> kOptions{{
    kArchivePasswordOption,
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Runs the archiver that extracts ARCHIVE in its test mode over every entry and prints\n"
    "the number of files that passed; a failed test is reported on standard error, saying\n"
    "what is wrong in the archiver's words. An archive that could only be read in part is\n"
    "damaged and fails. Exit status 0 when the test passed, 1 when it did not, 3 when a\n"
    "password is needed or wrong.";

ExitCode run(const ParsedCommandLine& arguments) {
    if (arguments.operands().size() != 1) throw UsageError("test needs exactly one ARCHIVE");
    const auto password = arguments.value("password");
    auto opened = ArchiveOpening::open(
        CreateOptionsParsing::absolutePath(arguments.operands().front()), password);
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;

    ArchiveTestResult result;
    const ExitCode status = EngineOperation::run(
        listing.info().totalUncompressedSize,
        [&](const std::shared_ptr<ProcessCancellationToken>& token,
            const ProgressHandler& onProgress) {
            result = ArchiveEngineService().testArchive(listing, password, token, onProgress);
        });
    // result is read only once the operation itself succeeded; before that it may still be
    // default-constructed.
    if (status != ExitCode::success) return status;
    if (!result.passed) {
        ArchiveOpening::reportError(result.summary);
        return ExitCode::failed;
    }
    std::string summary;
    // The summary comes from the archiver, so it is escaped like entry names before it reaches the
    // terminal.
    ListingOutput::appendPrintable(summary, result.summary);
    summary += '\n';
    std::fputs(summary.c_str(), stdout);
    // A failed flush turns a passed test into failed, since the summary may not have been written.
    return std::fflush(stdout) == 0 ? ExitCode::success : ExitCode::failed;
}

}  // namespace

const CliCommand& testCommand() {
    static const CliCommand command{"test",
                                    "Test the integrity of an archive.",
                                    "[--password P] ARCHIVE",
                                    kDescription,
                                    kOptions,
                                    run};
    return command;
}

}  // namespace kelvane::cli
