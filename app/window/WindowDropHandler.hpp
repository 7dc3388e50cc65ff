// Files dropped anywhere on the main window, on any of its parts, reach the state
// object's router in one call. Every drop is accepted; what is not a file address (a text
// snippet) is ignored, and so is whatever the application itself drags (rows dragged out of
// the table and let go over the window).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace kelvane::app {

class ArchiveViewModel;

class WindowDropHandler final : public QObject {
    Q_OBJECT

public:
    // Watches every drag over `window` and its children; `viewModel` must outlive it.
    WindowDropHandler(ArchiveViewModel& viewModel, QWidget* window);
    ~WindowDropHandler() override;

    // Tells, for a drop on `watched` at `position` (in its coordinates), the archive folder
    // whose row lies there: files dropped on a folder row go into that folder.
    using FolderAt = std::function<std::optional<QString>(QObject* watched, const QPoint& position)>;
    void setFolderAt(FolderAt folderAt) { folderAt_ = std::move(folderAt); }

    // The local file addresses a drop carries, in their order.
    [[nodiscard]] static QList<QUrl> fileUrls(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool isOnWindow(QObject* watched) const;

    ArchiveViewModel& viewModel_;
    QPointer<QWidget> window_;
    FolderAt folderAt_;
};

}  // namespace kelvane::app
