#include "engine/ArchiveExtractor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveLock.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ContainedPath.hpp"
#include "engine/EscapingEntryName.hpp"
#include "engine/ExtractionLinkGuard.hpp"
#include "engine/ExtractionRollback.hpp"
#include "engine/ExtractionTranscript.hpp"
#include "engine/SevenZipListFile.hpp"
#include "engine/TarStreamExtractor.hpp"
#include "engine/UnarchiverLister.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/S.hpp"
#include "model/TarStreamFacts.hpp"
#include "platform/UnicodeText.hpp"
#include "process/LineProgressCounter.hpp"
#include "process/SevenZipToolContract.hpp"
#include "process/UnarchiverToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListFilePrefix = "kelvane-extract-";
constexpr std::string_view kExclusionFilePrefix = "kelvane-exclude-";
// How many names a message lists before it only counts.
constexpr std::size_t kNamesShown = 3;

const ArchiveDirectoryIndex& indexOf(const ArchiveListing& listing) {
    return listing.tree() ? *listing.tree() : ArchiveDirectoryIndex::empty();
}

bool hasPassword(const ExtractArchiveOptions& options) {
    return options.password && !options.password->empty();
}

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerSuffix) {
    if (text.size() < lowerSuffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - lowerSuffix.size());
    return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(), [](char a, char b) {
        const char lower = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
        return lower == b;
    });
}

ArchiverRun::FailureRules unarRules(const fs::path& archive, bool passwordPossible,
                                    bool hadPassword) {
    return {ArchiverRun::Tool::unar, "unar",      {"password", "decryption"},
            passwordPossible,        hadPassword, archive};
}

// A name made from an archive's file name becomes one folder below the destination: it must
// be a single ordinary path component, or the files would land beside or above it.
bool isUsableFolderName(std::string_view name) {
    const std::string_view trimmed = UnicodeText::trimmedWhitespace(name);
    if (trimmed.empty() || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    return trimmed.find_first_not_of(". \t") != std::string_view::npos;
}

std::int64_t fileCountOf(std::span<const ArchiveEntry> entries) {
    return std::count_if(entries.begin(), entries.end(),
                         [](const ArchiveEntry& entry) { return !entry.isDirectory(); });
}

ExtractionTranscript::Tool transcriptToolFor(ArchiveEngineKind engine) {
    if (engine == ArchiveEngineKind::unarchiver) return ExtractionTranscript::Tool::unarchiver;
    if (engine == ArchiveEngineKind::tarStream) return ExtractionTranscript::Tool::bsdtar;
    return ExtractionTranscript::Tool::sevenZip;
}

std::string archiveNameOf(const ArchiveListing& listing) {
    const fs::path name = listing.info().url.filename();
    return name.empty() ? listing.info().url.string() : name.string();
}

// "a, b, c …" of the first few names.
template <class Names>
std::string someNames(const Names& names, std::size_t total) {
    std::string text;
    std::size_t shown = 0;
    for (const auto& name : names) {
        if (shown == kNamesShown) break;
        if (shown++ > 0) text += ", ";
        text += std::string(name);
    }
    if (total > shown) text += ", …";
    return text;
}

std::string verdictText(const ExtractionRollback::Verdict& verdict) {
    std::string text = S::t("Complete files written: ", "Eksiksiz yazılan dosya: ") +
                       std::to_string(verdict.kept);
    if (verdict.removed > 0) {
        text += S::t("; incomplete files were removed.", "; eksik dosyalar silindi.");
        text += " (" +
                someNames(verdict.removedNames, static_cast<std::size_t>(verdict.removed)) + ")";
    }
    return text;
}

// Whether anything is where the tool writes the entry: its path read with "/" alone as the
// separator (7-Zip, bsdtar) or with "\" as well (the unarchiver).
bool somethingWrittenFor(const fs::path& destination, const ArchiveEntry& entry) {
    for (const std::string_view name : {entry.rawPath(), entry.id()}) {
        const auto place = ContainedPath::join(destination, name);
        if (!place) return true;  // a name the tools rewrite; nothing to tell by
        struct stat status {};
        if (::lstat(place->c_str(), &status) == 0) return true;
    }
    return false;
}

// The files the run was asked for that are nowhere afterwards. Entries whose names the
// listing had to repair (not UTF-8) are written under other bytes, and device and pipe
// entries are never written: neither can be looked for.
struct WrittenFiles {
    std::int64_t looked = 0;
    std::int64_t missing = 0;
};

WrittenFiles writtenFiles(const fs::path& destination, std::span<const ArchiveEntry> targets,
                          const ArchiveListing& listing) {
    std::unordered_set<std::string_view> neverWritten;
    if (const auto& facts = listing.info().tarStreamFacts) {
        for (const std::string& path : facts->unrestorableEntryPaths) neverWritten.insert(path);
    }
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    WrittenFiles files;
    for (const ArchiveEntry& target : targets) {
        if (target.isDirectory() || neverWritten.contains(target.rawPath()) ||
            target.rawPath().find(kReplacement) != std::string_view::npos ||
            EscapingEntryName::leavesDestination(target.rawPath())) {
            continue;
        }
        ++files.looked;
        if (!somethingWrittenFor(destination, target)) ++files.missing;
    }
    return files;
}

// Why a run the tool called a success is not one, in one or two lines naming the archive.
std::string incompleteExtractionText(const ArchiveListing& listing, const WrittenFiles& files,
                                     const std::vector<ArchiveEntry>& escaping,
                                     bool damagedWhole) {
    const std::string archive = archiveNameOf(listing);
    std::vector<std::string> lines;
    if (!escaping.empty()) {
        std::vector<std::string_view> names;
        for (const ArchiveEntry& entry : escaping) names.push_back(entry.rawPath());
        lines.push_back(S::t("Entries whose names lead outside the destination folder were not "
                             "extracted: ",
                             "Adları hedef klasörün dışına çıkan öğeler çıkarılmadı: ") +
                        archive + " (" + std::to_string(escaping.size()) + ": " +
                        someNames(names, names.size()) + ")");
    }
    if (files.missing > 0) {
        // Written of listed, as "3/4".
        lines.push_back(S::t("This archive is damaged: fewer files were extracted than it lists: ",
                             "Bu arşiv hasarlı: listelediğinden daha az dosya çıkarıldı: ") +
                        archive + " (" + std::to_string(files.looked - files.missing) + "/" +
                        std::to_string(files.looked) + ")");
    } else if (damagedWhole) {
        lines.push_back(listing.info().damageReport.empty()
                            ? S::t("This archive is damaged; only the part that could be read "
                                   "was extracted: ",
                                   "Bu arşiv hasarlı; yalnızca okunabilen kısmı çıkarıldı: ") +
                                  archive
                            : listing.info().damageReport);
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

ArchiveEngineError selectionNotFound(std::int64_t done, std::int64_t asked) {
    return ArchiveEngineError::processFailed(
        S::t("Only ", "Seçilen ") + std::to_string(done) + S::t(" of ", " / ") +
        std::to_string(asked) +
        S::t(" selected files were found in the archive under their listed names. Names that "
             "are not valid UTF-8 cannot be picked out one by one; extract the whole archive "
             "instead.",
             " dosya listelenen adıyla arşivde bulunabildi. Geçerli UTF-8 olmayan adlar tek tek "
             "seçilemez; bunun yerine arşivin tamamını çıkarın."));
}

}  // namespace

fs::path ArchiveExtractor::extract(const ArchiveListing& listing,
                                   const std::vector<ArchiveEntry>& selectedEntries,
                                   const ExtractArchiveOptions& options,
                                   const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                   const ProgressHandler& onProgress,
                                   const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path destination = resolveDestinationDirectory(listing, selectedEntries, options);
    // The destination, or the nearest of its parents that exists, must be a folder (the
    // smart subfolder lies one below the folder the user named).
    std::error_code statusError;
    for (fs::path probe = destination; !probe.empty(); probe = probe.parent_path()) {
        if (!fs::exists(probe, statusError)) {
            if (probe == probe.parent_path()) break;
            continue;
        }
        if (!fs::is_directory(probe, statusError)) {
            throw ArchiveEngineError::processFailed(
                S::t("Cannot extract into ", "Şuraya çıkarılamıyor: ") + probe.string() +
                S::t(": it is a file, not a folder.", ": bu bir dosya, klasör değil."));
        }
        break;
    }
    // Extractions into one folder take turns: a name one run picks to avoid an existing file
    // is free for another only once the first has written it, and a failed run takes back
    // only what it wrote itself.
    const ArchiveLock folderLock = ArchiveLock::acquire(
        destination, ArchiveLock::Place::extractionFolder, false, cancellation, onProgress);

    // The folders this run makes for its destination (the smart subfolder, a folder typed in
    // the sheet), deepest first: a run that ends without keeping anything takes them back, so
    // a cancelled or refused extraction leaves no empty folder named after the archive.
    std::vector<fs::path> madeFolders;
    for (fs::path probe = destination; !probe.empty() && !fs::exists(probe, statusError);
         probe = probe.parent_path()) {
        madeFolders.push_back(probe);
        if (probe == probe.parent_path()) break;
    }
    const auto removeMadeFoldersIfEmpty = [&madeFolders]() noexcept {
        for (const fs::path& folder : madeFolders) {
            std::error_code ignored;
            // Removes an empty folder only; one the tool wrote into stays with its files.
            fs::remove(folder, ignored);
        }
    };
    fs::create_directories(destination);

    std::vector<ArchiveEntry> selection;
    if (!selectedEntries.empty()) selection = indexOf(listing).descendantEntries(selectedEntries);
    const std::span<const ArchiveEntry> targets =
        selectedEntries.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                : std::span<const ArchiveEntry>(selection);

    // Entries whose names would put them outside the destination are never handed to a tool.
    std::vector<ArchiveEntry> escaping;
    ExtractionRouteRun routeRun;
    for (const ArchiveEntry& target : targets) {
        if (EscapingEntryName::leavesDestination(target.rawPath()) ||
            EscapingEntryName::leavesDestination(target.id())) {
            escaping.push_back(target);
            routeRun.excludedRawPaths.emplace_back(target.rawPath());
        }
    }
    ExtractionTranscript transcript(transcriptToolFor(listing.info().extractEngine), destination);
    routeRun.transcript = &transcript;

    const ExtractionRollback rollback(destination, targets);
    try {
        if (!escaping.empty() && escaping.size() == targets.size()) {
            // Nothing is left to extract; no tool runs.
        } else if (listing.info().extractEngine == ArchiveEngineKind::tarStream) {
            TarStreamExtractor::extract(listing, selectedEntries, destination, options,
                                        cancellation, onProgress, searchFolders, routeRun);
        } else if (listing.info().extractEngine == ArchiveEngineKind::unarchiver) {
            extractWithUnar(listing, selectedEntries, destination, options, cancellation,
                            onProgress, searchFolders, routeRun);
        } else {
            extractWithSevenZip(listing, selectedEntries, destination, options, cancellation,
                                onProgress, searchFolders, routeRun);
        }
    } catch (const ArchiveEngineError& error) {
        switch (error.kind()) {
            case ArchiveEngineError::Case::passwordRequired:
            case ArchiveEngineError::Case::wrongPassword:
            case ArchiveEngineError::Case::cancelled:
                rollback.removeCreated();
                removeMadeFoldersIfEmpty();
                throw;
            case ArchiveEngineError::Case::processFailed: {
                const ExtractionRollback::Verdict verdict = rollback.keepVerified(transcript);
                removeMadeFoldersIfEmpty();
                throw ArchiveEngineError::processFailed(error.payload() + "\n" +
                                                        verdictText(verdict));
            }
            case ArchiveEngineError::Case::binaryNotFound:
            case ArchiveEngineError::Case::unsupportedModification:
                removeMadeFoldersIfEmpty();
                throw;
        }
        throw;
    } catch (...) {
        removeMadeFoldersIfEmpty();
        throw;
    }

    // The tool said it succeeded; what it wrote must bear it out.
    const WrittenFiles files = writtenFiles(destination, targets, listing);
    // Of an archive found damaged as a whole, only what its checksums prove is kept: the
    // tool may have written the rest from the damaged part without a word.
    std::optional<ExtractionRollback::Verdict> proven;
    if (listing.info().isDamaged) proven = rollback.keepProven();
    const bool damagedWhole = listing.info().isDamaged && (selectedEntries.empty() || proven->removed > 0);
    if (files.missing > 0 || !escaping.empty() || damagedWhole) {
        std::string text = incompleteExtractionText(listing, files, escaping, damagedWhole);
        if (proven) {
            text += "\n" + verdictText(*proven);
        } else if (transcript.tooManyFlagged() || !transcript.flagged().empty()) {
            text += "\n" + verdictText(rollback.keepVerified(transcript));
        }
        removeMadeFoldersIfEmpty();
        throw ArchiveEngineError::processFailed(std::move(text));
    }
    return destination;
}

fs::path ArchiveExtractor::resolveDestinationDirectory(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options) {
    if (!options.smartSubfolder || !selectedEntries.empty() ||
        indexOf(listing).hasSingleRootFolder()) {
        return options.destinationFolder;
    }
    // Never "", "." or "..": those would spill the archive's top items beside the
    // destination's own files, or into its parent.
    return options.destinationFolder / cleanArchiveBaseName(listing.info().url);
}

std::string ArchiveExtractor::cleanArchiveBaseName(const fs::path& from) {
    fs::path last = from.filename();
    if (last.empty()) last = from.parent_path().filename();
    std::string name = last.string();
    static constexpr std::string_view kSuffixes[] = {
        ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".part1.rar", ".part01.rar", ".part001.rar"};
    bool matched = false;
    // The suffixes are ASCII, and only ASCII letters lower-case into ASCII letters, so
    // comparing the original name ASCII-insensitively is the same as comparing its
    // lower-cased copy, and the characters to drop are exactly the suffix's bytes.
    for (const std::string_view suffix : kSuffixes) {
        if (endsWithIgnoringAsciiCase(name, suffix)) {
            name.resize(name.size() - suffix.size());
            matched = true;
            break;
        }
    }
    if (!matched) {
        if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    }
    return isUsableFolderName(name) ? name : std::string(kFallbackFolderName);
}

std::string ArchiveExtractor::escapeUnarGlob(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

void ArchiveExtractor::extractWithSevenZip(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const fs::path& destination, const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
    const ExtractionRouteRun& routeRun) {
    const fs::path executable = ArchiverRun::locate(ArchiverRun::Tool::sevenZip, searchFolders);

    std::vector<ArchiveEntry> targets;
    if (!selectedEntries.empty()) targets = indexOf(listing).descendantEntries(selectedEntries);
    ExtractionLinkGuard::secure(destination,
                                targets.empty() ? std::span<const ArchiveEntry>(listing.entries())
                                                : std::span<const ArchiveEntry>(targets),
                                options.overwriteMode);

    // Removed by its destructor on every way out, a failed or cancelled run included.
    std::optional<SevenZipListFile> listFile;
    if (!targets.empty()) {
        std::vector<std::string> names;
        names.reserve(targets.size());
        for (const ArchiveEntry& target : targets) names.emplace_back(target.rawPath());
        listFile.emplace(kListFilePrefix, names);
    }
    std::optional<SevenZipListFile> exclusionFile;
    if (!routeRun.excludedRawPaths.empty()) {
        exclusionFile.emplace(kExclusionFilePrefix, routeRun.excludedRawPaths);
    }
    // 7-Zip replaces a "*" in its output folder with the archive's name, whatever "-spd"
    // says, so such a folder is reached as the working directory instead; the other paths
    // are made absolute for that run.
    const bool starInDestination = destination.native().find('*') != std::string::npos;
    const auto runPath = [starInDestination](const fs::path& path) {
        return starInDestination ? fs::absolute(path) : path;
    };
    const auto listedPath = [&runPath](const std::optional<SevenZipListFile>& file) {
        return file ? std::optional<fs::path>(runPath(file->path())) : std::nullopt;
    };
    const std::vector<std::string> arguments = SevenZipToolContract::extractArguments(
        runPath(listing.info().url), starInDestination ? fs::path(".") : destination,
        options.overwriteMode, options.password, listedPath(listFile), listedPath(exclusionFile));

    ArchiverRun::Invocation invocation{
        executable, arguments,
        starInDestination ? std::optional<fs::path>(destination) : std::nullopt};
    if (routeRun.transcript != nullptr) invocation.observers = routeRun.transcript->observers();
    const ProcessResult result = ArchiverRun::run(invocation, cancellation,
                                                  ArchiverRun::sevenZipPercentages(), onProgress);
    if (routeRun.transcript != nullptr) routeRun.transcript->finishRun();
    listFile.reset();
    exclusionFile.reset();

    ArchiverRun::expectSuccess(result, {ArchiverRun::Tool::sevenZip,
                                        "7zz extract",
                                        {"wrong password", "encrypted"},
                                        listing.info().hasEncryptedEntries,
                                        hasPassword(options),
                                        listing.info().url});
    // 7-Zip succeeds with "No files to process" when no listed name matches (a name that
    // was not valid UTF-8 and was repaired for display, for one). Its file count is no
    // measure of a partial match: links it writes are not counted as files.
    if (!targets.empty() &&
        result.stdoutString().find("No files to process") != std::string::npos) {
        throw selectionNotFound(0, std::max<std::int64_t>(fileCountOf(targets), 1));
    }
    notifyProgress(onProgress, 1.0);
}

void ArchiveExtractor::extractWithUnar(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const fs::path& destination, const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
    const ExtractionRouteRun& routeRun) {
    const fs::path executable = ArchiverRun::locate(ArchiverRun::Tool::unar, searchFolders);
    const fs::path& archive = listing.info().url;
    const bool hadPassword = hasPassword(options);

    const auto runOnce = [&](LineProgressCounter& counter, bool indexMode,
                             const std::vector<std::string>& selectors) {
        ArchiverRun::Invocation invocation{
            executable,
            UnarchiverToolContract::extractArguments(archive, destination, options.overwriteMode,
                                                     options.password, indexMode, selectors)};
        if (routeRun.transcript != nullptr) {
            invocation.observers = routeRun.transcript->observers();
        }
        const ProcessResult result = ArchiverRun::run(invocation, cancellation,
                                                      ArchiverRun::countedLines(counter), onProgress);
        if (routeRun.transcript != nullptr) routeRun.transcript->finishRun();
        ArchiverRun::expectSuccess(
            result, unarRules(archive, listing.info().hasEncryptedEntries, hadPassword));
        // The unarchiver succeeds without writing anything when no selector matches. It says
        // the same when every match was skipped as existing, so that mode cannot tell.
        if (!selectors.empty() && options.overwriteMode != ExtractOverwriteMode::skipExisting &&
            result.stdoutString().find("No files extracted.") != std::string::npos) {
            throw selectionNotFound(0, static_cast<std::int64_t>(selectors.size()));
        }
    };

    // The unarchiver cannot be told to leave entries out, only which ones to take: with
    // entries to leave out, the whole archive is taken as a selection of all the others.
    const std::unordered_set<std::string_view> excluded(routeRun.excludedRawPaths.begin(),
                                                        routeRun.excludedRawPaths.end());
    if (selectedEntries.empty() && excluded.empty()) {
        ExtractionLinkGuard::secure(destination, listing.entries(), options.overwriteMode);
        LineProgressCounter counter(listing.info().fileCount < 2 ? 1 : listing.info().fileCount);
        runOnce(counter, false, {});
        notifyProgress(onProgress, 1.0);
        return;
    }

    std::vector<ArchiveEntry> all = selectedEntries.empty()
                                        ? listing.entries()
                                        : indexOf(listing).descendantEntries(selectedEntries);
    std::erase_if(all, [&excluded](const ArchiveEntry& entry) {
        return excluded.contains(entry.rawPath());
    });
    // Left-out entries turn the run into a selection of the others, which the unarchiver
    // must find by its own names: by the indexes of its own listing, when the archive was
    // listed by 7-Zip (whose names differ from the unarchiver's for some entries, such as
    // absolute ones).
    if (!excluded.empty() && !all.empty() && !all.front().xadIndex()) {
        ListingOptions lsarOptions;
        lsarOptions.searchFolders = searchFolders;
        const ArchiveListing own = UnarchiverLister::listWithLsar(
            archive, options.password, std::chrono::steady_clock::now(), cancellation, lsarOptions);
        std::unordered_map<std::string_view, const ArchiveEntry*> byID;
        for (const ArchiveEntry& entry : own.entries()) byID.emplace(entry.id(), &entry);
        for (ArchiveEntry& entry : all) {
            if (const auto found = byID.find(entry.id()); found != byID.end()) {
                entry = *found->second;
            }
        }
    }
    const bool everyIndexKnown =
        !all.empty() && std::all_of(all.begin(), all.end(), [](const ArchiveEntry& e) {
            return e.xadIndex().has_value();
        });
    std::vector<ArchiveEntry> targets;
    // Folders are taken only by index: a folder's name would also match what lies below it,
    // the entries left out among them.
    std::copy_if(all.begin(), all.end(), std::back_inserter(targets),
                 [&](const ArchiveEntry& entry) {
                     return !entry.isDirectory() || (everyIndexKnown && selectedEntries.empty());
                 });
    if (targets.empty() && excluded.empty()) targets = all;
    if (targets.empty()) return;

    const bool indexMode =
        std::all_of(targets.begin(), targets.end(),
                    [](const ArchiveEntry& e) { return e.xadIndex().has_value(); });
    std::vector<std::string> selectors;
    selectors.reserve(targets.size());
    for (const ArchiveEntry& target : targets) {
        if (indexMode) {
            selectors.push_back(std::to_string(*target.xadIndex()));
            continue;
        }
        std::string selector = escapeUnarGlob(target.rawPath());
        // A selector such as "-r" would be read as an option; an escaped "-" still matches
        // itself.
        if (selector.starts_with('-')) selector.insert(0, 1, '\\');
        selectors.push_back(std::move(selector));
    }

    const auto total = static_cast<std::int64_t>(selectors.size());
    LineProgressCounter counter(total < 2 ? 1 : total);
    constexpr std::size_t kBatch = UnarchiverToolContract::kMaxSelectorsPerRun;
    for (std::size_t begin = 0; begin < selectors.size(); begin += kBatch) {
        const std::size_t end = std::min(begin + kBatch, selectors.size());
        // Checked before every batch: an earlier batch may have planted a link a later
        // one would write through.
        ExtractionLinkGuard::secure(
            destination, std::span<const ArchiveEntry>(targets).subspan(begin, end - begin),
            options.overwriteMode);
        const std::vector<std::string> batch(selectors.begin() + static_cast<std::ptrdiff_t>(begin),
                                             selectors.begin() + static_cast<std::ptrdiff_t>(end));
        runOnce(counter, indexMode, batch);
    }
    notifyProgress(onProgress, 1.0);
}

void ArchiveExtractor::validateUnarResult(const ProcessResult& result, bool hadPassword) {
    ArchiverRun::expectSuccess(result, unarRules({}, true, hadPassword));
}

}  // namespace kelvane
