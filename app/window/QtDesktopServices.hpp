// The desktop around the window, for the state object: file dialogs opened without a
// nested event loop, opening files and addresses, the file manager over D-Bus, the
// clipboard, the quick-look window and a monotonic clock.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "state/DesktopServices.hpp"
#include "window/QuickLookWindow.hpp"

namespace kelvane::app {

class QtDesktopServices final : public DesktopServices {
public:
    QtDesktopServices();
    ~QtDesktopServices() override;

    // The window the dialogs belong to; none leaves them free-standing.
    void setParentWindow(QWidget* window) { parentWindow_ = window; }
    // Where to say that something could not be done (a file no application opens).
    void setProblemReporter(std::function<void(const QString&)> report) {
        reportProblem_ = std::move(report);
    }

    void chooseForOpening(const OpenPanelRequest& request,
                          std::function<void(QList<QUrl>)> done) override;
    void chooseSaveLocation(const SavePanelRequest& request,
                            std::function<void(std::optional<QUrl>)> done) override;
    void openUrl(const QUrl& url) override;
    void revealFile(const QString& path) override;
    void openFolder(const QString& path) override;
    void copyToClipboard(const QString& text) override;
    [[nodiscard]] bool isQuickLookVisible() const override;
    void showQuickLook(const QString& path) override;
    void closeQuickLook() override;
    [[nodiscard]] double nowSeconds() const override;

private:
    void launch(const QUrl& url);
    void report(const QString& problem) const;

    QPointer<QWidget> parentWindow_;
    QPointer<QuickLookWindow> quickLook_;
    QElapsedTimer clock_;
    std::function<void(const QString&)> reportProblem_;
    // Owns the association look-ups still running; going first, it takes their answers along.
    std::unique_ptr<QObject> lookups_;
};

}  // namespace kelvane::app
