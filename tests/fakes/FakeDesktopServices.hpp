// The desktop as tests see it: panels that wait for the test's answer, and a record of
// every file opened, revealed or copied. Time is real, or, for a test that asks for it, a
// clock of the test's own that moves only when the test says so, with the timers it drives:
// the test decides when a pause has passed instead of sleeping through it.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "state/DesktopServices.hpp"
#include "state/InterfaceTimer.hpp"

namespace kelvane::testing {

class FakeDesktopServices final : public app::DesktopServices {
public:
    enum class Time { real, manual };

    struct OpenPanel {
        OpenPanelRequest request;
        std::function<void(QList<QUrl>)> done;
    };
    struct SavePanel {
        SavePanelRequest request;
        std::function<void(std::optional<QUrl>)> done;
    };

    explicit FakeDesktopServices(Time time = Time::real) : time_(time) { clock_.start(); }

    void chooseForOpening(const OpenPanelRequest& request,
                          std::function<void(QList<QUrl>)> done) override {
        openPanels.push_back({request, std::move(done)});
    }
    void chooseSaveLocation(const SavePanelRequest& request,
                            std::function<void(std::optional<QUrl>)> done) override {
        savePanels.push_back({request, std::move(done)});
    }
    void openUrl(const QUrl& url) override { openedUrls.push_back(url); }
    void revealFile(const QString& path) override { revealedFiles.push_back(path); }
    void openFolder(const QString& path) override { openedFolders.push_back(path); }
    void copyToClipboard(const QString& text) override { clipboard = text; }
    [[nodiscard]] bool isQuickLookVisible() const override { return quickLookPath.has_value(); }
    void showQuickLook(const QString& path) override { quickLookPath = path; }
    void closeQuickLook() override { quickLookPath.reset(); }
    [[nodiscard]] double nowSeconds() const override {
        if (time_ == Time::manual) return std::chrono::duration<double>(manualNow_).count();
        return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    }
    [[nodiscard]] std::unique_ptr<app::InterfaceTimer> createTimer(
        std::function<void()> onTimeout) override {
        if (time_ == Time::real) return DesktopServices::createTimer(std::move(onTimeout));
        auto timer = std::make_unique<ManualTimer>(*this, std::move(onTimeout));
        timers_.push_back(timer.get());
        return timer;
    }

    // Moves the manual clock on, running every timer whose wait ends on the way, in order.
    void advance(std::chrono::milliseconds step) {
        const std::chrono::milliseconds until = manualNow_ + step;
        for (;;) {
            ManualTimer* next = nullptr;
            for (ManualTimer* timer : timers_) {
                if (timer->due && *timer->due <= until && (!next || *timer->due < *next->due)) {
                    next = timer;
                }
            }
            if (next == nullptr) break;
            manualNow_ = *next->due;
            next->due.reset();
            next->onTimeout();
        }
        manualNow_ = until;
    }

    std::vector<OpenPanel> openPanels;
    std::vector<SavePanel> savePanels;
    QList<QUrl> openedUrls;
    QStringList revealedFiles;
    QStringList openedFolders;
    QString clipboard;
    std::optional<QString> quickLookPath;

private:
    class ManualTimer final : public app::InterfaceTimer {
    public:
        ManualTimer(FakeDesktopServices& owner, std::function<void()> callback)
            : owner_(owner), onTimeout(std::move(callback)) {}
        ~ManualTimer() override { std::erase(owner_.timers_, this); }
        void start(std::chrono::milliseconds wait) override { due = owner_.manualNow_ + wait; }
        void stop() override { due.reset(); }
        [[nodiscard]] bool isActive() const override { return due.has_value(); }

        FakeDesktopServices& owner_;
        std::function<void()> onTimeout;
        std::optional<std::chrono::milliseconds> due;
    };

    Time time_;
    QElapsedTimer clock_;
    // Starts well away from zero, like a real clock.
    std::chrono::milliseconds manualNow_{1'000'000};
    std::vector<ManualTimer*> timers_;
};

}  // namespace kelvane::testing
