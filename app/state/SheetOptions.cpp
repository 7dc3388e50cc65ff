/*
 * Holds the extract, create and convert sheet choices, and turns choices into proposed archive
 * names. Every setter writes through assign and emits its own change signal only when the value
 * really differs, so two-way bindings do not loop. The present… methods load the starting values
 * through those same setters and only then set the show flag. That way a sheet appearing already
 * sees its values.
 */
#include "state/SheetOptions.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "engine/ArchiveEngineService.hpp"

namespace kelvane::app {
namespace {

// Writes `value` into `member`, answering whether it changed.
template <class T>
bool assign(T& member, const T& value) {
    // Needs T to have operator==; an equal value leaves the member and its signal untouched.
    if (member == value) return false;
    member = value;
    return true;
}

QString extensionOf(const ArchiveCreateFormat& format) {
    const std::string_view extension = format.fileExtension();
    // The format's extension is taken as UTF-8 bytes with an explicit length, so it needs no
    // terminating zero.
    return QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
}

QString standardized(const QString& path) {
    // Makes a relative path absolute and removes "." and ".." parts. This lets "a/../b" and "b"
    // count as the same source.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

SheetOptions::SheetOptions(QObject* parent) : QObject(parent) {
    // The extract destination starts as the Downloads folder under the home folder; the other
    // extract choices keep ExtractChoices' defaults.
    extractChoices_.destination = QDir(QDir::homePath()).filePath(QStringLiteral("Downloads"));
}

// --- Extract sheet --------------------------------------------------------------------

void SheetOptions::setShowExtractSheet(bool show) {
    if (assign(showExtractSheet_, show)) emit showExtractSheetChanged();
}
void SheetOptions::setExtractSelectedOnly(bool selectedOnly) {
    if (assign(extractSelectedOnly_, selectedOnly)) emit extractSelectedOnlyChanged();
}
void SheetOptions::setExtractDestination(const QString& folder) {
    if (assign(extractChoices_.destination, folder)) emit extractDestinationChanged();
}
void SheetOptions::setExtractSmartSubfolder(bool smart) {
    if (assign(extractChoices_.smartSubfolder, smart)) emit extractSmartSubfolderChanged();
}
void SheetOptions::setExtractOverwriteMode(ExtractOverwritePolicy mode) {
    if (assign(extractChoices_.overwriteMode, mode)) emit extractOverwriteModeChanged();
}
void SheetOptions::setExtractOpenInFinder(bool open) {
    if (assign(extractChoices_.revealWhenDone, open)) emit extractOpenInFinderChanged();
}
void SheetOptions::setExtractPasswordInput(const QString& password) {
    if (assign(extractPasswordInput_, password)) emit extractPasswordInputChanged();
}

// The three values are set before the show flag, so anything reacting to the sheet appearing reads
// the new folder and password.
void SheetOptions::presentExtractSheet(bool selectedOnly, const QString& folder,
                                       const QString& password) {
    setExtractSelectedOnly(selectedOnly);
    setExtractDestination(folder);
    setExtractPasswordInput(password);
    setShowExtractSheet(true);
}

// --- Create and convert sheets --------------------------------------------------------

void SheetOptions::setShowCreateSheet(bool show) {
    if (assign(showCreateSheet_, show)) emit showCreateSheetChanged();
}
void SheetOptions::setShowConvertSheet(bool show) {
    if (assign(showConvertSheet_, show)) emit showConvertSheetChanged();
}
void SheetOptions::setCreateSourceURLs(const QStringList& sources) {
    if (assign(createSourceURLs_, sources)) emit createSourceURLsChanged();
}
void SheetOptions::setCreateOptions(const CreateArchiveOptions& options) {
    if (assign(createOptions_, options)) emit createOptionsChanged();
}

void SheetOptions::presentCreateSheet() {
    // Resets every option to CreateArchiveOptions' defaults, while createSourceURLs_ is left as it
    // was.
    setCreateOptions(CreateArchiveOptions{});
    setShowCreateSheet(true);
}

void SheetOptions::presentConvertSheet() {
    CreateArchiveOptions options;
    // Converting starts from 7z, whatever format the create sheet last used.
    options.format = ArchiveCreateFormat::sevenZ;
    options.compressionLevel = CompressionLevel::normal;
    setCreateOptions(options);
    setShowConvertSheet(true);
}

void SheetOptions::appendCreateSources(const QList<QUrl>& chosen) {
    // An empty choice returns before anything is copied, so no signal is sent.
    if (chosen.isEmpty()) return;
    // Taken once before the loop: a source chosen twice in one go is kept twice only if
    // the panel gave it twice.
    QSet<QString> known;
    // Compares standardized forms, while the stored and appended paths stay as given.
    for (const QString& source : createSourceURLs_) known.insert(standardized(source));
    QStringList sources = createSourceURLs_;
    for (const QUrl& url : chosen) {
        const QString path = url.toLocalFile();
        // The path is not added to `known`, so the same file twice in `chosen` is appended twice.
        if (!known.contains(standardized(path))) sources.push_back(path);
    }
    setCreateSourceURLs(sources);
}

void SheetOptions::removeCreateSource(int position) {
    // An out-of-range position is ignored rather than reported.
    if (position < 0 || position >= createSourceURLs_.size()) return;
    QStringList sources = createSourceURLs_;
    sources.removeAt(position);
    setCreateSourceURLs(sources);
}

QString SheetOptions::proposedCreateArchiveName() const {
    QString base = QStringLiteral("Archive");
    // With zero sources or several, the proposed base is "Archive".
    if (createSourceURLs_.size() == 1) {
        // The name without its last extension; a folder keeps its whole name.
        const QFileInfo source(createSourceURLs_.front());
        // A path ending in a separator has an empty fileName, so the folder's dirName is used. For
        // example, "/x/photos/" gives "photos".
        const QString name =
            source.fileName().isEmpty() ? QDir(source.filePath()).dirName() : source.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The dot must come after the first character, so ".profile" keeps its whole name.
        // "report.tar.gz" becomes "report.tar", and "notes.txt" becomes "notes".
        base = dot > 0 ? name.left(dot) : name;
    }
    return base + QLatin1Char('.') + extensionOf(createOptions_.format);
}

QString SheetOptions::proposedConvertArchiveName(const std::filesystem::path& archive) const {
    // Example: an archive whose cleaned base name is "backup" is proposed as "backup-converted."
    // followed by the current format's extension.
    return QString::fromStdString(ArchiveEngineService::cleanArchiveBaseName(archive)) +
           QStringLiteral("-converted.") + extensionOf(createOptions_.format);
}

}  // namespace kelvane::app
