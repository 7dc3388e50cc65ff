// The extracted copies the user opened in other applications, watched for changes. A copy
// that changes while its archive can take it back is reported once per change: until the
// change has been answered (written back or ignored), further writes to it report nothing.
// Editors that save by writing a new file and renaming it over the old one are followed
// through the copy's folder.
#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kelvane::app {

class EditedEntryWatcher final : public QObject {
    Q_OBJECT

public:
    struct EditedCopy {
        QString localFile;
        QUuid tabID;
        QString archiveURL;
        QString entryID;
        // The copy as it was when last seen unchanged (opened, written back or ignored).
        qint64 size = -1;
        QDateTime modified;
        // The question standing for a change of the copy.
        std::optional<std::uint64_t> question;
    };

    explicit EditedEntryWatcher(QObject* parent = nullptr);

    // Watches the copy of `entryID` of the archive at `archiveURL` in tab `tabID`, as it is now.
    void watch(const QString& localFile, const QUuid& tabID, const QString& archiveURL,
               const QString& entryID);
    [[nodiscard]] const EditedCopy* copy(const QString& localFile) const;
    // The copies of a tab (every tab when none) whose change is waiting for an answer.
    [[nodiscard]] std::vector<EditedCopy> unanswered(const std::optional<QUuid>& tabID = {}) const;

    // Looks at the copy again: reports it when it changed and nothing is asked about it yet.
    // The file watcher calls it; so may anyone who knows the file was written.
    void check(const QString& localFile);
    // The question standing for the copy's change.
    void setQuestion(const QString& localFile, std::optional<std::uint64_t> question);
    // The copy as it is now is the one the archive holds, or the user chose to keep out.
    void accept(const QString& localFile);
    // Stops watching the copies of a tab.
    void forgetTab(const QUuid& tabID);

signals:
    // A copy changed and no question stands for it yet.
    void copyChanged(const QString& localFile);

private:
    void folderChanged(const QString& folder);

    QFileSystemWatcher watcher_;
    std::map<QString, EditedCopy> copies_;
};

}  // namespace kelvane::app
