/*
 * Implements the engine service's methods: it sorts archive paths into supported, writable and
 * unarchiver-handled kinds by the lower-cased last path component, turns simdjson values into
 * 64-bit integers, reads percentages out of 7-Zip's progress output, and hands every archive
 * operation to the engine class that does it. The name checks all go through nameFacts and compare
 * the name against suffix and extension tables with endsWithAny and isAmong. The operation methods
 * pass their arguments on, only reordering them for the editor calls. The exceptions are
 * createArchive, which adds standard search folders and link handling, and the second listArchive,
 * which builds ListingOptions.
 */
#include "engine/ArchiveEngineService.hpp"

#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/ArchiveConverter.hpp"
#include "engine/ArchiveEditor.hpp"
#include "engine/ArchiveCreator.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveModifier.hpp"
#include "engine/ArchiveSalvager.hpp"
#include "engine/ArchiveTester.hpp"
#include "engine/CacheExtractor.hpp"
#include "engine/DirectExtraction.hpp"
#include "engine/DecidedExtraction.hpp"
#include "engine/ExtractionConflictFinder.hpp"
#include "engine/ListingDispatch.hpp"
#include "engine/StrictDecimal.hpp"
#include "platform/UnicodeText.hpp"
#include "process/ProgressText.hpp"

namespace kelvane {
namespace {

// The lower-cased last path component and its extension.
struct NameFacts {
    std::string name;
    // Views the characters of `name` after its last dot rather than owning them; empty when the
    // name has no dot.
    std::string_view extension;
};

// Works on the native path text, so only '/' counts as a separator. Example: "/tmp/Foo.TAR.GZ/"
// loses its trailing slash, keeps "Foo.TAR.GZ" and becomes name "foo.tar.gz" with extension "gz".
// Because the extension is only what follows the last dot, multi-part suffixes must be matched
// against the whole name.
NameFacts nameFacts(const std::filesystem::path& url) {
    std::string_view text = url.native();
    while (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
    // The size check keeps a lone "/" as it is instead of cutting it down to an empty name.
    if (const auto slash = text.rfind('/'); slash != std::string_view::npos && text.size() > 1) {
        text.remove_prefix(slash + 1);
    }
    NameFacts facts{UnicodeText::lowercased(text), {}};
    const std::string_view name = facts.name;
    // A name ending in a dot, such as "archive.", yields an empty extension, and ".zip" yields
    // "zip".
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
        facts.extension = name.substr(dot + 1);
    }
    return facts;
}

// Exact, case-sensitive match, so callers must pass already lower-cased text.
template <std::size_t N>
bool isAmong(std::string_view text, const std::array<std::string_view, N>& candidates) {
    return std::find(candidates.begin(), candidates.end(), text) != candidates.end();
}

// Plain suffix test on the whole name; "foo.tar.gz" matches a suffix ".tar.gz" that an extension
// test on "gz" could not tell from a lone gzip.
template <std::size_t N>
bool endsWithAny(std::string_view text, const std::array<std::string_view, N>& suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [text](std::string_view suffix) { return text.ends_with(suffix); });
}

// Takes the last run of characters between spaces or tabs and accepts it only if
// StrictDecimal::parseInt64 gives a value from 0 to 100. Example: "12 3" gives 3, and "250" gives
// nullopt.
std::optional<int> percentageOf(std::string_view text) {
    std::string_view lastWord;
    std::size_t start = 0;
    while (start < text.size()) {
        // A missing separator clamps to the end, so start passes the size and the loop stops; runs
        // of separators give end == start and are skipped.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        if (end > start) lastWord = text.substr(start, end - start);
        start = end + 1;
    }
    const auto value = StrictDecimal::parseInt64(lastWord);
    if (!value || *value < 0 || *value > 100) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

// Either test suffices: the suffix test covers multi-dot tar names, the extension test single
// extensions.
bool ArchiveEngineService::isSupportedArchive(const std::filesystem::path& url) const {
    const NameFacts facts = nameFacts(url);
    return endsWithAny(facts.name, supportedTarSuffixes) ||
           isAmong(facts.extension, supportedExtensions);
}

bool ArchiveEngineService::isWritableArchive(const std::filesystem::path& url) const {
    const NameFacts facts = nameFacts(url);
    // Read-only tar suffixes are checked first, so they win even when the final extension is
    // listed as writable.
    if (endsWithAny(facts.name, readOnlyTarSuffixes)) return false;
    return isAmong(facts.extension, writableExtensions) || ArchiveEditor::isZipDocumentName(url);
}

// Same suffix-or-extension rule as isSupportedArchive, against the unarchiver listing tables.
bool ArchiveEngineService::prefersLsarForListing(const std::filesystem::path& url) const {
    const NameFacts facts = nameFacts(url);
    return endsWithAny(facts.name, unarchiverListingSuffixes) ||
           isAmong(facts.extension, unarchiverListingExtensions);
}

bool ArchiveEngineService::requiresUnarchiverExtraction(const std::filesystem::path& url,
                                                        std::string_view formatName) const {
    // Substring match on the upper-cased format, so a format named "RAR5" or "StuffIt X" still
    // counts.
    const std::string format = UnicodeText::uppercased(formatName);
    for (const std::string_view family : {"RAR", "STUFFIT", "LZH", "ACE"}) {
        if (format.find(family) != std::string::npos) return true;
    }
    if (isAmong(nameFacts(url).extension, unarchiverExtractionExtensions)) return true;
    // Anything the unarchiver should list is also extracted by it, keeping listing and extraction
    // on the same tool.
    return prefersLsarForListing(url);
}

// Every value that is absent, of another JSON type, out of int64 range or not a strict decimal
// string becomes 0 rather than an error, so 0 cannot be told apart from a real zero.
std::int64_t ArchiveEngineService::int64Value(const simdjson::dom::element* value) {
    if (value == nullptr) return 0;
    using simdjson::dom::element_type;
    switch (value->type()) {
        case element_type::INT64:
            // value_unsafe is used only after the switch has matched the element type.
            return value->get_int64().value_unsafe();
        case element_type::UINT64: {
            const std::uint64_t number = value->get_uint64().value_unsafe();
            constexpr auto kMax =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // Values above INT64_MAX, e.g. 2^64-1, map to 0 instead of wrapping negative.
            return number <= kMax ? static_cast<std::int64_t>(number) : 0;
        }
        case element_type::DOUBLE: {
            // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
            const double number = std::trunc(value->get_double().value_unsafe());
            // 2^63 is exactly representable; every double below it and at least -2^63 fits.
            constexpr double kLimit = 9223372036854775808.0;
            // Written as a negated range test so NaN, which fails every comparison, also returns
            // 0; infinities fail it too.
            if (!(number >= -kLimit && number < kLimit)) return 0;
            return static_cast<std::int64_t>(number);
        }
        case element_type::STRING:
            // A string such as "12" gives 12; any text StrictDecimal rejects gives 0.
            return StrictDecimal::parseInt64(value->get_string().value_unsafe()).value_or(0);
        default:
            return 0;
    }
}

std::int64_t ArchiveEngineService::fileSize(const std::filesystem::path& url) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file reports the target's size. Missing
    // paths, directories and other non-regular files give 0, the same as an empty file.
    if (::stat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::int64_t>(status.st_size);
}

std::filesystem::path ArchiveEngineService::extract(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return ArchiveExtractor::extract(listing, selectedEntries, options, cancellation, onProgress);
}

std::optional<std::filesystem::path> ArchiveEngineService::extractWholeArchiveDirectly(
    const std::filesystem::path& archive, const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return DirectExtraction::extract(archive, options, cancellation, onProgress);
}

std::filesystem::path ArchiveEngineService::resolveDestinationDirectory(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options) const {
    return ArchiveExtractor::resolveDestinationDirectory(listing, selectedEntries, options);
}

std::vector<ExtractionConflict> ArchiveEngineService::findExtractionConflicts(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) const {
    return ExtractionConflictFinder::find(listing, selectedEntries, options, cancellation);
}

std::filesystem::path ArchiveEngineService::extractDeciding(
    const ArchiveListing& listing, const std::vector<ArchiveEntry>& selectedEntries,
    const ExtractArchiveOptions& options, const ExtractionDecisions& decisions,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return DecidedExtraction::extract(listing, selectedEntries, options, decisions, cancellation,
                                      onProgress);
}

std::filesystem::path ArchiveEngineService::extractSingleFileToCache(
    const ArchiveListing& listing, const ArchiveEntry& entry,
    const std::optional<std::string>& password, const std::filesystem::path& cacheRoot,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) const {
    return CacheExtractor::extractSingleFileToCache(listing, entry, password, cacheRoot,
                                                    cancellation);
}

std::string ArchiveEngineService::cleanArchiveBaseName(const std::filesystem::path& from) {
    return ArchiveExtractor::cleanArchiveBaseName(from);
}

std::string ArchiveEngineService::escapeUnarGlob(std::string_view text) {
    return ArchiveExtractor::escapeUnarGlob(text);
}

ArchiveListing ArchiveEngineService::listArchive(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate) const {
    // This overload passes no ListingOptions to ListingDispatch.
    return ListingDispatch::listArchive(at, password, cancellation, onCountUpdate);
}

ArchiveListing ArchiveEngineService::listArchive(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate,
    std::optional<NameEncoding> nameEncoding) const {
    // Only the name encoding is set; every other listing option keeps its default, and nullopt
    // leaves the encoding choice to ListingDispatch.
    ListingOptions options;
    options.nameEncoding = nameEncoding;
    return ListingDispatch::listArchive(at, password, cancellation, onCountUpdate, options);
}

std::optional<ProgressReport> ArchiveEngineService::parseSevenZipProgress(std::string_view chunk) {
    std::optional<int> percentage;
    std::string_view detail;
    // 7-Zip redraws its progress line with backspaces rather than carriage returns when
    // writing to a pipe. A chunk that holds several redraws is therefore cut at
    // backspaces too, so the last percentage wins and no erased text leaks into the detail.
    for (const std::string_view piece : ProgressText::splitAtAnyOf(chunk, "\r\n\b")) {
        const std::string_view trimmed = ProgressText::trimmedSpacesAndTabs(piece);
        // "- name" names the entry being extracted ("-bb1"); a "%" in it is no percentage.
        if (trimmed.starts_with("- ")) continue;
        // Only the first '%' of a piece is read; the text before it must end in a whole number
        // from 0 to 100. Example: in "12% 3 - a.txt" the piece yields 12 with detail "3 - a.txt".
        const std::size_t percent = trimmed.find('%');
        if (percent == std::string_view::npos) continue;
        const auto value =
            percentageOf(ProgressText::trimmedSpacesAndTabs(trimmed.substr(0, percent)));
        if (!value) continue;
        percentage = value;
        const std::string_view rest =
            ProgressText::trimmedSpacesAndTabs(trimmed.substr(percent + 1));
        // Detail keeps the last non-empty remainder seen, which can come from an earlier piece
        // than the winning percentage when the later piece has nothing after its '%'.
        if (!rest.empty()) detail = rest;
    }
    // A chunk without any usable percentage produces no report, not a zero one.
    if (!percentage) return std::nullopt;
    // Scales to a fraction: 45 becomes 0.45 and 100 becomes 1.0.
    return ProgressReport{static_cast<double>(*percentage) / 100.0, std::string(detail)};
}

ArchiveTestResult ArchiveEngineService::testArchive(
    const ArchiveListing& listing, const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return ArchiveTester::testArchive(listing, password, cancellation, onProgress);
}

std::filesystem::path ArchiveEngineService::createArchive(
    const std::vector<std::filesystem::path>& sources, const std::filesystem::path& destination,
    const CreateArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, CreationNotes* notes) const {
    // Creation from the service always uses the standard search folders and ArchiveCreator's
    // followLinks link handling; callers cannot choose either here.
    return ArchiveCreator::createArchive(sources, destination, options, cancellation, onProgress,
                                         BinaryLocator::SearchFolders::standard(),
                                         ArchiveCreator::LinkHandling::followLinks, notes);
}

SalvageReport ArchiveEngineService::salvage(
    const std::filesystem::path& archive, const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return ArchiveSalvager::salvage(archive, options, cancellation, onProgress);
}

std::filesystem::path ArchiveEngineService::convertArchive(
    const ArchiveListing& listing, const std::filesystem::path& destination,
    const CreateArchiveOptions& options, const std::optional<std::string>& sourcePassword,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    return ArchiveConverter::convertArchive(listing, destination, options, sourcePassword,
                                            cancellation, onProgress);
}

void ArchiveEngineService::addFiles(const std::vector<std::filesystem::path>& items,
                                    const std::filesystem::path& to,
                                    const std::optional<std::string>& password,
                                    const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                    const ProgressHandler& onProgress) const {
    ArchiveModifier::addFiles(items, to, password, cancellation, onProgress);
}

void ArchiveEngineService::deleteEntries(
    const std::vector<ArchiveEntry>& entries, const ArchiveListing& from,
    const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress) const {
    // Whole-archive add and delete go to ArchiveModifier, while the entry-level edits below go to
    // ArchiveEditor.
    ArchiveModifier::deleteEntries(entries, from, password, cancellation, onProgress);
}

ArchiveEditSupport ArchiveEngineService::editSupport(const ArchiveListing& listing) const {
    return ArchiveEditor::supportFor(listing);
}

void ArchiveEngineService::renameEntry(const ArchiveEntry& entry, const std::string& newPath,
                                       const ArchiveListing& in,
                                       const std::optional<std::string>& password,
                                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                       const ProgressHandler& onProgress) const {
    // The service takes the listing after the entry and path, whereas ArchiveEditor takes it
    // first. The standard search folders come from the editor's default argument.
    ArchiveEditor::rename(in, entry, newPath, password, cancellation, onProgress);
}

void ArchiveEngineService::createFolder(const std::string& folderPath, const ArchiveListing& in,
                                        const std::optional<std::string>& password,
                                        const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                        const ProgressHandler& onProgress) const {
    // ArchiveEditor::createFolder checks the path against the listing and the format before
    // writing anything.
    ArchiveEditor::createFolder(in, folderPath, password, cancellation, onProgress);
}

void ArchiveEngineService::updateEntry(const ArchiveEntry& entry,
                                       const std::filesystem::path& replacement,
                                       const ArchiveListing& in,
                                       const std::optional<std::string>& password,
                                       const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                       const ProgressHandler& onProgress) const {
    ArchiveEditor::updateEntry(in, entry, replacement, password, cancellation, onProgress);
}

// This addFiles overload targets a folder inside a listed archive and so uses
// ArchiveEditor::addInto, where an empty intoFolder means the root.
void ArchiveEngineService::addFiles(const std::vector<std::filesystem::path>& items,
                                    const std::string& intoFolder, const ArchiveListing& to,
                                    const std::optional<std::string>& password,
                                    const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                    const ProgressHandler& onProgress) const {
    ArchiveEditor::addInto(to, items, intoFolder, password, cancellation, onProgress);
}

void ArchiveEngineService::setArchiveComment(
    const std::string& comment, const ArchiveListing& of,
    const std::shared_ptr<ProcessCancellationToken>& cancellation) const {
    // No password or progress handler reaches the comment edit; an empty comment removes the
    // existing one.
    ArchiveEditor::setComment(of, comment, cancellation);
}

}  // namespace kelvane
