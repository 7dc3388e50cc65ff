/*
 * Builds a tab's session from a listing. A nested archive takes its title from its origin and is
 * read-only; any other archive takes its file name as title and asks the engine what it can
 * change.
 */
#include "state/ArchiveTabSession.hpp"

#include <QFileInfo>
#include <utility>

#include "engine/ArchiveEngineService.hpp"
#include "localization/S.hpp"

namespace kelvane::app {
namespace {

ArchiveEditSupport readOnlyInside() {
    ArchiveEditSupport support;
    support.readOnlyReason = S::t(
        "This archive lies inside another archive and opens read-only. Extract it to change it.",
        "Bu arşiv başka bir arşivin içinde olduğundan salt okunur açılır. Değiştirmek için "
        "önce çıkarın.");
    return support;
}

}  // namespace

// Initializers run in declaration order, not in this list's order. url reads shown before shown is
// moved into listing, so editSupport must read listing and not shown. work is given cacheDir after
// cacheDir is set.
ArchiveTabSession::ArchiveTabSession(QUuid tabID, ArchiveListing shown,
                                     std::optional<std::string> password, QString cacheFolder,
                                     TabBrowsingState startingPlace,
                                     std::optional<NestedArchiveOrigin> origin)
    : id(tabID),
      nesting(std::move(origin)),
      title(nesting ? nesting->title
                    : QFileInfo(QString::fromStdString(shown.info().url.string())).fileName()),
      url(QString::fromStdString(shown.info().url.string())),
      listing(std::move(shown)),
      editSupport(nesting ? readOnlyInside() : ArchiveEngineService().editSupport(listing)),
      cacheDir(std::move(cacheFolder)),
      browsing(std::move(startingPlace)),
      sessionPassword(std::move(password)),
      work(std::make_shared<TabWork>(cacheDir)) {}

QString ArchiveTabSession::archiveFolder() const {
    if (nesting) return nesting->outerFolder;
    return QFileInfo(url).absolutePath();
}

}  // namespace kelvane::app
