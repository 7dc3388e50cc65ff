/*
 * Runs lsar to list an archive, decodes its single JSON document and builds an ArchiveListing with
 * its ArchiveInfo summary. listWithLsar follows a fixed path: locate the tool, run it, reject a
 * non-zero exit, read the JSON, build the index, then fill the summary. failureFor and
 * undecodableFailure both rebuild a ProcessResult from the raw output text. They then apply the
 * rules made by lsarRules, each with its own list of password phrases.
 */
#include "engine/UnarchiverLister.hpp"

#include <string>
#include <utility>

#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/LsarJsonListingReader.hpp"
#include "process/UnarchiverToolContract.hpp"

namespace kelvane {
namespace {

// hadPassword is true only for a non-empty password, so an empty string counts as no password.
ArchiverRun::FailureRules lsarRules(std::vector<std::string_view> passwordPhrases,
                                    const std::optional<std::string>& password,
                                    const std::filesystem::path& at = {}) {
    return {ArchiverRun::Tool::lsar, "lsar", std::move(passwordPhrases), true,
            password && !password->empty(), at};
}

// With no encoding chosen, no IANA name is passed on to the listing arguments.
std::optional<std::string> ianaNameOf(std::optional<NameEncoding> encoding) {
    if (!encoding) return std::nullopt;
    return std::string(encoding->ianaName());
}

// Copies the views into an owned result; terminatingSignal keeps its default unless the caller
// sets it.
ProcessResult resultOf(std::int32_t exitCode, std::string_view standardOutput,
                       std::string_view standardError) {
    return {exitCode, std::string(standardOutput), std::string(standardError)};
}

}  // namespace

ArchiveListing UnarchiverLister::listWithLsar(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation, const ListingOptions& options) {
    const std::filesystem::path executable =
        ArchiverRun::locate(ArchiverRun::Tool::lsar, options.searchFolders);

    const ProcessResult result =
        ArchiverRun::run({executable,
                          UnarchiverToolContract::listArguments(at, password, ianaNameOf(options.nameEncoding)),
                          {},
                          {},
                          /*captureFullStdout=*/true},
                         cancellation);
    // The exit code is checked before any parsing, so output from a failed run is never read as a
    // listing.
    if (result.exitCode != 0) {
        throw failureFor(result.exitCode, result.stdoutString(), result.stderrString(), password,
                         at, result.terminatingSignal);
    }

    auto contents =
        LsarJsonListingReader::read(result.stdoutBytes, ListingSteps::upperCasedExtension(at));
    // A run can exit with 0 and still print no readable document. Its output is then checked for a
    // password cause.
    if (!contents) {
        throw undecodableFailure(result.stdoutString(), result.stderrString(), password);
    }

    // The index is built from contents->entries before those entries are moved into the listing.
    auto index = ListingSteps::buildIndex(contents->entries, options);
    const ArchiveEngineService service;

    ArchiveInfo info;
    info.url = at;
    info.formatName = std::move(contents->formatName);
    info.listEngine = ArchiveEngineKind::unarchiver;
    info.extractEngine = ArchiveEngineKind::unarchiver;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = contents->totalUncompressedSize;
    // A reported compressed size below 1 falls back to the file's size on disk.
    info.totalCompressedSize =
        contents->totalCompressedSize >= 1 ? contents->totalCompressedSize : info.physicalSize;
    info.fileCount = contents->fileCount;
    info.folderCount = ListingSteps::folderCount(*index);
    info.isSolid = contents->isSolid;
    info.hasEncryptedEntries = contents->hasEncryptedEntries;
    info.isMultiVolume = contents->volumes.size() > 1;
    // No reported volumes still counts as one volume. Three volumes give a count of 3 and set
    // isMultiVolume.
    info.volumeCount =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(contents->volumes.size()));
    info.isModifiable = service.isWritableArchive(at);
    // Told to the unarchiver's later runs on this archive, so they name entries alike.
    info.nameEncoding = options.nameEncoding;
    // A read error marks the archive damaged but still returns the entries that were decoded. The
    // report comes from the tool's messages, or the generic damaged text when no diagnosis
    // applies.
    if (contents->readError != 0) {
        info.isDamaged = true;
        info.damageReport = ArchiveFailureDiagnosis::describe(
                                at, ArchiverRun::toolMessages(result, lsarRules({}, password, at)))
                                .value_or(ArchiveFailureDiagnosis::damagedText(at, {}));
    }
    // Measured after all the work, so the duration covers the run, the decoding and the indexing.
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    info.comment = std::move(contents->comment);
    return ArchiveListing(std::move(info), std::move(contents->entries), std::move(index));
}

ArchiveEngineError UnarchiverLister::failureFor(std::int32_t exitCode,
                                                std::string_view standardOutput,
                                                std::string_view standardError,
                                                const std::optional<std::string>& password,
                                                const std::filesystem::path& at,
                                                int terminatingSignal) {
    // A JSON document on standard output (whole or cut short) is data, not a message: its
    // entry names must not pass for one.
    ProcessResult result = resultOf(exitCode, standardOutput, standardError);
    // Carried over so failureOf can tell that a signal ended the run.
    result.terminatingSignal = terminatingSignal;
    return ArchiverRun::failureOf(result,
                                  lsarRules({"password", "encrypted", "decryption"}, password, at));
}

ArchiveEngineError UnarchiverLister::undecodableFailure(
    std::string_view standardOutput, std::string_view standardError,
    const std::optional<std::string>& password) {
    const auto rules = lsarRules({"password"}, password);
    // Exit code 1 is supplied so the rules judge this output as the output of a failed run,
    // although lsar exited with 0.
    if (ArchiverRun::isPasswordProblem(resultOf(1, standardOutput, standardError), rules)) {
        return ArchiverRun::passwordError(rules.hadPassword);
    }
    return ArchiveEngineError::processFailed("Could not decode lsar archive listing.");
}

}  // namespace kelvane
