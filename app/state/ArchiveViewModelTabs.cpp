// Opening archives into tabs, and switching and closing tabs.
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "index/ArchiveDirectoryIndex.hpp"
#include "platform/LocaleNumberFormat.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/EngineFailure.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Where a newly opened archive starts: inside its single top folder, when it has one.
TabBrowsingState startingPlace(const ArchiveListing& listing) {
    TabBrowsingState place;
    if (const auto root = listing.tree()->singleRootFolderName()) {
        place.currentFolderPath =
            QString::fromUtf8(root->data(), static_cast<qsizetype>(root->size()));
        place.expandedFolders.insert(place.currentFolderPath);
    }
    return place;
}

}  // namespace

void ArchiveViewModel::openArchive(const QString& path,
                                   const std::optional<std::string>& password) {
    readArchive(path, password, false);
}

void ArchiveViewModel::reloadArchive() {
    if (!activeTab_) return;
    readArchive(activeTab_->url, activeTab_->sessionPassword, true);
}

void ArchiveViewModel::chooseNameEncoding(std::optional<NameEncoding> encoding) {
    if (!activeTab_) return;
    const QString path = activeTab_->url;
    if (encoding) {
        nameEncodingChoices_.insert_or_assign(path, *encoding);
    } else {
        nameEncodingChoices_.erase(path);
    }
    readArchive(path, activeTab_->sessionPassword, true);
}

std::optional<NameEncoding> ArchiveViewModel::chosenNameEncoding() const {
    if (!activeTab_) return std::nullopt;
    const auto found = nameEncodingChoices_.find(activeTab_->url);
    if (found == nameEncodingChoices_.end()) return std::nullopt;
    return found->second;
}

void ArchiveViewModel::readArchive(const QString& path, const std::optional<std::string>& password,
                                   bool evenIfShown) {
    const QString standardized = standardizedPath(path);
    if (!QFileInfo::exists(standardized)) {
        showNotice({ViewModelText::t("Archive file not found.", "Arşiv dosyası bulunamadı."),
                    true,
                    QFileInfo(standardized).fileName(),
                    {}});
        return;
    }
    if (!password && !evenIfShown) {
        if (const auto position = tabs_.positionOfURL(standardized)) {
            switchToTab(tabs_[*position].id);
            return;
        }
    }
    const QString fileName = QFileInfo(standardized).fileName();
    Operation<ArchiveListing> opening;
    opening.busy = BusyDisplay{ViewModelText::t("Reading archive headers…", "Arşiv okunuyor…"),
                               fileName, 0, false};
    std::optional<NameEncoding> nameEncoding;
    if (const auto chosen = nameEncodingChoices_.find(standardized);
        chosen != nameEncodingChoices_.end()) {
        nameEncoding = chosen->second;
    }
    opening.subject = fileName;
    opening.work = [engine = engine_, archive = standardized.toStdString(), password, fileName,
                    language = language_, nameEncoding](const OperationContext& context) {
        return engine.listArchive(
            archive, password, context.token,
            [show = context.showDetail, fileName, language](std::int64_t count) {
                show([fileName, language, count] {
                    const QString grouped = QString::fromStdString(
                        LocaleNumberFormat::groupedDecimal(count, language.locale()));
                    return fileName + QStringLiteral(" · ") + grouped +
                           ViewModelText::t(" files indexed…", " dosya okundu…");
                });
            },
            nameEncoding);
    };
    opening.succeeded = [this, password](ArchiveListing& listing) {
        installOpenedArchive(listing, password);
    };
    // A damaged or truncated archive that cannot be listed may still give up what comes
    // before the damage: the notice offers to save it.
    opening.failed = [this, standardized, password](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ArchiveEngineError& error) {
            if (error.kind() != ArchiveEngineError::Case::processFailed ||
                !ArchiveFailureDiagnosis::saysDamaged(error.payload())) {
                return false;
            }
            offerSalvage(EngineFailure::text(failure), standardized, password);
            return true;
        } catch (...) {
            return false;
        }
    };
    // The archive is not open yet: a password typed for it belongs to no tab until then.
    opening.resumeAfterPassword = PendingPasswordAction::openArchive(standardized);
    opening.passwordWasGiven = password.has_value();
    runner_.run(std::move(opening));
}

void ArchiveViewModel::installOpenedArchive(const ArchiveListing& listing,
                                            const std::optional<std::string>& password) {
    const QString url = QString::fromStdString(listing.info().url.string());
    const std::optional<std::size_t> replaced = tabs_.positionOfURL(url);
    std::optional<NestedOpening> nested;
    if (const auto found = nestedOrigins_.find(QDir::cleanPath(url)); found != nestedOrigins_.end()) {
        nested = found->second;
    }
    std::shared_ptr<ArchiveTabSession> tab;
    if (nested) {
        // Shown read-only: nothing may change a copy that is not the user's file.
        ArchiveInfo info = listing.info();
        info.isModifiable = false;
        tab = std::make_shared<ArchiveTabSession>(
            replaced ? tabs_[*replaced].id : QUuid::createUuid(),
            ArchiveListing(info, listing.entries(), listing.tree()), password, nested->folder,
            startingPlace(listing), nested->origin);
    } else {
        tab = std::make_shared<ArchiveTabSession>(
            replaced ? tabs_[*replaced].id : QUuid::createUuid(), listing, password,
            cache_.newTabFolder(), startingPlace(listing));
    }
    if (replaced) {
        // Whatever still runs for the earlier reading stops and reports nothing.
        tabs_.sessionAt(*replaced)->work->end();
        tabs_.replace(*replaced, tab);
    } else {
        tabs_.append(tab);
    }
    emit tabsChanged();
    activate(tab);
    if (listing.info().isDamaged) {
        const ArchiveInfo& info = listing.info();
        offerSalvage(ViewModelText::from(info.damageReport.empty()
                                             ? ArchiveFailureDiagnosis::damagedText(info.url, {})
                                             : info.damageReport),
                     url, password);
    }
    // A copy inside the cache is no archive to come back to.
    if (!nested) rememberRecent(url);
    // After a change the user is brought back to where they were, the changed entry selected.
    if (const auto place = placesAfterReading_.find(url); place != placesAfterReading_.end()) {
        const PlaceAfterReading after = place->second;
        placesAfterReading_.erase(place);
        if (tab->listing.tree()->hasFolder(after.folder.toStdString()) || after.folder.isEmpty()) {
            navigateToFolder(after.folder);
        }
        if (!after.selected.isEmpty() && tab->listing.tree()->entry(after.selected.toStdString())) {
            setSelectionIDs({after.selected.toStdString()});
        }
        return;
    }
    // The first file is selected, as the start of whatever the user selects next; a solid
    // archive opens with nothing selected, since previewing in it means unpacking it.
    if (!listing.info().isSolid && browser_.selectFirstFile()) previewSelection();
}

void ArchiveViewModel::showListing(const ArchiveListing& listing) {
    installOpenedArchive(listing, std::nullopt);
}

void ArchiveViewModel::activate(std::shared_ptr<ArchiveTabSession> tab) {
    const std::optional<QUuid> before = activeTabID();
    activeTab_ = tab;
    if (activeTabID() != before) emit activeTabIDChanged();
    if (tab) sheets_.setExtractDestination(tab->archiveFolder());
    previewer_.show(tab);
    browser_.show(std::move(tab));
}

void ArchiveViewModel::switchToTab(const QUuid& id) {
    if (activeTab_ && activeTab_->id == id) return;
    const std::optional<std::size_t> position = tabs_.positionOf(id);
    if (!position) return;
    activate(tabs_.sessionAt(*position));
    // The single selected entry is previewed again.
    if (browser_.primarySelectedEntry()) previewSelection();
}

void ArchiveViewModel::closeTab(const QUuid& id) {
    const std::optional<std::size_t> position = tabs_.positionOf(id);
    if (!position) return;
    const std::shared_ptr<ArchiveTabSession> closing = tabs_.sessionAt(*position);
    discardChanges(closing->id);
    edited_.forgetTab(closing->id);
    nestedOrigins_.erase(QDir::cleanPath(closing->url));
    tabs_.remove(*position);
    emit tabsChanged();
    // Its running work stops, reports nothing, and takes back what it wrote into the folder.
    closing->work->endAndRemoveFolder();
    if (closing != activeTab_) return;
    if (tabs_.empty()) {
        activate(nullptr);
        return;
    }
    activate(tabs_.sessionAt(std::min(*position, tabs_.size() - 1)));
    if (browser_.primarySelectedEntry()) previewSelection();
}

}  // namespace kelvane::app
