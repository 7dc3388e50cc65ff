/*
 * Keeps one record per local file in `copies_`, holding the size and modification time last
 * accepted and an optional standing question, and registers both the file and its folder with a
 * single QFileSystemWatcher. File notifications go straight to `check`; folder notifications run
 * `check` for every recorded file in that folder. `check` emits `copyChanged` only when size or
 * time differ from the record and no question stands. `setQuestion` silences further reports, and
 * `accept` takes the file as it is now as the new baseline and clears the question.
 */
#include "state/EditedEntryWatcher.hpp"

#include <QFileInfo>

namespace kelvane::app {

EditedEntryWatcher::EditedEntryWatcher(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &EditedEntryWatcher::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &EditedEntryWatcher::folderChanged);
}

void EditedEntryWatcher::watch(const QString& localFile, const QUuid& tabID,
                               const QString& archiveURL, const QString& entryID) {
    const QFileInfo info(localFile);
    EditedCopy& copy = copies_[localFile];
    // The standing question survives a second `watch` of the same file, so re-opening a copy with
    // an unanswered change does not report it again; for a new file `operator[]` makes an empty
    // record whose question is none.
    const std::optional<std::uint64_t> standing = copy.question;
    copy = {localFile, tabID, archiveURL, entryID, info.size(), info.lastModified(), standing};
    watcher_.addPath(localFile);
    // The folder is watched as well, so a save that renames a new file over the copy still reaches
    // `check` through `folderChanged`.
    watcher_.addPath(info.absolutePath());
}

const EditedEntryWatcher::EditedCopy* EditedEntryWatcher::copy(const QString& localFile) const {
    const auto found = copies_.find(localFile);
    return found == copies_.end() ? nullptr : &found->second;
}

std::vector<EditedEntryWatcher::EditedCopy> EditedEntryWatcher::unanswered(
    const std::optional<QUuid>& tabID) const {
    std::vector<EditedCopy> waiting;
    for (const auto& [file, copy] : copies_) {
        if (copy.question && (!tabID || copy.tabID == *tabID)) waiting.push_back(copy);
    }
    return waiting;
}

void EditedEntryWatcher::check(const QString& localFile) {
    const auto found = copies_.find(localFile);
    if (found == copies_.end()) return;
    EditedCopy& copy = found->second;
    const QFileInfo info(localFile);
    // Saved by renaming a new file over it: the watch went with the old file.
    if (info.exists() && !watcher_.files().contains(localFile)) watcher_.addPath(localFile);
    // A missing file, as between a rename's two steps, or a copy whose change is already asked
    // about, reports nothing.
    if (!info.exists() || copy.question) return;
    // Both size and time must match the baseline to count as unchanged: a write of the same size
    // with a later time still reports.
    if (info.size() == copy.size && info.lastModified() == copy.modified) return;
    emit copyChanged(localFile);
}

void EditedEntryWatcher::folderChanged(const QString& folder) {
    std::vector<QString> inFolder;
    for (const auto& [file, copy] : copies_) {
        // Paths are compared as absolute folder paths, the same form `watch` registered.
        if (QFileInfo(file).absolutePath() == folder) inFolder.push_back(file);
    }
    for (const QString& file : inFolder) check(file);
}

void EditedEntryWatcher::setQuestion(const QString& localFile,
                                     std::optional<std::uint64_t> question) {
    if (const auto found = copies_.find(localFile); found != copies_.end()) {
        found->second.question = question;
    }
}

void EditedEntryWatcher::accept(const QString& localFile) {
    const auto found = copies_.find(localFile);
    if (found == copies_.end()) return;
    const QFileInfo info(localFile);
    found->second.size = info.size();
    found->second.modified = info.lastModified();
    found->second.question.reset();
}

void EditedEntryWatcher::forgetTab(const QUuid& tabID) {
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (it->second.tabID == tabID) {
            watcher_.removePath(it->first);
            // `erase` returns the following element, so the iterator advances only in the else
            // branch.
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kelvane::app
