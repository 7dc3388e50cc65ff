/*
 * stage() checks size and encryption, then starts one pool extraction per entry, each with its own
 * staging folder and token, and keeps the request in pending_. Every result goes through
 * deliver(), which counts down the outstanding extractions and keeps or removes the item; at the
 * first failure it emits failed(), and when the last result arrives it drops the request and emits
 * staged() unless it failed or was abandoned. abandon() and shutdown() cancel the tokens so later
 * results are only cleaned up.
 */
#include "state/DragOutStager.hpp"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ContainedPath.hpp"
#include "engine/EngineFailureText.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "localization/S.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/BackgroundTask.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace fs = std::filesystem;

// stagedPaths has one slot per entry, filled by position; stagingFolders and tokens are appended
// in entry order by startStaging, so index i of each belongs to the same entry.
struct DragOutStager::PendingRequest {
    std::uint64_t id = 0;
    std::vector<std::optional<QString>> stagedPaths;
    std::vector<QString> stagingFolders;
    std::vector<std::shared_ptr<ProcessCancellationToken>> tokens;
    // Results still to come; the request leaves pending_ only at zero, so every worker's folder is
    // handled even after a failure or abandonment.
    std::size_t outstanding = 0;
    bool hasFailed = false;
    // Nobody waits for the result any more; what arrives is removed.
    bool abandoned = false;
};

namespace {

void removeQuietly(const QString& folder) {
    std::error_code ignored;
    fs::remove_all(fs::path(folder.toStdString()), ignored);
}

// Where the extractor put the entry: at its path inside the archive, or, when a tool
// flattened or renamed the path, the first item anywhere below bearing the entry's name.
fs::path locateExtracted(const fs::path& stagingFolder, const ArchiveEntry& entry) {
    // Example: an entry at docs/a.txt normally lands at <staging>/docs/a.txt; otherwise the first
    // item named a.txt below the folder is taken.
    if (auto direct = ContainedPath::existingInside(stagingFolder, entry.id())) return *direct;
    std::error_code error;
    for (fs::recursive_directory_iterator it(stagingFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == fs::path(std::string(entry.name()))) return it->path();
    }
    throw ArchiveEngineError::processFailed("Could not extract " + std::string(entry.name()) +
                                            " for drop.");
}

}  // namespace

DragOutStager::DragOutStager(ArchiveViewModel& viewModel, QObject* parent)
    : QObject(parent), viewModel_(viewModel) {
    extractionPool_.setMaxThreadCount(kMaxConcurrentExtractions);
}

DragOutStager::~DragOutStager() {
    shutdown();
}

void DragOutStager::shutdown() {
    // Marked abandoned first, so a result arriving later only removes its folder; waitForDone()
    // then blocks until every worker has returned.
    for (const auto& request : pending_) {
        request->abandoned = true;
        for (const auto& token : request->tokens) token->cancel();
    }
    extractionPool_.waitForDone();
}

bool DragOutStager::needsExtractSheet(const ArchiveListing& listing,
                                      const std::vector<ArchiveEntry>& entries) const {
    const ArchiveDirectoryIndex& index = *listing.tree();
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.isDirectory()) {
            if (auto node = index.folderNode(entry.id())) {
                files += node->recursiveFileCount;
                bytes += node->recursiveUncompressedSize;
            }
        } else {
            files += 1;
            bytes += entry.uncompressedSize();
        }
        // Checked after each entry, so a large selection is refused early; e.g. a 600 MiB file
        // then a 500 MiB folder exceed 1 GiB at the second entry. A folder missing from the index
        // adds nothing.
        if (files > kMaxDragFiles || bytes > kMaxDragBytes) return true;
    }
    // With a session password known only size decides; otherwise any encrypted item among the
    // entries' descendants needs the sheet.
    if (viewModel_.sessionPassword()) return false;
    const std::vector<ArchiveEntry> everything = index.descendantEntries(entries);
    return std::any_of(everything.begin(), everything.end(),
                       [](const ArchiveEntry& entry) { return entry.isEncrypted(); });
}

DragOutStager::Request DragOutStager::stage(const std::vector<ArchiveEntry>& entries) {
    const std::optional<ArchiveListing>& shown = viewModel_.listing();
    if (!shown || entries.empty()) return {};
    if (needsExtractSheet(*shown, entries)) {
        viewModel_.presentExtractSheet(true);
        return {Decision::extractSheet, 0};
    }
    try {
        // Staging folders are named under the root, so it must exist first; when it cannot be
        // made, a notice is shown and nothing starts.
        viewModel_.ensureCacheRoot();
    } catch (...) {
        viewModel_.showToast(
            ViewModelText::from(EngineFailureText::describe(std::current_exception())), true);
        return {};
    }

    auto request = std::make_unique<PendingRequest>();
    request->id = nextRequestID_++;
    request->stagedPaths.resize(entries.size());
    request->outstanding = entries.size();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        startStaging(*request, position, *shown, entries[position]);
    }
    viewModel_.showToast(
        ViewModelText::from(
            S::countText("Preparing %d items to drag…", "Sürüklemek için %d öğe hazırlanıyor…",
                         "Preparing 1 item to drag…", static_cast<std::int64_t>(entries.size()))),
        false);
    const std::uint64_t id = request->id;
    pending_.push_back(std::move(request));
    return {Decision::staging, id};
}

void DragOutStager::startStaging(PendingRequest& request, std::size_t position,
                                 const ArchiveListing& listing, const ArchiveEntry& entry) {
    const QString folder = viewModel_.cacheFolders().newDragStagingFolder();
    auto token = std::make_shared<ProcessCancellationToken>();
    request.stagingFolders.push_back(folder);
    request.tokens.push_back(token);
    // The init-captures copy the engine, listing, entry and password, so the worker does not read
    // the view model from its thread.
    BackgroundTask::runOn(
        extractionPool_, this,
        [engine = viewModel_.engine(), listing, entry, password = viewModel_.sessionPassword(),
         token, folder](const TaskHandle&) {
            const fs::path staging(folder.toStdString());
            // A token cancelled before the worker starts skips the extraction, so no folder is
            // made for an abandoned drag.
            if (token->isCancelled()) throw ArchiveEngineError::cancelled();
            fs::create_directory(staging);
            const ExtractArchiveOptions options(staging, false, ExtractOverwriteMode::overwrite,
                                                password);
            (void)engine.extract(listing, {entry}, options, token, {});
            return QString::fromStdString(locateExtracted(staging, entry).string());
        },
        [this, requestID = request.id, position, folder](TaskOutcome<QString> outcome) {
            if (outcome.succeeded()) {
                deliver(requestID, position, folder, *outcome.value, std::nullopt);
            } else {
                deliver(requestID, position, folder, {},
                        ViewModelText::from(EngineFailureText::describe(outcome.failure)));
            }
        });
}

// An unknown or finished id is ignored. The request stays pending until its outstanding results
// arrive, each then only removing its folder.
void DragOutStager::abandon(std::uint64_t requestID) {
    PendingRequest* request = find(requestID);
    if (request == nullptr) return;
    request->abandoned = true;
    for (const auto& token : request->tokens) token->cancel();
}

DragOutStager::PendingRequest* DragOutStager::find(std::uint64_t requestID) {
    for (const auto& request : pending_) {
        if (request->id == requestID) return request.get();
    }
    return nullptr;
}

void DragOutStager::deliver(std::uint64_t requestID, std::size_t position,
                            const QString& stagingFolder, const QString& stagedPath,
                            const std::optional<QString>& failure) {
    PendingRequest* request = find(requestID);
    if (request == nullptr) {
        removeQuietly(stagingFolder);
        return;
    }
    --request->outstanding;
    if (request->abandoned || request->hasFailed) {
        removeQuietly(stagingFolder);
    } else if (failure) {
        // One failed entry spoils the drag: the receiver gets nothing rather than part.
        request->hasFailed = true;
        // Removes the folders of entries already staged and of this one; entries still running are
        // cancelled and lose their folders when their results reach deliver().
        for (std::size_t i = 0; i < request->stagingFolders.size(); ++i) {
            if (request->stagedPaths[i] || i == position) removeQuietly(request->stagingFolders[i]);
        }
        for (const auto& token : request->tokens) token->cancel();
        viewModel_.showToast(*failure, true);
        emit failed(requestID, *failure);
    } else {
        request->stagedPaths[position] = stagedPath;
    }
    if (request->outstanding > 0) return;

    // Example: three entries finishing in the order 2, 0, 1 reach zero only at the third result,
    // and staged() lists them as 0, 1, 2.
    const bool ready = !request->abandoned && !request->hasFailed;
    QStringList paths;
    if (ready) {
        // Every slot holds a value here: without a failure each entry succeeded and filled its
        // position.
        for (const auto& path : request->stagedPaths) paths.push_back(*path);
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [requestID](const auto& item) { return item->id == requestID; }),
                   pending_.end());
    if (ready) emit staged(requestID, paths);
}

}  // namespace kelvane::app
