// What the extract, create and convert sheets edit: the extract sheet's choices, the sources
// of a new archive and the options shared by the create and convert sheets, and whether each
// sheet shows. The sheets bind these both ways; the actions read them when they start.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>

#include "model/CreateArchiveOptions.hpp"
#include "state/ExtractChoices.hpp"

namespace kelvane::app {

class SheetOptions final : public QObject {
    Q_OBJECT

public:
    explicit SheetOptions(QObject* parent = nullptr);

    // --- Extract sheet ---
    [[nodiscard]] bool showExtractSheet() const { return showExtractSheet_; }
    [[nodiscard]] bool extractSelectedOnly() const { return extractSelectedOnly_; }
    [[nodiscard]] const ExtractChoices& extractChoices() const { return extractChoices_; }
    [[nodiscard]] const QString& extractPasswordInput() const { return extractPasswordInput_; }
    void setShowExtractSheet(bool show);
    void setExtractSelectedOnly(bool selectedOnly);
    void setExtractDestination(const QString& folder);
    void setExtractSmartSubfolder(bool smart);
    void setExtractOverwriteMode(ExtractOverwritePolicy mode);
    void setExtractOpenInFinder(bool open);
    void setExtractPasswordInput(const QString& password);
    // Opens the extract sheet on `folder` with `password`; the other choices keep their
    // last values.
    void presentExtractSheet(bool selectedOnly, const QString& folder, const QString& password);

    // --- Create and convert sheets ---
    [[nodiscard]] bool showCreateSheet() const { return showCreateSheet_; }
    [[nodiscard]] bool showConvertSheet() const { return showConvertSheet_; }
    [[nodiscard]] const QStringList& createSourceURLs() const { return createSourceURLs_; }
    [[nodiscard]] const CreateArchiveOptions& createOptions() const { return createOptions_; }
    void setShowCreateSheet(bool show);
    void setShowConvertSheet(bool show);
    void setCreateSourceURLs(const QStringList& sources);
    void setCreateOptions(const CreateArchiveOptions& options);
    // The create sheet starts from ZIP at the normal level; its sources stay.
    void presentCreateSheet();
    // The convert sheet starts from 7z at the normal level.
    void presentConvertSheet();
    // Adds chosen files and folders, leaving out those already among the sources.
    void appendCreateSources(const QList<QUrl>& chosen);
    void removeCreateSource(int position);
    // The names the save panels propose.
    [[nodiscard]] QString proposedCreateArchiveName() const;
    [[nodiscard]] QString proposedConvertArchiveName(const std::filesystem::path& archive) const;

signals:
    void showExtractSheetChanged();
    void extractSelectedOnlyChanged();
    void extractDestinationChanged();
    void extractSmartSubfolderChanged();
    void extractOverwriteModeChanged();
    void extractOpenInFinderChanged();
    void extractPasswordInputChanged();
    void showCreateSheetChanged();
    void showConvertSheetChanged();
    void createSourceURLsChanged();
    void createOptionsChanged();

private:
    bool showExtractSheet_ = false;
    bool extractSelectedOnly_ = false;
    ExtractChoices extractChoices_;
    QString extractPasswordInput_;
    bool showCreateSheet_ = false;
    bool showConvertSheet_ = false;
    QStringList createSourceURLs_;
    CreateArchiveOptions createOptions_;
};

}  // namespace kelvane::app
