#include "engine/DirectExtraction.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveLock.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/BsdtarLister.hpp"
#include "engine/ExtractionStaging.hpp"
#include "engine/TarStreamRoute.hpp"
#include "platform/UnicodeText.hpp"
#include "process/LineSplitter.hpp"
#include "process/SevenZipToolContract.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kReportEveryEntries = 256;

// Walks what bsdtar wrote: removes every special file (a FIFO; a device node it could not
// have made) and tells whether every name is one the listed route would write the same way:
// UTF-8 (others it decodes), without "\" (which other tools take for a separator, so the
// listed route judges such names before anything is written).
bool cleanedAndNamedAsListed(const fs::path& folder) {
    bool asListed = true;
    std::error_code error;
    std::vector<fs::path> special;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (!UnicodeText::isValidUtf8(name) || name.find('\\') != std::string::npos) {
            asListed = false;
        }
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0) continue;
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode) ||
            S_ISSOCK(status.st_mode)) {
            special.push_back(it->path());
        }
    }
    for (const fs::path& item : special) {
        std::error_code ignored;
        fs::remove(item, ignored);
    }
    return asListed && !error;
}

bool isRealFolder(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool DirectExtraction::applies(const fs::path& archive) {
    const auto kind = TarStreamRoute::kindOf(archive);
    return kind == TarStreamRoute::Kind::plainTar || kind == TarStreamRoute::Kind::compressedTar;
}

std::optional<fs::path> DirectExtraction::extract(
    const fs::path& archive, const ExtractArchiveOptions& options,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const ProgressHandler& onProgress, const BinaryLocator::SearchFolders& searchFolders) {
    if (!applies(archive)) return std::nullopt;
    const auto bsdtar = BinaryLocator::libarchiveTarURL(searchFolders);
    if (!bsdtar) return std::nullopt;
    std::optional<fs::path> sevenZip;
    if (TarStreamRoute::kindOf(archive) == TarStreamRoute::Kind::compressedTar) {
        sevenZip = BinaryLocator::sevenZipURL(searchFolders);
        if (!sevenZip) return std::nullopt;
    }
    // A privileged bsdtar would make device nodes; it runs without the right to.
    std::optional<fs::path> withoutDevices;
    if (::geteuid() == 0) {
        withoutDevices = BinaryLocator::locate("setpriv", searchFolders);
        if (!withoutDevices) return std::nullopt;
    }

    const fs::path destination = options.destinationFolder;
    std::error_code error;
    const bool madeDestination = !fs::exists(destination, error);
    fs::create_directories(destination);
    const auto giveUp = [&]() -> std::optional<fs::path> {
        if (madeDestination) {
            std::error_code ignored;
            fs::remove(destination, ignored);  // only when left empty
        }
        return std::nullopt;
    };

    // Extractions into one folder take turns, as on the listed route.
    const ArchiveLock folderLock = ArchiveLock::acquire(
        destination, ArchiveLock::Place::extractionFolder, false, cancellation, onProgress);
    std::optional<fs::path> placed;
    {
        const ExtractionStaging staging(destination);
        std::vector<std::string> arguments = TarStreamRoute::bsdtarExtractArguments(
            archive.string(), staging.path(), ExtractOverwriteMode::overwrite, std::nullopt,
            std::nullopt);
        fs::path program = *bsdtar;
        if (withoutDevices) {
            arguments.insert(arguments.begin(), {"--bounding-set=-mknod", "--", bsdtar->string()});
            program = *withoutDevices;
        }
        std::int64_t written = 0;
        LineSplitter splitter;
        const auto reportOf = [&](std::string_view chunk) -> std::optional<ProgressReport> {
            std::optional<ProgressReport> report;
            splitter.feed(chunk, [&](std::string_view line) {
                if (!line.starts_with("x ")) return;
                if (++written % kReportEveryEntries == 0) {
                    report = ProgressReport{0.0, std::string(line.substr(2))};
                }
            });
            return report;
        };
        // bsdtar does not check a compressed stream's own checksums: 7-Zip tests the stream
        // beside the extraction (on a core of its own, which a pipe between them would
        // not spare), and both must say the run went well before anything is placed.
        bool streamChecked = true;
        std::exception_ptr checkFailure;
        std::thread check;
        if (sevenZip) {
            check = std::thread([&] {
                try {
                    const ProcessResult tested = ArchiverRun::run(
                        {*sevenZip, SevenZipToolContract::testArguments(archive, std::nullopt)},
                        cancellation);
                    streamChecked = tested.exitCode == 0;
                } catch (...) {
                    checkFailure = std::current_exception();
                }
            });
        }
        bool succeeded = false;
        try {
            const ProcessResult result =
                ArchiverRun::run({program, arguments, std::nullopt, BsdtarLister::environment()},
                                 cancellation, reportOf, onProgress);
            succeeded = result.exitCode == 0;
        } catch (...) {
            if (check.joinable()) check.join();
            throw;
        }
        if (check.joinable()) check.join();
        if (checkFailure) std::rethrow_exception(checkFailure);
        succeeded = succeeded && streamChecked;
        // Any complaint, a device it was not allowed to make included, or a name the listed
        // route would decode: the listed route extracts instead.
        if (!succeeded || !cleanedAndNamedAsListed(staging.path())) return giveUp();

        std::vector<fs::path> top;
        for (fs::directory_iterator it(staging.path(), error), end; !error && it != end;
             it.increment(error)) {
            top.push_back(it->path());
        }
        const bool oneFolder = top.size() == 1 && isRealFolder(top.front());
        if (options.smartSubfolder && !oneFolder) {
            const fs::path folder = destination / ArchiveExtractor::cleanArchiveBaseName(archive);
            const ArchiveLock subfolderLock = ArchiveLock::acquire(
                folder, ArchiveLock::Place::extractionFolder, false, cancellation, onProgress);
            const fs::file_status there = fs::symlink_status(folder, error);
            if (fs::exists(there) && !fs::is_directory(there)) return giveUp();
            if (!fs::exists(there)) {
                fs::rename(staging.path(), folder);
                fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
            } else {
                staging.moveInto(options.overwriteMode, folder);
            }
            placed = folder;
        } else {
            staging.moveInto(options.overwriteMode, destination);
            placed = destination;
        }
    }
    notifyProgress(onProgress, 1.0);
    return placed;
}

}  // namespace kelvane
