/*
 * Lists, extracts and tests a .deb by piping one ar member at a time from one bsdtar into a second
 * bsdtar. `membersOf` lists the package to find the names of the control and data tars, and
 * `memberWriter` builds the bsdtar that writes one member to standard output. The listing merges
 * the data entries with the control entries, which are renamed to sit under the control folder.
 * Extraction and testing read the member names from the package again, and extraction splits a
 * selection back into its two members by that folder prefix.
 */
#include "engine/DebianPackage.hpp"

#include <system_error>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiveTester.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/ListingSteps.hpp"
#include "engine/TarStreamExtractor.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "model/SaturatingArithmetic.hpp"
#include "model/TarStreamFacts.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// An empty `control` means the package has no control tar; `data` is always filled when one is
// returned.
struct Members {
    std::string control;
    std::string data;
};

// The names of the package's two tars, as bsdtar lists the ar archive.
std::optional<Members> membersOf(const fs::path& package,
                                 const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                 const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path bsdtar = ArchiverRun::locate(ArchiverRun::Tool::bsdtar, searchFolders);
    const ProcessResult result = ArchiverRun::run(
        {bsdtar, {"-t", "-f", package.string()}, std::nullopt, BsdtarLister::environment(), true},
        cancellation);
    // A failed listing yields none, so the caller can fall back to the usual listers.
    if (result.exitCode != 0) return std::nullopt;
    Members members;
    std::string_view text = result.stdoutBytes;
    while (!text.empty()) {
        // `find` gives npos for a last line without a newline, and the `min` turns that into the
        // rest of the text. For "debian-binary\ncontrol.tar.xz", end is 13 and then 14.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view name = text.substr(0, end);
        // The first matching name wins; later ones with the same prefix are ignored.
        if (name.starts_with("control.tar") && members.control.empty()) members.control = name;
        if (name.starts_with("data.tar") && members.data.empty()) members.data = name;
        // With no trailing newline, end equals the size, so `end + 1` is clamped to keep
        // `remove_prefix` in range.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    // Only the data tar is required; a package without a control tar is still listed.
    if (members.data.empty()) return std::nullopt;
    return members;
}

ProcessPipeline::Tool memberWriter(const fs::path& package, const std::string& member,
                                   const BinaryLocator::SearchFolders& searchFolders) {
    // "-x -O" writes the member's contents to standard output rather than to files, for the
    // reading bsdtar to take in.
    return {ArchiverRun::locate(ArchiverRun::Tool::bsdtar, searchFolders),
            {"-x", "-O", "-f", package.string(), member},
            BsdtarLister::environment()};
}

std::string controlFolderPrefix() { return std::string(DebianPackage::kControlFolder) + "/"; }

// The slash in the prefix keeps a data entry such as "DEBIANX/file" out of the control group.
bool isControlEntry(const ArchiveEntry& entry) {
    return entry.id() == DebianPackage::kControlFolder ||
           entry.id().starts_with(controlFolderPrefix());
}

// A control file's entry under the control folder, and back to its name in the control tar.
ArchiveEntry movedTo(const ArchiveEntry& entry, const std::string& rawPath) {
    // Copies every field but the path.
    return ArchiveEntry(rawPath, entry.isDirectory(), entry.uncompressedSize(),
                        entry.compressedSize(), entry.modifiedDate(), entry.isEncrypted(),
                        entry.crc32(), entry.method(), entry.xadIndex(),
                        {entry.kind(), entry.linkTarget().value_or(std::string_view())});
}

// "././postinst" becomes "postinst"; repeated leading "./" are all removed.
std::string withoutDotSlash(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    return std::string(path);
}

// A listing of one member alone, for a bsdtar run on what `memberWriter` writes.
ArchiveListing memberListing(const ArchiveListing& package, std::vector<ArchiveEntry> entries,
                             std::shared_ptr<const TarStreamFacts> facts) {
    // The package's info is copied, then given this member's facts; no index is built for it.
    ArchiveInfo info = package.info();
    info.tarStreamFacts = std::move(facts);
    return ArchiveListing(std::move(info), std::move(entries), nullptr);
}

}  // namespace

bool DebianPackage::isPackageName(const fs::path& archive) {
    const std::string name = UnicodeText::lowercased(archive.filename().string());
    // "size > 4" rejects a name that is only ".deb"; lowercasing makes ".DEB" match too.
    return name.size() > 4 && name.ends_with(".deb");
}

std::optional<ArchiveListing> DebianPackage::list(
    const fs::path& at, std::chrono::steady_clock::time_point startTime,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    if (!isPackageName(at) || !BinaryLocator::libarchiveTarURL(options.searchFolders)) return std::nullopt;
    const auto members = membersOf(at, cancellation, options.searchFolders);
    if (!members) return std::nullopt;

    BsdtarListing data = BsdtarLister::listStream(memberWriter(at, members->data, options.searchFolders),
                                                  at, cancellation, onCountUpdate, options);
    std::vector<ArchiveEntry> entries = std::move(data.entries);
    std::int64_t fileCount = data.fileCount;
    std::int64_t total = data.totalUncompressedSize;
    if (!members->control.empty()) {
        // The control member gets no count callback, so the counts shown while listing come from
        // the data member only.
        BsdtarListing control = BsdtarLister::listStream(
            memberWriter(at, members->control, options.searchFolders), at, cancellation, {},
            options);
        for (const ArchiveEntry& entry : control.entries) {
            // "./control" in the control tar becomes "DEBIAN/control".
            entries.push_back(movedTo(entry, controlFolderPrefix() + withoutDotSlash(entry.rawPath())));
        }
        fileCount += control.fileCount;
        // The saturating add caps the total instead of letting it wrap on overflow.
        total = SaturatingArithmetic::add(total, control.totalUncompressedSize);
    }
    // The index is built over the merged entries, so the control folder appears as a folder beside
    // the data's top level.
    auto index = ListingSteps::buildIndex(entries, options);

    ArchiveInfo info;
    info.url = at;
    info.formatName = "DEB";
    info.listEngine = ArchiveEngineKind::tarStream;
    info.extractEngine = ArchiveEngineKind::tarStream;
    info.physicalSize = ArchiveEngineService::fileSize(at);
    info.totalUncompressedSize = total;
    // No per-member compressed sizes are gathered; the package's file size counts as the
    // compressed total.
    info.totalCompressedSize = info.physicalSize;
    info.fileCount = fileCount;
    info.folderCount = ListingSteps::folderCount(*index);
    info.isSolid = true;
    info.isModifiable = false;
    // Only the data member's facts are kept, and only when they hold something.
    if (!data.facts.unrestorableEntryPaths.empty() || !data.facts.hardLinkTargets.empty()) {
        info.tarStreamFacts = std::make_shared<const TarStreamFacts>(std::move(data.facts));
    }
    info.loadDurationMs = ListingSteps::loadDurationMs(startTime);
    return ArchiveListing(std::move(info), std::move(entries), std::move(index));
}

void DebianPackage::extract(const ArchiveListing& listing,
                            const std::vector<ArchiveEntry>& selectedEntries,
                            const fs::path& destination, const ExtractArchiveOptions& options,
                            const std::shared_ptr<ProcessCancellationToken>& cancellation,
                            const ProgressHandler& onProgress,
                            const BinaryLocator::SearchFolders& searchFolders) {
    const fs::path package = listing.info().url;
    const auto members = membersOf(package, cancellation, searchFolders);
    if (!members) {
        throw ArchiveEngineError::processFailed("Not a Debian package: " +
                                                package.filename().string());
    }
    std::vector<ArchiveEntry> selection;
    // Selected folders are expanded into every entry below them.
    if (!selectedEntries.empty() && listing.tree()) {
        selection = listing.tree()->descendantEntries(selectedEntries);
    }
    const bool everything = selectedEntries.empty();
    std::vector<ArchiveEntry> dataEntries;
    std::vector<ArchiveEntry> controlEntries;
    for (const ArchiveEntry& entry : everything ? listing.entries() : selection) {
        if (!isControlEntry(entry)) {
            dataEntries.push_back(entry);
        } else if (entry.id() != kControlFolder) {
            controlEntries.push_back(
                movedTo(entry, std::string(entry.rawPath().substr(controlFolderPrefix().size()))));
        }
    }
    if (everything || !dataEntries.empty()) {
        std::vector<ArchiveEntry> all;
        if (everything) {
            for (const ArchiveEntry& entry : listing.entries()) {
                if (!isControlEntry(entry)) all.push_back(entry);
            }
        }
        // For a full extraction the member listing still holds every data entry, while the empty
        // target list given to the extractor means the whole member.
        const ArchiveListing data = memberListing(listing, everything ? all : dataEntries,
                                                  listing.info().tarStreamFacts);
        TarStreamExtractor::extractTargets(
            data, everything ? std::vector<ArchiveEntry>{} : dataEntries,
            memberWriter(package, members->data, searchFolders), destination, options,
            cancellation,
            [&onProgress](const ProgressReport& report) {
                // The data run fills 0 to 0.95 of the bar. Its own 1.0 report is dropped so the
                // bar does not reach full before the control run; the final 1.0 comes at the end.
                if (report.fraction < 1.0) notifyProgress(onProgress, report.fraction * 0.95, report.detail);
            },
            searchFolders);
    }
    // When extracting everything, `controlEntries` already holds every control entry, because the
    // loop ran over the whole listing.
    if (!members->control.empty() && (everything || !controlEntries.empty())) {
        const fs::path controlFolder = destination / kControlFolder;
        fs::create_directories(controlFolder);
        const ArchiveListing control = memberListing(listing, controlEntries, nullptr);
        TarStreamExtractor::extractTargets(
            control, everything ? std::vector<ArchiveEntry>{} : controlEntries,
            memberWriter(package, members->control, searchFolders), controlFolder, options,
            cancellation, {}, searchFolders);
    }
    notifyProgress(onProgress, 1.0);
}

ArchiveTestResult DebianPackage::test(const ArchiveListing& listing,
                                      const std::shared_ptr<ProcessCancellationToken>& cancellation,
                                      const ProgressHandler& onProgress,
                                      const BinaryLocator::SearchFolders& searchFolders) {
    const auto members = membersOf(listing.info().url, cancellation, searchFolders);
    if (!members) {
        // A package whose members cannot be found fails the test with no entries tested, rather
        // than throwing as `extract` does.
        return {false, 0, "Not a Debian package: " + listing.info().url.filename().string()};
    }
    ArchiveTestResult data = TarStreamExtractor::testSource(
        listing, memberWriter(listing.info().url, members->data, searchFolders), cancellation, {},
        searchFolders);
    // A failing data test is returned as it is. Without a control tar the data result is the whole
    // result.
    if (!data.passed || members->control.empty()) {
        if (data.passed) notifyProgress(onProgress, 1.0);
        return data;
    }
    ArchiveTestResult control = TarStreamExtractor::testSource(
        listing, memberWriter(listing.info().url, members->control, searchFolders), cancellation,
        {}, searchFolders);
    if (!control.passed) return control;
    notifyProgress(onProgress, 1.0);
    // The counts of both members are summed into one summary.
    return {true, data.testedEntries + control.testedEntries,
            ArchiveTester::unarchiverSummary(data.testedEntries + control.testedEntries)};
}

}  // namespace kelvane
