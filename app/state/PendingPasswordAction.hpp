// The action to run again once the user has typed a password, and the tab it belongs to.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "model/ArchiveEntry.hpp"
#include "state/ExtractRequest.hpp"

namespace kelvane::app {

class ArchiveTabSession;

struct PendingPasswordAction {
    enum class Kind {
        openArchive,        // url: the archive
        extract,            // selectedOnly, extraction
        previewEntry,       // entry
        openEntryDirectly,  // entry
        computeChecksums,   // entry
        convertArchive,     // url: the destination
        testArchive,
        addFiles,       // files
        deleteEntries,  // entries
    };

    Kind kind = Kind::testArchive;
    QString url;
    bool selectedOnly = false;
    std::optional<ArchiveEntry> entry;
    // The extraction to repeat with the password.
    std::optional<ExtractRequest> extraction;
    // The files to add, the entries to delete.
    QStringList files;
    std::vector<ArchiveEntry> entries;
    // The tab whose archive needs the password; none for an archive not yet open. The typed
    // password is that tab's, and the action is dropped when the tab has gone.
    std::weak_ptr<ArchiveTabSession> tab;

    [[nodiscard]] static PendingPasswordAction openArchive(QString archive) {
        PendingPasswordAction action = of(Kind::openArchive);
        action.url = std::move(archive);
        return action;
    }
    [[nodiscard]] static PendingPasswordAction extract(ExtractRequest request) {
        PendingPasswordAction action = of(Kind::extract);
        action.selectedOnly = !request.entries.empty();
        action.extraction = std::move(request);
        return action;
    }
    [[nodiscard]] static PendingPasswordAction previewEntry(ArchiveEntry entry) {
        return of(Kind::previewEntry, std::move(entry));
    }
    [[nodiscard]] static PendingPasswordAction openEntryDirectly(ArchiveEntry entry) {
        return of(Kind::openEntryDirectly, std::move(entry));
    }
    [[nodiscard]] static PendingPasswordAction computeChecksums(ArchiveEntry entry) {
        return of(Kind::computeChecksums, std::move(entry));
    }
    [[nodiscard]] static PendingPasswordAction convertArchive(QString destination) {
        PendingPasswordAction action = of(Kind::convertArchive);
        action.url = std::move(destination);
        return action;
    }
    [[nodiscard]] static PendingPasswordAction testArchive() { return of(Kind::testArchive); }
    [[nodiscard]] static PendingPasswordAction addFiles(QStringList files) {
        PendingPasswordAction action = of(Kind::addFiles);
        action.files = std::move(files);
        return action;
    }
    [[nodiscard]] static PendingPasswordAction deleteEntries(std::vector<ArchiveEntry> entries) {
        PendingPasswordAction action = of(Kind::deleteEntries);
        action.entries = std::move(entries);
        return action;
    }

    // The same action, for `owner`'s archive.
    [[nodiscard]] PendingPasswordAction forTab(std::weak_ptr<ArchiveTabSession> owner) && {
        tab = std::move(owner);
        return std::move(*this);
    }

private:
    [[nodiscard]] static PendingPasswordAction of(
        Kind kind, std::optional<ArchiveEntry> entry = std::nullopt) {
        PendingPasswordAction action;
        action.kind = kind;
        action.entry = std::move(entry);
        return action;
    }
};

}  // namespace kelvane::app
