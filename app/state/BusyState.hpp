// The busy display's values: what runs, how far it is, how fast it goes. The operation runner
// decides which operation they describe; this only keeps and announces them.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "state/BusyDisplay.hpp"

namespace kelvane::app {

class BusyState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool isBusy() const { return isBusy_; }
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const QString& detail() const { return detail_; }
    [[nodiscard]] const QString& speedText() const { return speedText_; }
    // None for an indeterminate bar.
    [[nodiscard]] const std::optional<double>& progress() const { return progress_; }
    [[nodiscard]] double operationStartTime() const { return operationStartTime_; }
    [[nodiscard]] std::int64_t operationTotalBytes() const { return operationTotalBytes_; }

    // Shows an operation that began at `startTime` (seconds), with nothing done yet.
    void show(const BusyDisplay& display, double startTime);
    void setDetail(const QString& detail);
    // A progress report at `now`: the fraction, the detail unless empty, and the average
    // speed since the start once it means something.
    void report(double fraction, const QString& detail, double now);
    // Nothing runs any more.
    void finish();

signals:
    void isBusyChanged();
    void titleChanged();
    void detailChanged();
    void speedTextChanged();
    void progressChanged();

private:
    void setBusy(bool busy);
    void setTitle(const QString& title);
    void setSpeedText(const QString& text);
    void setProgress(const std::optional<double>& progress);

    bool isBusy_ = false;
    QString title_;
    QString detail_;
    QString speedText_;
    std::optional<double> progress_;
    double operationStartTime_ = 0;
    std::int64_t operationTotalBytes_ = 0;
};

}  // namespace kelvane::app
