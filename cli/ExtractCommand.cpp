/*
 * Implements the extract subcommand. run parses the overwrite mode and the destination, then takes
 * one of two paths. --salvage goes to salvage, which reads a damaged archive without listing it
 * and reports what it saved. Otherwise the archive is opened, the named ENTRY-IDs are resolved,
 * and ArchiveEngineService::extract runs under EngineOperation with a byte total for progress. A
 * failure the engine blames on the archive ending early adds the --salvage hint. Both paths finish
 * by printing the folder that received the files.
 */
#include "ExtractCommand.hpp"

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "ArchiveOpening.hpp"
#include "CreateOptionsParsing.hpp"
#include "EngineOperation.hpp"
#include "UsageError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "model/ExtractArchiveOptions.hpp"

namespace kelvane::cli {
namespace {

constexpr std::array<CommandLineOption, 8> kOptions{{
    kArchivePasswordOption,
    {"salvage", "",
     "For a damaged or truncated archive: extract what can be read, keeping only whole files."},
    {"to", "DIR", "Extract into DIR (default: the folder holding the archive)."},
    {"no-smart-subfolder", "",
     "Extract straight into the destination, never into a folder named after the archive."},
    {"overwrite", "", "Replace files that exist already (the default)."},
    {"skip-existing", "", "Keep files that exist already."},
    {"auto-rename", "", "Write under a new name next to files that exist already."},
    {"help", "", "Show this help."},
}};

constexpr std::string_view kDescription =
    "Extracts ARCHIVE, or only the entries named by ENTRY-ID (an entry's id as\n"
    "'kelvane-cli list' shows it; a folder comes with everything below it), and prints the\n"
    "folder that received them. When the whole archive is extracted and its top level is\n"
    "not one single folder (several items, or a single loose file), the items go into a\n"
    "new folder named after the archive; an archive whose top is one folder is extracted\n"
    "as it is, and so are selected entries. --no-smart-subfolder turns the new folder off.\n"
    "Names are taken literally. Entries are never written outside the destination folder:\n"
    "those whose names lead out are left out, and the run fails naming them. A run fails\n"
    "too when a file the archive lists was not written, or when the archive could only be\n"
    "read in part; whole files written stay. --salvage reads a damaged or truncated archive\n"
    "from its start without listing it first, keeps every file it could write whole (in a\n"
    "folder named after the archive, unless --no-smart-subfolder), and reports how much was\n"
    "saved.\n"
    "While standard error is a terminal, a progress line shows the share done, the\n"
    "current item and the speed.";

// Each given flag is collected, so more than one is a usage error. With none, the mode is
// overwrite.
ExtractOverwriteMode overwriteModeOf(const ParsedCommandLine& arguments) {
    std::vector<ExtractOverwriteMode> chosen;
    if (arguments.flag("overwrite")) chosen.push_back(ExtractOverwriteMode::overwrite);
    if (arguments.flag("skip-existing")) chosen.push_back(ExtractOverwriteMode::skipExisting);
    if (arguments.flag("auto-rename")) chosen.push_back(ExtractOverwriteMode::autoRename);
    if (chosen.size() > 1) {
        throw UsageError("choose one of --overwrite, --skip-existing and --auto-rename");
    }
    return chosen.empty() ? ExtractOverwriteMode(ExtractOverwriteMode::overwrite) : chosen.front();
}

// Reads what it can of a damaged archive without listing it, and tells how much was saved.
ExitCode salvage(const std::filesystem::path& archive, const ExtractArchiveOptions& options) {
    std::error_code error;
    // The missing file is caught before the engine is started, and the message names the path.
    if (!std::filesystem::exists(archive, error)) {
        ArchiveOpening::reportError(S::t("Archive file not found.", "Arşiv dosyası bulunamadı.") +
                                    " (" + archive.string() + ")");
        return ExitCode::failed;
    }
    SalvageReport report;
    const ExitCode status = EngineOperation::run(
        ArchiveEngineService::fileSize(archive),
        [&](const std::shared_ptr<ProcessCancellationToken>& token,
            const ProgressHandler& onProgress) {
            report = ArchiveEngineService().salvage(archive, options, token, onProgress);
        });
    // On failure or cancellation nothing is reported and no path is printed.
    if (status != ExitCode::success) return status;
    std::string saved = S::t("Files saved: ", "Kurtarılan dosya: ") +
                        std::to_string(report.filesSaved) + " (" +
                        ByteSizeFormatter::format(report.bytesSaved) + ")";
    // The count of removed files is added only when some partial files were dropped.
    if (report.filesRemoved > 0) {
        saved += S::t("; files that could not be finished were removed: ",
                      "; tamamlanamayan dosyalar silindi: ") +
                 std::to_string(report.filesRemoved);
    }
    // When the archive was damaged, the damage text comes first and the saved summary on the next
    // line. The summary goes through reportError in both cases.
    ArchiveOpening::reportError(report.archiveWasDamaged ? report.damage + "\n" + saved : saved);
    return EngineOperation::printPath(report.destination);
}

ExitCode run(const ParsedCommandLine& arguments) {
    const auto& operands = arguments.operands();
    if (operands.empty()) throw UsageError("extract needs an ARCHIVE");
    // The mode is parsed first, so conflicting overwrite flags fail before any file is touched.
    const ExtractOverwriteMode mode = overwriteModeOf(arguments);
    const auto password = arguments.value("password");
    const std::filesystem::path archive = CreateOptionsParsing::absolutePath(operands.front());
    // Without --to, files go next to the archive.
    const std::filesystem::path destination =
        arguments.value("to") ? CreateOptionsParsing::absolutePath(*arguments.value("to"))
                              : archive.parent_path();
    if (arguments.flag("salvage")) {
        // Salvage works on the whole archive only, so any ENTRY-ID with it is a usage error.
        if (operands.size() > 1) throw UsageError("--salvage takes the whole archive, no ENTRY-ID");
        return salvage(
            archive, ExtractArchiveOptions(destination, !arguments.flag("no-smart-subfolder"), mode,
                                           password));
    }

    // The hint repeats the archive operand as the user typed it, not its absolute form, so it can
    // be pasted back.
    const std::string hint =
        S::t("To save what can be read of it: kelvane-cli extract --salvage ",
             "Okunabilen kısmını kurtarmak için: kelvane-cli extract --salvage ") +
        operands.front();
    // The hint is given to opening as well, so it can go with a failure to open the archive.
    auto opened = ArchiveOpening::open(archive, password, "--password", hint);
    if (const auto* failure = std::get_if<ExitCode>(&opened)) return *failure;
    const ArchiveListing& listing = std::get<OpenedArchive>(opened).listing;

    std::vector<ArchiveEntry> selection;
    std::int64_t expectedBytes = 0;
    // Each ENTRY-ID must resolve. One unknown ID returns failure before any extraction starts.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        const ArchiveEntry* entry = ArchiveOpening::entryNamed(listing, operands[i]);
        if (entry == nullptr) return ExitCode::failed;
        selection.push_back(*entry);
        // Each selected entry adds the tree's effective size for it to the progress total.
        expectedBytes += listing.tree()->effectiveSize(*entry);
    }
    // With no ENTRY-ID the whole archive is extracted, so the total is the archive's full
    // uncompressed size.
    if (selection.empty()) expectedBytes = listing.info().totalUncompressedSize;

    // The second argument turns the subfolder named after the archive on unless
    // --no-smart-subfolder is given.
    const ExtractArchiveOptions options(destination, !arguments.flag("no-smart-subfolder"), mode,
                                        password);
    std::filesystem::path extractedTo;
    bool foundEarlyEnd = false;
    const ExitCode status = EngineOperation::run(
        expectedBytes, [&](const std::shared_ptr<ProcessCancellationToken>& token,
                           const ProgressHandler& onProgress) {
            try {
                extractedTo =
                    ArchiveEngineService().extract(listing, selection, options, token, onProgress);
            } catch (const ArchiveEngineError& failure) {
                // The failure is recorded only when it is a process failure whose payload says the
                // archive ends early.
                foundEarlyEnd = failure.kind() == ArchiveEngineError::Case::processFailed &&
                                ArchiveFailureDiagnosis::saysEndsEarly(failure.payload());
                // Rethrown so EngineOperation still turns the error into the exit status. The flag
                // only adds the hint afterwards.
                throw;
            }
        });
    // The hint is shown only for a plain failure caused by an early end, not for cancellation or
    // other errors.
    if (status == ExitCode::failed && foundEarlyEnd) ArchiveOpening::reportError(hint);
    if (status != ExitCode::success) return status;
    return EngineOperation::printPath(extractedTo);
}

}  // namespace

const CliCommand& extractCommand() {
    static const CliCommand command{
        "extract",
        "Extract an archive, or some of its entries, into a folder.",
        "[--password P] [--to DIR] [--no-smart-subfolder] "
        "[--overwrite|--skip-existing|--auto-rename] [--salvage] ARCHIVE [ENTRY-ID...]",
        kDescription,
        kOptions,
        run};
    return command;
}

}  // namespace kelvane::cli
