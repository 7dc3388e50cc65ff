#include "engine/ListingDispatch.hpp"

#include <chrono>
#include <utility>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "engine/ArchiverRun.hpp"
#include "engine/ListingRefinement.hpp"
#include "engine/RarLister.hpp"
#include "engine/SevenZipLister.hpp"
#include "engine/TarStreamLister.hpp"
#include "engine/UnarchiverLister.hpp"

namespace kelvane {
namespace {

bool isWorthRetrying(const ArchiveEngineError& error) {
    switch (error.kind()) {
        case ArchiveEngineError::Case::binaryNotFound:
        case ArchiveEngineError::Case::processFailed:
        case ArchiveEngineError::Case::unsupportedModification:
            return true;
        case ArchiveEngineError::Case::passwordRequired:
        case ArchiveEngineError::Case::wrongPassword:
        case ArchiveEngineError::Case::cancelled:
            return false;
    }
    return false;
}

// Names a RAR archive goes by, its volumes' and a self-extracting program's included.
bool mayBeRar(const std::filesystem::path& at) {
    std::string extension = at.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == ".rar" || extension == ".cbr" || extension == ".exe") return true;
    return extension.size() == 4 && extension[1] == 'r' && extension[2] >= '0' &&
           extension[2] <= '9' && extension[3] >= '0' && extension[3] <= '9';
}

}  // namespace

ArchiveListing ListingDispatch::listArchive(
    const std::filesystem::path& at, const std::optional<std::string>& password,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options) {
    const auto startTime = std::chrono::steady_clock::now();
    const auto withSevenZip = [&] {
        return SevenZipLister::listWithSevenZipStreaming(at, password, startTime, cancellation,
                                                         onCountUpdate, options);
    };
    const auto withLsar = [&] {
        return UnarchiverLister::listWithLsar(at, password, startTime, cancellation, options);
    };

    // RAR, also after a self-extracting program: bsdtar where it reads it, else the
    // unarchiver; never 7-Zip, which on this system carries no RAR reader.
    if (mayBeRar(at)) {
        if (auto listing = RarLister::list(at, password, startTime, cancellation, onCountUpdate,
                                           options)) {
            return ListingRefinement::refined(std::move(*listing), cancellation, options);
        }
    }
    // Tarballs, packages and cpio archives are read as their tar stream, exactly.
    if (auto listing = TarStreamLister::list(at, password, startTime, cancellation, onCountUpdate,
                                             options)) {
        return ListingRefinement::refined(std::move(*listing), cancellation, options);
    }

    const bool lsarFirst = ArchiveEngineService().prefersLsarForListing(at);
    std::optional<ArchiveEngineError> firstFailure;
    try {
        return ListingRefinement::refined(lsarFirst ? withLsar() : withSevenZip(), cancellation,
                                          options);
    } catch (const ArchiveEngineError& error) {
        if (!isWorthRetrying(error)) throw;
        firstFailure = error;
    }
    try {
        return ListingRefinement::refined(lsarFirst ? withSevenZip() : withLsar(), cancellation,
                                          options);
    } catch (const ArchiveEngineError& error) {
        // When both fail, the one that said what is wrong is heard: lsar's JSON answer to a
        // truncated 7z holds no words, 7-Zip's "Unexpected end of archive" does.
        if (ArchiverRun::namesOnlyTheExitCode(error) &&
            firstFailure->kind() == ArchiveEngineError::Case::processFailed) {
            throw *firstFailure;
        }
        throw;
    }
}

}  // namespace kelvane
