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

#include "model/ArchiveListing.hpp"
#include "state/TabBrowsingState.hpp"
#include "state/TabWork.hpp"

namespace kelvane::app {

class ArchiveTabSession final {
public:
    // A tab for `listing`, opened with `password`, at `browsing`'s place in it, keeping its
    // extracted copies in `cacheDir`.
    ArchiveTabSession(QUuid tabID, ArchiveListing shown, std::optional<std::string> password,
                      QString cacheFolder, TabBrowsingState browsing);
    ArchiveTabSession(const ArchiveTabSession&) = delete;
    ArchiveTabSession& operator=(const ArchiveTabSession&) = delete;

    const QUuid id;
    // The archive's file name.
    const QString title;
    // The archive's path as its listing reports it.
    const QString url;
    const ArchiveListing listing;
    // The tab's own folder for extracted copies, below the session's cache root.
    const QString cacheDir;

    TabBrowsingState browsing;
    std::optional<std::string> sessionPassword;
    // Stopped when the tab closes or its listing is replaced.
    const std::shared_ptr<TabWork> work;

    // The folder that holds the archive.
    [[nodiscard]] QString archiveFolder() const;
};

}  // namespace kelvane::app
