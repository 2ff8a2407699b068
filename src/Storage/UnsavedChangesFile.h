#pragma once

#include "HistoryChange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The changes a history file had not taken when the program quit (a full disk, another program's
// lock, a read-only file), kept in a file of their own elsewhere until the next start brings them
// back: the history's rows as they were to be, and the new pictures that were waiting outside the
// pictures' folder (in the session's runtime folder, which a logout or reboot empties).
//
// The files go into private folders (0700, owned by the user, never through a link), each file
// 0600, named after the history they belong to, so that another history (another XDG_DATA_HOME)
// never takes them. Each is written whole or not at all, and read only when whole: a file whose
// checksum or layout does not match is left where it is.
class UnsavedChangesFile {
public:
    struct Contents {
        QList<HistoryChange> changes;
        // The PNG bytes of pictures kept aside, by file name.
        QList<std::pair<QString, QByteArray>> pictures;

        bool operator==(const Contents&) const = default;
    };

    struct Found {
        QString path;
        Contents contents;
    };

    // Where the files go, in the order tried: $XDG_STATE_HOME/quillstack (~/.local/state), kept
    // across reboots; $XDG_CACHE_HOME/quillstack (~/.cache), which may be another file system; and
    // as a last resort $XDG_RUNTIME_DIR/quillstack, which lasts only until the user's session ends.
    static QStringList defaultFolders();

    UnsavedChangesFile(const QString& databasePath, QStringList folders);

    const QStringList& folders() const { return m_folders; }

    // Every file of this history in the folders, oldest first. The paths of files that are there
    // but cannot be read whole go to `unreadable`.
    QList<Found> read(QStringList* unreadable = nullptr) const;
    // Writes `contents` as a new file in the first folder that takes it, and returns its path; none
    // when no folder did, and then `refusal` says why the last one refused.
    std::optional<QString> write(const Contents& contents, QString* refusal = nullptr) const;
    // Removes the files; the paths of those that are still there.
    static QStringList remove(const QStringList& paths);

private:
    QString m_databasePath;
    // The start of this history's file names.
    QString m_prefix;
    QStringList m_folders;
};
