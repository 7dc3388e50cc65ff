// Saving what can be read of a damaged or truncated archive: offered where the damage is
// told (a refused opening, an archive read only in part), and run as one operation.
#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ArchiveExtractor.hpp"
#include "engine/ArchiveFailureDiagnosis.hpp"
#include "engine/FreeName.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "state/ArchiveViewModel.hpp"
#include "state/DesktopServices.hpp"
#include "state/EngineFailure.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

QString savedText(const SalvageReport& report) {
    QString text = ViewModelText::t("Files saved: ", "Kurtarılan dosya: ") +
                   QString::number(report.filesSaved) + QStringLiteral(" (") +
                   ViewModelText::from(ByteSizeFormatter::format(report.bytesSaved)) +
                   QStringLiteral(")");
    if (report.filesRemoved > 0) {
        text += ViewModelText::t("; files that could not be finished were removed: ",
                                 "; tamamlanamayan dosyalar silindi: ") +
                QString::number(report.filesRemoved);
    }
    return report.archiveWasDamaged ? ViewModelText::from(report.damage) + QStringLiteral("\n") + text
                                     : text;
}

}  // namespace

bool ArchiveViewModel::canSalvageShownArchive() const {
    return activeTab_ && isShownArchiveDamaged() && !activeTab_->nesting;
}

void ArchiveViewModel::salvageShownArchive() {
    if (!canSalvageShownArchive()) return;
    salvageArchive(activeTab_->url, activeTab_->sessionPassword);
}

void ArchiveViewModel::offerSalvage(const QString& text, const QString& path,
                                    const std::optional<std::string>& password) {
    const QString name = QFileInfo(path).fileName();
    if (nestedOrigins_.contains(QDir::cleanPath(path))) {
        // A copy in the cache: nothing saved beside it would reach the user.
        showNotice({text, true, name, {}});
        return;
    }
    showNotice({text,
                true,
                name,
                {{ViewModelText::t("Extract What Can Be Read", "Okunabileni Çıkar"),
                  [this, path, password] { salvageArchive(path, password); }}}});
}

void ArchiveViewModel::salvageArchive(const QString& path,
                                      const std::optional<std::string>& password) {
    const QString name = QFileInfo(path).fileName();
    Operation<SalvageReport> salvage;
    // The tool reads until the damage; how far that is, nobody knows beforehand.
    salvage.busy = BusyDisplay{ViewModelText::t("Extracting archive…", "Arşiv çıkarılıyor…"),
                               name, 0, false};
    salvage.subject = name;
    salvage.work = [engine = engine_, archive = std::filesystem::path(path.toStdString()),
                    password](const OperationContext& context) {
        // Beside the archive, in a folder named after it, or a fresh one beside that when
        // it is taken (by an earlier salvage, say): what is already there would otherwise
        // keep the new files out, and the report would tell of nothing saved.
        std::filesystem::path folder =
            archive.parent_path() / ArchiveExtractor::cleanArchiveBaseName(archive);
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(folder, ignored))) {
            folder = FreeName::beside(folder);
        }
        const ExtractArchiveOptions options(folder, false, ExtractOverwriteMode::autoRename,
                                            password);
        return engine.salvage(archive, options, context.token, context.progress);
    };
    salvage.succeeded = [this, name](SalvageReport& report) {
        const QString folder = QString::fromStdString(report.destination.string());
        // A result to read and act on: it stays until dismissed.
        showNotice({savedText(report),
                    report.archiveWasDamaged,
                    name,
                    {{ViewModelText::t("Show in File Manager", "Dosya Yöneticisinde Göster"),
                      [this, folder] { desktop_.openFolder(folder); }}}});
    };
    salvage.whenCancelled = OperationRules::WhenCancelled::saysCancelled;
    runner_.run(std::move(salvage));
}

}  // namespace kelvane::app
