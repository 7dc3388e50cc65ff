#include "state/ArchiveTabSession.hpp"

#include <QFileInfo>
#include <utility>

namespace kelvane::app {

ArchiveTabSession::ArchiveTabSession(QUuid tabID, ArchiveListing shown,
                                     std::optional<std::string> password, QString cacheFolder,
                                     TabBrowsingState startingPlace)
    : id(tabID),
      title(QFileInfo(QString::fromStdString(shown.info().url.string())).fileName()),
      url(QString::fromStdString(shown.info().url.string())),
      listing(std::move(shown)),
      cacheDir(std::move(cacheFolder)),
      browsing(std::move(startingPlace)),
      sessionPassword(std::move(password)),
      work(std::make_shared<TabWork>(cacheDir)) {}

QString ArchiveTabSession::archiveFolder() const {
    return QFileInfo(url).absolutePath();
}

}  // namespace kelvane::app
