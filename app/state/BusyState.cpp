/*
 * Keeps the busy display's values and emits each change signal only when its value really differs,
 * since every public call goes through the private setters. show() stores the start time and
 * expected bytes that report() uses for the average speed, so report() describes the operation
 * last shown; finish() clears everything.
 */
#include "state/BusyState.hpp"

#include "state/BusySpeedText.hpp"

namespace kelvane::app {

void BusyState::show(const BusyDisplay& display, double startTime) {
    operationStartTime_ = startTime;
    operationTotalBytes_ = display.expectedBytes;
    setBusy(true);
    setTitle(display.title);
    setDetail(display.detail);
    // Clears the speed of an earlier operation: report() only replaces it once BusySpeedText gives
    // a figure.
    setSpeedText(QString());
    setProgress(display.measurable ? std::optional<double>(0.0) : std::nullopt);
}

void BusyState::report(double fraction, const QString& detail, double now) {
    setProgress(fraction);
    if (!detail.isEmpty()) setDetail(detail);
    // Example: 0.5 of 10,485,760 bytes, 2 seconds after the start, gives 0.5 × 10 / 2 = 2.5 MB/s;
    // at 0.2 seconds it gives none and the old text stays.
    if (const std::optional<QString> speed =
            BusySpeedText::format(fraction, operationTotalBytes_, now - operationStartTime_)) {
        setSpeedText(*speed);
    }
}

void BusyState::finish() {
    setBusy(false);
    setTitle(QString());
    setDetail(QString());
    setSpeedText(QString());
    setProgress(std::nullopt);
}

void BusyState::setBusy(bool busy) {
    if (isBusy_ == busy) return;
    isBusy_ = busy;
    emit isBusyChanged();
}

void BusyState::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    emit titleChanged();
}

void BusyState::setDetail(const QString& detail) {
    if (detail_ == detail) return;
    detail_ = detail;
    emit detailChanged();
}

void BusyState::setSpeedText(const QString& text) {
    if (speedText_ == text) return;
    speedText_ = text;
    emit speedTextChanged();
}

void BusyState::setProgress(const std::optional<double>& progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    emit progressChanged();
}

}  // namespace kelvane::app
