// One open archive in its tab, and everything that belongs to it alone: the listing it shows,
// where the user is in it, its password, its cache folder and the work running for it. A
// listing read again makes a new session in the same place with the same id, so whatever was
// started for the earlier reading can tell that its session is gone.
#pragma once

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <string>

#include "model/ArchiveEditSupport.hpp"
#include "model/ArchiveListing.hpp"
#include "state/TabBrowsingState.hpp"
#include "state/TabWork.hpp"

namespace kelvane::app {

// Where an archive opened from inside another one came from.
struct NestedArchiveOrigin {
    // The chain of archives it lies in, outermost first, ending with its own name:
    // "outer.zip › inner.tar.gz".
    QString title;
    // The folder of the outermost archive on disk: where extractions go by default.
    QString outerFolder;
    // The tab it was opened from, and the entry it is there.
    QUuid outerTabID;
    QString entryID;
};

class ArchiveTabSession final {
public:
    // A tab for `listing`, opened with `password`, at `browsing`'s place in it, keeping its
    // extracted copies in `cacheDir`.
    ArchiveTabSession(QUuid tabID, ArchiveListing shown, std::optional<std::string> password,
                      QString cacheFolder, TabBrowsingState browsing,
                      std::optional<NestedArchiveOrigin> origin = std::nullopt);
    ArchiveTabSession(const ArchiveTabSession&) = delete;
    ArchiveTabSession& operator=(const ArchiveTabSession&) = delete;

    const QUuid id;
    // Set for an archive opened from inside another one, which is shown read-only.
    const std::optional<NestedArchiveOrigin> nesting;
    // The archive's file name, or the chain of archives it lies in.
    const QString title;
    // The archive's path as its listing reports it.
    const QString url;
    const ArchiveListing listing;
    // Which changes the archive takes.
    const ArchiveEditSupport editSupport;
    // The tab's own folder for extracted copies, below the session's cache root.
    const QString cacheDir;

    TabBrowsingState browsing;
    std::optional<std::string> sessionPassword;
    // Stopped when the tab closes or its listing is replaced.
    const std::shared_ptr<TabWork> work;

    // The folder that holds the archive (for an archive inside another one, the folder of
    // the outermost one).
    [[nodiscard]] QString archiveFolder() const;
};

}  // namespace kelvane::app
