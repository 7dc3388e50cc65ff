#include "engine/SevenZipLister.hpp"

#include <memory>
#include <string>
#include <utility>

#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveSignature.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/StreamingSevenZipSLTParser.hpp"
#include "engine/SymbolicLinkPlacement.hpp"
#include "engine/ToolCancellation.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProcessRunner.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

// The lines of a listing's header that say what was wrong: those of its "ERRORS:" and
// "WARNINGS:" blocks and its "Open ERROR:" lines.
std::vector<std::string> headerProblems(std::string_view header) {
    StreamingSevenZipSLTParser parser({}, {});
    std::size_t start = 0;
    while (start < header.size()) {
        const std::size_t end = std::min(header.find('\n', start), header.size());
        parser.consumeLine(header.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> problems = parser.openErrors();
    problems.insert(problems.end(), parser.openWarnings().begin(), parser.openWarnings().end());
    return problems;
}

}  // namespace

namespace {

// 7-Zip finds a ZIP or 7z after other bytes (a self-extracting program, a prefix) only in
// files whose name does not already promise the format at their start; told the type, it
// looks for it.
std::optional<std::string> typeFoundInside(const std::filesystem::path& at) {
    const auto signature = ArchiveSignature::find(at);
    if (!signature || signature->offset == 0) return std::nullopt;
    if (signature->format == ArchiveSignature::Format::zip) return "zip";
    if (signature->format == ArchiveSignature::Format::sevenZip) return "7z";
    return std::nullopt;
}

// Replaces the symbolic links whose target the listing did not print (ZIP and 7z keep it as
// the link's data) by the same entries with their targets.
void addLinkTargets(std::vector<ArchiveEntry>& entries, const ArchiveListing& listing,
                    const std::optional<std::string>& password,
                    const std::shared_ptr<ProcessCancellationToken>& cancellation,
                    const ListingOptions& options) {
    std::vector<ArchiveEntry> links;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isSymbolicLink() && entries[i].linkTarget().value_or("").empty()) {
            links.push_back(entries[i]);
            positions.push_back(i);
        }
    }
    const auto targets = SymbolicLinkPlacement::readTargets(listing, links, password,
                                                            cancellation, options.searchFolders);
    for (std::size_t k = 0; k < links.size(); ++k) {
        if (!targets[k]) continue;
        const ArchiveEntry& link = links[k];
        entries[positions[k]] = ArchiveEntry(
            link.rawPath(), false, link.uncompressedSize(), link.compressedSize(),
            link.modifiedDate(), link.isEncrypted(), link.crc32(), link.method(), link.xadIndex(),
            {ArchiveEntryKind::symbolicLink, *targets[k]});
    }
}

}  // namespace

ArchiveListing SevenZipLister::listWithSevenZipStreaming(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const std::filesystem::path executable =
        ArchiverRun::locate(ArchiverRun::Tool::sevenZip, options.searchFolders);

    std::string type;
    const auto listOnce = [&](StreamingSevenZipSLTParser& parser) {
        std::vector<std::string> switches;
        if (!type.empty()) switches.push_back("-t" + type);
        return ToolCancellation::reported([&] {
            return ProcessRunner::streamStdoutLines(
                executable, SevenZipToolContract::listArguments(at, password, switches),
                cancellation, [&parser](std::string_view line) { parser.consumeLine(line); },
                // Names that are not UTF-8 are decoded later, from their own bytes.
                LineStreamOptions{std::nullopt, true});
        });
    };
    auto parser = std::make_unique<StreamingSevenZipSLTParser>(
        ListingSteps::upperCasedExtension(at), onCountUpdate,
        StreamingSevenZipSLTParser::unnamedStreamPath(at));
    StreamResult result = listOnce(*parser);
    parser->flushCurrent();
    if (result.exitCode != 0) {
        if (const auto inside = typeFoundInside(at)) {
            type = *inside;
            parser = std::make_unique<StreamingSevenZipSLTParser>(
                ListingSteps::upperCasedExtension(at), onCountUpdate,
                StreamingSevenZipSLTParser::unnamedStreamPath(at));
            result = listOnce(*parser);
            parser->flushCurrent();
            if (result.exitCode != 0) type.clear();
        }
    }

    if (result.exitCode != 0) {
        throw failureFor(result.exitCode, result.stderrTail, parser->diagnosticSnippet(), password,
                         at, result.terminatingSignal);
    }

    std::vector<ArchiveEntry> entries = parser->takeEntries();
    // 7-Zip writes a self-extracting archive's data after the program again when it changes
    // it; an archive after other bytes is not changed in place.
    const bool prefixed = parser->archiveOffset() > 0 || !type.empty();
    // A solid archive hands out a link's data only after everything before it in its
    // block; that is paid for small archives only, large ones get the targets when a
    // link is extracted.
    constexpr std::int64_t kSolidArchiveReadForTargets = 256LL << 20;
    if (parser->linksWithoutTarget() > 0 &&
        (!parser->isSolid() || ArchiveEngineService::fileSize(at) <= kSolidArchiveReadForTargets)) {
        ArchiveInfo probe;
        probe.url = at;
        probe.sevenZipType = type;
        addLinkTargets(entries, ArchiveListing(probe, {}, nullptr), password, cancellation,
                       options);
    }
    auto index = ListingSteps::buildIndex(entries, options);
    const ArchiveEngineService service;
    const bool needsUnarchiver = service.requiresUnarchiverExtraction(at, parser->formatType());

    ArchiveInfo info;
    info.url = at;
    info.formatName = parser->formatType();
    info.listEngine = ArchiveEngineKind::sevenZip;
    info.extractEngine =
        needsUnarchiver ? ArchiveEngineKind::unarchiver : ArchiveEngineKind::sevenZip;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = parser->totalRaw();
    info.totalCompressedSize = parser->totalPacked() >= 1 ? parser->totalPacked() : info.physicalSize;
    info.fileCount = parser->fileCount();
    info.folderCount = ListingSteps::folderCount(*index);
    info.isSolid = parser->isSolid();
    info.hasEncryptedEntries = parser->anyEncrypted();
    info.isMultiVolume = parser->isMultiVolume();
    info.volumeCount = parser->volumeCount();
    info.isModifiable = service.isWritableArchive(at) && !parser->isMultiVolume() &&
                        !needsUnarchiver && !prefixed;
    info.sevenZipType = type;
    // 7-Zip lists what it could read of an archive it found errors in, and says so above
    // the entries; a warning of damage counts the same (data after the end does not).
    if (!parser->openErrors().empty()) {
        info.isDamaged = true;
        info.damageReport = ArchiveFailureDiagnosis::damageVerdict(at, parser->openErrors())
                                .value_or(ArchiveFailureDiagnosis::damagedText(
                                    at, parser->openErrors().front()));
    } else if (auto damage = ArchiveFailureDiagnosis::damageVerdict(at, parser->openWarnings())) {
        info.isDamaged = true;
        info.damageReport = std::move(*damage);
    } else if (parser->fileCount() == 0 && !parser->openWarnings().empty()) {
        // Nothing read and a warning: 7-Zip took a stray record for the archive (the end
        // record of a cpio, with "data after the end") rather than reading what is there.
        // Calling that an empty archive would be success with every file missing.
        info.isDamaged = true;
        info.damageReport =
            ArchiveFailureDiagnosis::damagedText(at, parser->openWarnings().front());
    }
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    info.comment = parser->comment();
    return ArchiveListing(std::move(info), std::move(entries), std::move(index));
}

ArchiveEngineError SevenZipLister::failureFor(std::int32_t exitCode, std::string_view stderrTail,
                                              std::string_view diagnosticSnippet,
                                              const std::optional<std::string>& password,
                                              const std::filesystem::path& at,
                                              int terminatingSignal) {
    std::string evidence(stderrTail);
    evidence.push_back('\n');
    evidence.append(diagnosticSnippet);
    evidence = UnicodeText::lowercased(evidence);
    if (evidence.find("wrong password") != std::string::npos ||
        evidence.find("can not open encrypted archive") != std::string::npos) {
        return ArchiverRun::passwordError(password && !password->empty());
    }
    // The password phrases are settled above, where the listing's header counts too. What
    // the header says went wrong opening the archive ("ERRORS:", "Open ERROR: …") is among
    // the tool's words, as its messages on standard error are.
    std::string messages(stderrTail);
    for (const std::string& line : headerProblems(diagnosticSnippet)) {
        messages += "\n" + line;
    }
    return ArchiverRun::failureOf({exitCode, {}, messages, terminatingSignal},
                                  {ArchiverRun::Tool::sevenZip, "7zz list", {}, false, false, at});
}

}  // namespace kelvane
