/*
 * Rescues what can be read from a damaged archive. salvage picks bsdtar for tar streams and 7-Zip
 * otherwise, locks the destination folder, creates any missing folders and runs one extraction
 * while a transcript records the tool's output. On success it tallies what was written. On a
 * password problem it removes everything. On damage, the rollback keeps the files the transcript
 * confirms and removes the rest.
 */
#include "engine/ArchiveSalvager.hpp"

#include <string>
#include <system_error>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiveLock.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ExtractionRollback.hpp"
#include "engine/ExtractionTranscript.hpp"
#include "engine/TarStreamRoute.hpp"
#include "localization/S.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// bsdtar names each entry as it starts on it ("x name"); the share read is unknown, so the
// name alone is shown.
ArchiverRun::ProgressReader entryNames() {
    return [](std::string_view chunk) -> std::optional<ProgressReport> {
        // rfind takes the last "x " in the chunk, so a chunk holding several lines reports the
        // newest entry. A chunk ending right after "x " yields an empty name and no report.
        const std::size_t start = chunk.rfind("x ");
        if (start == std::string_view::npos) return std::nullopt;
        std::string_view name = chunk.substr(start + 2);
        name = name.substr(0, name.find_first_of("\r\n"));
        if (name.empty()) return std::nullopt;
        return ProgressReport{0.0, std::string(name)};
    };
}

}  // namespace

SalvageReport ArchiveSalvager::salvage(const fs::path& archive,
                                       const ExtractArchiveOptions& options,
                                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                       const ProgressHandler& onProgress,
                                       const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path destination =
        options.smartSubfolder
            ? options.destinationFolder / ArchiveExtractor::cleanArchiveBaseName(archive)
            : options.destinationFolder;
    std::error_code error;
    if (fs::exists(destination, error) && !fs::is_directory(destination, error)) {
        throw ArchiveEngineError::processFailed(
            S::t("Cannot extract into ", "Şuraya çıkarılamıyor: ") + destination.string() +
            S::t(": it is a file, not a folder.", ": bu bir dosya, klasör değil."));
    }
    const bool tarStream = TarStreamRoute::kindOf(archive) != TarStreamRoute::Kind::none;
    const fs::path tool = ArchiverRun::locate(
        tarStream ? ArchiverRun::Tool::bsdtar : ArchiverRun::Tool::sevenZip, searchFolders);
    const ArchiveLock folderLock = ArchiveLock::acquire(
        destination, ArchiveLock::Place::extractionFolder, false, cancellation, onProgress);

    // Records, deepest first, each folder on the way to the destination that does not exist yet,
    // stopping at the root, whose parent is itself. For /a/b/c with only /a existing, that is c
    // then b. fs::remove deletes only empty folders, so any of these that received files stay.
    std::vector<fs::path> madeFolders;
    for (fs::path probe = destination; !probe.empty() && !fs::exists(probe, error);
         probe = probe.parent_path()) {
        madeFolders.push_back(probe);
        if (probe == probe.parent_path()) break;
    }
    const auto removeMadeFoldersIfEmpty = [&madeFolders]() noexcept {
        for (const fs::path& folder : madeFolders) {
            std::error_code ignored;
            fs::remove(folder, ignored);
        }
    };
    fs::create_directories(destination);

    const ExtractionRollback rollback(destination, {});
    ExtractionTranscript transcript(
        tarStream ? ExtractionTranscript::Tool::bsdtar : ExtractionTranscript::Tool::sevenZip,
        destination);
    ArchiverRun::Invocation invocation{
        tool, tarStream ? TarStreamRoute::bsdtarExtractArguments(archive, destination,
                                                                 options.overwriteMode,
                                                                 std::nullopt, std::nullopt)
                        : SevenZipToolContract::extractArguments(archive, destination,
                                                                 options.overwriteMode,
                                                                 options.password, std::nullopt)};
    invocation.observers = transcript.observers();
    ProcessResult result;
    // A throw from the run, cancellation among them, first removes what the run wrote and the
    // folders made for it, then passes the error on.
    try {
        result = ArchiverRun::run(
            invocation, cancellation,
            tarStream ? entryNames() : ArchiverRun::sevenZipPercentages(), onProgress);
    } catch (...) {
        rollback.removeCreated();
        removeMadeFoldersIfEmpty();
        throw;
    }
    transcript.finishRun();

    SalvageReport report;
    report.destination = destination;
    // Exit code 0 means the archive read whole, so every file written is counted and none is
    // removed.
    if (result.exitCode == 0) {
        const ExtractionRollback::Verdict verdict = rollback.tally();
        report.filesSaved = verdict.kept;
        report.bytesSaved = verdict.keptBytes;
        notifyProgress(onProgress, 1.0);
        return report;
    }

    const ArchiverRun::FailureRules rules{
        tarStream ? ArchiverRun::Tool::bsdtar : ArchiverRun::Tool::sevenZip,
        tarStream ? "bsdtar extract" : "7zz extract",
        {"wrong password"},
        !tarStream,
        options.password && !options.password->empty(),
        archive};
    // A password problem is thrown as such rather than reported as damage, after the run's files
    // and made folders are removed.
    if (ArchiverRun::isPasswordProblem(result, rules)) {
        rollback.removeCreated();
        removeMadeFoldersIfEmpty();
        throw ArchiverRun::passwordError(rules.hadPassword);
    }
    // Otherwise the archive counts as damaged: keepVerified decides from the transcript which
    // written files to keep and which to remove, and the report carries both counts and the tool's
    // failure text.
    const ExtractionRollback::Verdict verdict = rollback.keepVerified(transcript);
    const ArchiveEngineError failure = ArchiverRun::failureOf(result, rules);
    report.filesSaved = verdict.kept;
    report.bytesSaved = verdict.keptBytes;
    report.filesRemoved = verdict.removed;
    report.archiveWasDamaged = true;
    report.damage = failure.payload();
    // With nothing kept, the call throws instead of returning an empty report; the made folders
    // are removed only if they are empty.
    if (verdict.kept == 0) {
        removeMadeFoldersIfEmpty();
        throw ArchiveEngineError::processFailed(
            failure.payload() + "\n" +
            S::t("Nothing in it could be saved.", "İçinden hiçbir şey kurtarılamadı."));
    }
    notifyProgress(onProgress, 1.0);
    return report;
}

}  // namespace kelvane
