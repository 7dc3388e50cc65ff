/*
 * Packs files and folders into a new archive. Sources and destination are first made absolute and
 * normalized, then CreationSourceScan drops items that cannot be packed and lists stored paths to
 * exclude. Any existing file at the destination that lies inside a source folder is added to those
 * exclusions. One tool then writes into a StagedArchiveOutput: the tar tool for TAR.GZ and TAR.XZ,
 * 7-Zip for everything else. The output is committed only after the tool's result passes
 * expectSuccess, and a lock on the destination is held for the whole write.
 */
#include "engine/ArchiveCreator.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveLock.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/CreationSourceScan.hpp"
#include "engine/ProgressHandler.hpp"
#include "engine/SevenZipListFile.hpp"
#include "engine/StagedArchiveOutput.hpp"
#include "localization/S.hpp"
#include "process/SevenZipToolContract.hpp"
#include "process/TarToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJunkNamePrefix = "._";

// Absolute, without "." and ".." components and without trailing separators.
fs::path cleanAbsolute(const fs::path& path) {
    // lexically_normal works on the text alone, so links are not resolved. Example: "/a/b/../c/"
    // becomes "/a/c/", then the loop below strips the slash to give "/a/c".
    std::string text = fs::absolute(path).lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

// How the tool will name `item` inside the new archive, once for every source folder that
// holds it. An archive being replaced must not be packed into its successor.
std::vector<std::string> storedPathsInside(const fs::path& item,
                                           const std::vector<fs::path>& sources) {
    std::vector<std::string> storedPaths;
    for (const fs::path& source : sources) {
        // The relative path is empty when item and source are unrelated, "." when the item is the
        // source itself, and starts with ".." when the item lies outside it. Only an item strictly
        // below the source yields a stored path: item "/x/d/out.zip" with source "/x/d" gives
        // "out.zip", prefixed with the source's stored name.
        const fs::path relative = item.lexically_relative(source);
        if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
        storedPaths.push_back(
            (fs::path(TarToolContract::storedName(source)) / relative).generic_string());
    }
    return storedPaths;
}

bool startsWithJunkPrefix(const fs::path& path) {
    return path.filename().string().starts_with(kJunkNamePrefix);
}

// The distinct "._*" names among the sources and everything below them.
std::vector<std::string> junkNamesBelow(const std::vector<fs::path>& sources) {
    std::set<std::string> names;
    for (const fs::path& source : sources) {
        // The source itself is counted too, not only what lies below it.
        if (startsWithJunkPrefix(source)) names.insert(source.filename().string());
        std::error_code error;
        // symlink_status keeps a link to a folder from being walked; a non-folder, or a failed
        // status, skips the walk.
        if (!fs::is_directory(fs::symlink_status(source, error))) continue;
        for (fs::recursive_directory_iterator
                 it(source, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (startsWithJunkPrefix(it->path())) names.insert(it->path().filename().string());
        }
    }
    // The set makes the names distinct and sorted.
    return {names.begin(), names.end()};
}

// True when 7-Zip ended with its warning status and every item it warned about is a link
// that was left out anyway: it looks at an excluded link before it sees the exclusion,
// and warns that the link leads nowhere, but writes the archive without it.
bool onlyWarnedAbout(const ProcessResult& result, const std::vector<std::string>& leftOutLinks) {
    constexpr int kWarningStatus = 1;
    // Only exit status 1 with at least one left-out link can be let through; any other result goes
    // on to expectSuccess.
    if (result.exitCode != kWarningStatus || leftOutLinks.empty()) return false;
    bool named = false;
    const std::string text = result.stderrString();
    // Splits stderr into lines. On the last line find gives npos, so min turns it into
    // text.size(). Only lines that begin with "/" are taken as item paths. If any such line is not
    // a left-out link, the answer is false. The answer is true only when at least one line names a
    // left-out link.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with('/')) continue;
        if (std::find(leftOutLinks.begin(), leftOutLinks.end(), line) == leftOutLinks.end()) {
            return false;
        }
        named = true;
    }
    return named;
}

fs::path createWithSevenZip(const fs::path& tool, const std::vector<fs::path>& sources,
                            StagedArchiveOutput& output, const CreateArchiveOptions& options,
                            std::vector<std::string> excludedStoredPaths,
                            const std::shared_ptr<ProcessCancellationToken>& cancellation,
                            const ProgressHandler& onProgress, bool storeLinks,
                            const std::vector<std::string>& leftOutLinks) {
    SevenZipCreationNames names;
    names.storeLinks = storeLinks;
    names.excludedStoredPaths = std::move(excludedStoredPaths);
    const auto holdsWildcard = [](std::string_view text) {
        return SevenZipToolContract::holdsWildcard(text);
    };
    // Exact names are used when any source or excluded path holds a wildcard character, so 7-Zip
    // does not expand it.
    names.exact =
        std::any_of(sources.begin(), sources.end(),
                    [&](const fs::path& source) { return holdsWildcard(source.string()); }) ||
        std::any_of(names.excludedStoredPaths.begin(), names.excludedStoredPaths.end(),
                    holdsWildcard);

    std::optional<SevenZipListFile> junkList;
    // The junk list is built only in exact mode; otherwise excludeMacJunk reaches 7-Zip only
    // through createArguments. The list file lives in junkList until the function returns, so it
    // exists while 7-Zip runs.
    if (names.exact && options.excludeMacJunk) {
        if (const auto junkNames = junkNamesBelow(sources); !junkNames.empty()) {
            junkList.emplace("kelvane-exclude-", junkNames);
            names.junkNamesListFile = junkList->path();
        }
    }

    const ProcessResult result = ArchiverRun::run(
        {tool,
         SevenZipToolContract::createArguments(output.stagingPath(), sources, options, names)},
        cancellation, ArchiverRun::sevenZipPercentages(), onProgress);
    // A warning that concerns only left-out links still counts as success.
    if (!onlyWarnedAbout(result, leftOutLinks)) {
        ArchiverRun::expectSuccess(result, {ArchiverRun::Tool::sevenZip, "7zz create", {}, false});
    }
    // With a volume switch the set is committed as volumes and the first volume is returned.
    const bool split = SevenZipToolContract::volumeSwitch(options.volumeSplit).has_value();
    return split ? output.commitVolumes() : output.commitSingleFile();
}

fs::path createCompoundTar(const fs::path& tool, const std::vector<fs::path>& sources,
                           StagedArchiveOutput& output, const CreateArchiveOptions& options,
                           const std::vector<std::string>& excludedStoredPaths,
                           const std::shared_ptr<ProcessCancellationToken>& cancellation,
                           const ProgressHandler& onProgress) {
    // libarchive's tar ignores GZIP and XZ_OPT; it is told the level its own way as well.
    const auto arguments = TarToolContract::createArguments(
        output.stagingPath(), sources, options.format, options.compressionLevel,
        options.excludeMacJunk, TarToolContract::isLibarchiveTar(tool), excludedStoredPaths);
    // The tar run reports no percentages, so a fixed 0.2, together with the archive's name, is
    // shown before it starts.
    notifyProgress(onProgress, 0.2, output.destination().filename().string());
    const ProcessResult result = ArchiverRun::run(
        {tool, arguments, std::nullopt,
         TarToolContract::createEnvironment(options.format, options.compressionLevel)},
        cancellation);
    ArchiverRun::FailureRules rules{ArchiverRun::Tool::bsdtar, "tar", {}, false};
    // A fixed failure text replaces whatever the tool wrote.
    rules.fixedFailureText = "tar archive creation failed";
    ArchiverRun::expectSuccess(result, rules);
    return output.commitSingleFile();
}

bool isCompoundTar(ArchiveCreateFormat format) {
    return format == ArchiveCreateFormat::tarGz || format == ArchiveCreateFormat::tarXz;
}

}  // namespace

fs::path ArchiveCreator::createArchive(
    const std::vector<fs::path>& sources, const fs::path& destination,
    const CreateArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders,
    LinkHandling links, CreationNotes* notes) {
    // Checked again after the scan, which may drop every source.
    if (sources.empty()) throw ArchiveEngineError::processFailed("No input files selected.");

    // The destination is cleaned the same way as the sources, so storedPathsInside can compare
    // them as paths.
    const fs::path target = cleanAbsolute(destination);
    std::vector<fs::path> cleanedSources;
    cleanedSources.reserve(sources.size());
    for (const fs::path& source : sources) cleanedSources.push_back(cleanAbsolute(source));

    const bool compound = isCompoundTar(options.format);
    // Only 7-Zip follows links; the tar tool and 7-Zip told to store links pack them as such.
    const CreationSourceScan scan(cleanedSources,
                                  !compound && links == LinkHandling::followLinks);
    // Notes are filled before the check below, so a caller whose sources were all dropped still
    // learns why.
    if (notes != nullptr) *notes = scan.notes();
    std::vector<fs::path> sourcePaths = scan.keptSources();
    if (sourcePaths.empty()) throw ArchiveEngineError::processFailed("No input files selected.");

    std::error_code error;
    // symlink_status judges a link at the destination itself, not its target. An error leaves the
    // status "not found", which counts as nothing there.
    const fs::file_status existing = fs::symlink_status(target, error);
    if (fs::is_directory(existing)) {
        throw ArchiveEngineError::processFailed(
            S::t("A folder with this name already exists: ", "Bu adla bir klasör zaten var: ") +
            target.string());
    }
    std::vector<std::string> excludedStoredPaths = scan.excludedStoredPaths();
    // Only an existing destination needs excluding, so the old archive is not packed into its
    // successor.
    if (fs::exists(existing)) {
        for (std::string& stored : storedPathsInside(target, sourcePaths)) {
            excludedStoredPaths.push_back(std::move(stored));
        }
    }

    const fs::path tool = ArchiverRun::locate(
        compound ? ArchiverRun::Tool::anyTar : ArchiverRun::Tool::sevenZip, searchFolders);

    // The lock is taken after the tool is found and held until return, covering both staging and
    // commit.
    const ArchiveLock lock =
        ArchiveLock::acquire(target, ArchiveLock::Place::archive, false, cancellation, onProgress);
    StagedArchiveOutput output(target);
    const fs::path written =
        compound ? createCompoundTar(tool, sourcePaths, output, options, excludedStoredPaths,
                                     cancellation, onProgress)
                 : createWithSevenZip(tool, sourcePaths, output, options,
                                      std::move(excludedStoredPaths), cancellation, onProgress,
                                      links == LinkHandling::storeLinks, scan.notes().skippedLinks);
    notifyProgress(onProgress, 1.0);
    return written;
}

}  // namespace kelvane
