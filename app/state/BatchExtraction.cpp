/*
 * Extracts a list of archives one after another, each first listed and then extracted beside
 * itself, and keeps one outcome per archive. Control runs start, beginArchive, readCurrent,
 * extractCurrent, then goOn to the next archive or to finish; every background failure goes
 * through handleFailure. That step may pause in the askingPassword phase until submitPassword or
 * skipArchive is called, or it may record a failure and move on. Outcomes are appended in archive
 * order, so an outcome's position in outcomes_ matches the archive's position in archives_. While
 * a task runs, cancel only stops the tool, and the batch ends when that task's outcome arrives.
 */
#include "state/BatchExtraction.hpp"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "engine/ArchiveEngineError.hpp"
#include "engine/ProgressThrottle.hpp"
#include "localization/AppLanguage.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "platform/LocaleNumberFormat.hpp"
#include "process/ProcessCancellationToken.hpp"
#include "state/BackgroundTask.hpp"
#include "state/EngineFailure.hpp"
#include "state/PasswordRetry.hpp"
#include "state/ViewModelText.hpp"

namespace kelvane::app {
namespace {

std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Grouped in the current application language's locale, for the counts shown in positionText and
// summaryText.
QString number(std::int64_t value) {
    return QString::fromStdString(
        LocaleNumberFormat::groupedDecimal(value, AppLanguage::current().locale()));
}

// Resolved once, at construction, against the working directory of that moment.
QStringList absolutePaths(const QStringList& archives) {
    QStringList absolute;
    absolute.reserve(archives.size());
    for (const QString& archive : archives) absolute << QFileInfo(archive).absoluteFilePath();
    return absolute;
}

}  // namespace

BatchExtraction::BatchExtraction(const QStringList& archives, QObject* parent)
    : QObject(parent), archives_(absolutePaths(archives)) {}

// Stops a tool that is still running. Its outcome is then dropped, because this object was the
// delivery context.
BatchExtraction::~BatchExtraction() {
    if (token_) token_->cancel();
}

// --- Values ---------------------------------------------------------------------------

QString BatchExtraction::currentArchive() const {
    // Out of range, as before any archive has begun, gives an empty path.
    if (index_ < 0 || index_ >= archives_.size()) return {};
    return archives_.at(index_);
}

QString BatchExtraction::currentArchiveName() const {
    return QFileInfo(currentArchive()).fileName();
}

std::vector<ArchiveExtractionOutcome> BatchExtraction::problems() const {
    std::vector<ArchiveExtractionOutcome> found;
    std::copy_if(outcomes_.begin(), outcomes_.end(), std::back_inserter(found),
                 [](const ArchiveExtractionOutcome& outcome) { return outcome.needsAttention(); });
    return found;
}

int BatchExtraction::extractedCount() const {
    return static_cast<int>(std::count_if(
        outcomes_.begin(), outcomes_.end(), [](const ArchiveExtractionOutcome& outcome) {
            return outcome.kind == ArchiveExtractionOutcome::Kind::extracted;
        }));
}

// Cancellation outranks the counts: with three archives, three extracted gives kExitAllExtracted
// and two gives kExitSomeNotExtracted.
int BatchExtraction::exitCode() const {
    if (cancelRequested_) return kExitCancelled;
    return extractedCount() == archives_.size() ? kExitAllExtracted : kExitSomeNotExtracted;
}

QString BatchExtraction::titleText() const {
    switch (phase_) {
        case Phase::cancelling:
            return ViewModelText::t("Cancelling…", "İptal ediliyor…");
        case Phase::finished:
            if (cancelRequested_) {
                return ViewModelText::t("Extraction cancelled", "Çıkarma iptal edildi");
            }
            if (extractedCount() == archives_.size()) {
                return ViewModelText::t("Extraction finished", "Çıkarma tamamlandı");
            }
            return archives_.size() == 1 ? ViewModelText::t("The archive could not be extracted",
                                                            "Arşiv çıkarılamadı")
                                         : ViewModelText::t("Some archives could not be extracted",
                                                            "Bazı arşivler çıkarılamadı");
        case Phase::idle:
        case Phase::reading:
        case Phase::extracting:
        case Phase::askingPassword:
            break;
    }
    return archives_.size() == 1
               ? ViewModelText::t("Extracting archive…", "Arşiv çıkarılıyor…")
               : ViewModelText::t("Extracting archives…", "Arşivler çıkarılıyor…");
}

// Numbers go through number(), so they are grouped for the locale.
QString BatchExtraction::positionText() const {
    // A lone archive needs no count: its name says which one is worked on.
    if (index_ < 0 || archives_.size() < 2) return {};
    // The numbers go into the translated sentence: word order differs between languages.
    return ViewModelText::t("Archive %1 of %2", "Arşiv %1 / %2")
        .arg(number(currentPosition()), number(archives_.size()));
}

QString BatchExtraction::summaryText() const {
    if (archives_.size() < 2) return {};
    return ViewModelText::t("%1 of %2 archives extracted.", "%2 arşivden %1 tanesi çıkarıldı.")
        .arg(number(extractedCount()), number(archives_.size()));
}

// --- Actions --------------------------------------------------------------------------

void BatchExtraction::start() {
    // Only the first call starts the batch.
    if (phase_ != Phase::idle) return;
    // With no archives the batch finishes at once, and exitCode reports all extracted, since 0
    // equals 0.
    if (archives_.isEmpty()) {
        finish();
        return;
    }
    beginArchive(0);
}

void BatchExtraction::submitPassword(const QString& password) {
    // An empty password is ignored, and the batch keeps waiting.
    if (phase_ != Phase::askingPassword || password.isEmpty()) return;
    password_ = password.toStdString();
    // An archive whose names were readable only needs the extraction again.
    if (listing_) {
        extractCurrent();
    } else {
        readCurrent();
    }
}

void BatchExtraction::skipArchive() {
    // Only meaningful while waiting for a password; it records a skip and moves to the next
    // archive.
    if (phase_ != Phase::askingPassword) return;
    record(ArchiveExtractionOutcome::Kind::skipped,
           ViewModelText::t("Skipped: no password was given.", "Atlandı: parola girilmedi."));
    goOn();
}

void BatchExtraction::cancel() {
    // A second cancel, or one after the end, does nothing.
    if (phase_ == Phase::finished || cancelRequested_) return;
    cancelRequested_ = true;
    // No task runs in these phases, so nothing has to be waited for.
    if (phase_ == Phase::idle || phase_ == Phase::askingPassword) {
        finishCancelled();
        return;
    }
    // The outcome of the running task still arrives, after the engine took back what the
    // stopped tool wrote; only then is the batch over.
    setPhase(Phase::cancelling);
    if (token_) token_->cancel();
}

// --- Steps ----------------------------------------------------------------------------

void BatchExtraction::beginArchive(int index) {
    // The password is reset here, so it never carries over to the next archive.
    index_ = index;
    listing_.reset();
    password_.reset();
    setPasswordError(std::nullopt);
    emit currentArchiveChanged();
    readCurrent();
}

void BatchExtraction::readCurrent() {
    setPhase(Phase::reading);
    setProgress(std::nullopt);
    // A fresh token for each task, so that cancel reaches the running one and late progress from
    // an earlier run can be told apart.
    token_ = std::make_shared<ProcessCancellationToken>();
    const ArchiveEngineService engine = engine_;
    BackgroundTask::run(
        this,
        [engine, archive = toPath(currentArchive()), password = password_, token = token_](
            const TaskHandle&) { return engine.listArchive(archive, password, token, {}); },
        [this](TaskOutcome<ArchiveListing> outcome) {
            if (!outcome.succeeded()) {
                handleFailure(outcome.failure);
                return;
            }
            // The listing is kept even when cancelling; submitPassword uses its presence to skip a
            // second reading.
            listing_ = std::move(*outcome.value);
            // A cancel that came while listing succeeded stops the batch before extraction begins.
            if (cancelRequested_) {
                finishCancelled();
                return;
            }
            extractCurrent();
        });
}

void BatchExtraction::extractCurrent() {
    setPhase(Phase::extracting);
    setProgress(0.0);
    setPasswordError(std::nullopt);
    token_ = std::make_shared<ProcessCancellationToken>();
    // Beside the archive, in a folder named after it unless the archive holds one folder
    // only. Files of the user already there are never replaced: whatever the archive holds
    // under a name that exists is written under a new name instead ("name_1"), so a second
    // Extract Here of the same archive, or a folder that happens to share its name, loses
    // nothing. Skipping would lose the archive's version silently; overwriting, the user's.
    const ExtractArchiveOptions options(toPath(QFileInfo(currentArchive()).absolutePath()),
                                        /*useSmartSubfolder=*/true,
                                        ExtractOverwriteMode::autoRename, password_);
    // The progress callback runs on the worker's thread and may outlive this object, hence the
    // guarded pointer.
    QPointer<BatchExtraction> self(this);
    const TokenPointer token = token_;
    ProgressHandler progress =
        ProgressThrottle::wrap([self, token](double fraction, std::string /*detail*/) {
            if (self.isNull()) return;
            BackgroundTask::post(self.data(), [self, token, fraction] {
                // A late report of an earlier run must not move the bar of this one.
                if (self.isNull() || self->token_ != token || self->phase_ != Phase::extracting) {
                    return;
                }
                self->setProgress(std::clamp(fraction, 0.0, 1.0));
            });
        });
    const ArchiveEngineService engine = engine_;
    BackgroundTask::run(
        this,
        [engine, listing = *listing_, options, token, progress](const TaskHandle&) {
            return engine.extract(listing, {}, options, token, progress);
        },
        [this](TaskOutcome<std::filesystem::path> outcome) {
            if (!outcome.succeeded()) {
                handleFailure(outcome.failure);
                return;
            }
            // The bar is set full explicitly, since the last report may stop short of 1.
            setProgress(1.0);
            // Destination is the folder the engine reports it wrote into, which may be a subfolder
            // or a renamed one.
            record(ArchiveExtractionOutcome::Kind::extracted, {},
                   QString::fromStdString(outcome.value->string()));
            goOn();
        });
}

void BatchExtraction::handleFailure(const std::exception_ptr& failure) {
    const auto kind = EngineFailure::kindOf(failure);
    // An engine-side cancellation also marks the batch cancelled, so exitCode and titleText report
    // it as cancelled rather than failed.
    if (cancelRequested_ || kind == ArchiveEngineError::Case::cancelled) {
        cancelRequested_ = true;
        finishCancelled();
        return;
    }
    // PasswordRetry decides from the failure and from whether a password was already tried. Its
    // reason becomes the error shown with the next request.
    if (const std::optional<PasswordRetry> retry =
            PasswordRetry::after(failure, password_.has_value())) {
        askPassword(retry->reason);
        return;
    }
    // Any other failure is recorded with its text, and the batch goes on with the remaining
    // archives.
    record(ArchiveExtractionOutcome::Kind::failed, EngineFailure::text(failure));
    goOn();
}

void BatchExtraction::askPassword(const std::optional<QString>& error) {
    // Progress is cleared before the phase changes, so a waiting prompt shows no bar.
    setProgress(std::nullopt);
    setPasswordError(error);
    setPhase(Phase::askingPassword);
}

void BatchExtraction::record(ArchiveExtractionOutcome::Kind kind, const QString& reason,
                             const QString& destination) {
    const auto position = static_cast<qsizetype>(outcomes_.size());
    // Never records more outcomes than there are archives.
    if (position >= archives_.size()) return;
    outcomes_.push_back({archives_.at(position), kind, reason, destination});
    emit outcomesChanged();
}

void BatchExtraction::goOn() {
    // Dropping the token ends the current run. A late progress post then fails its token
    // comparison and leaves the bar alone.
    token_.reset();
    // A listing of millions of entries is not kept past its archive.
    listing_.reset();
    if (cancelRequested_) {
        finishCancelled();
    } else if (index_ + 1 < archives_.size()) {
        beginArchive(index_ + 1);
    } else {
        finish();
    }
}

void BatchExtraction::finishCancelled() {
    token_.reset();
    listing_.reset();
    const QString reason = ViewModelText::from(ArchiveEngineError::cancelled().errorDescription());
    bool recorded = false;
    // Each archive still without an outcome is marked cancelled. For example, with five archives
    // and two recorded, three cancelled entries are added.
    while (static_cast<qsizetype>(outcomes_.size()) < archives_.size()) {
        const auto position = static_cast<qsizetype>(outcomes_.size());
        outcomes_.push_back(
            {archives_.at(position), ArchiveExtractionOutcome::Kind::cancelled, reason, {}});
        recorded = true;
    }
    // A single notification for the whole fill, and none when nothing was added.
    if (recorded) emit outcomesChanged();
    finish();
}

void BatchExtraction::finish() {
    setProgress(std::nullopt);
    setPasswordError(std::nullopt);
    // The phase is set before finished() is emitted, so receivers see the final title and exit
    // code.
    setPhase(Phase::finished);
    emit finished();
}

// --- Setters --------------------------------------------------------------------------

void BatchExtraction::setPhase(Phase phase) {
    // Each setter emits its signal only when the value actually changes.
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
}

void BatchExtraction::setProgress(const std::optional<double>& progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    emit progressChanged();
}

void BatchExtraction::setPasswordError(const std::optional<QString>& error) {
    if (passwordError_ == error) return;
    passwordError_ = error;
    emit passwordErrorChanged();
}

}  // namespace kelvane::app
