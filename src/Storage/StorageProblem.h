#pragma once

#include <QString>

#include <optional>

// Why the history cannot be written (or opened) right now, and where: what the user is told.
struct StorageProblem {
    enum class Cause {
        diskFull,
        // Another program holds the database's write lock.
        locked,
        readOnlyFile,
        readOnlyFolder,
        // The disk or file system reported an error.
        ioError,
        notADatabase,
        newerVersion,
        otherProgramsDatabase,
        // Anything else: `detail` holds the system's own words.
        other,
    };

    Cause cause = Cause::other;
    // The file or folder at fault.
    QString path;
    QString detail = {};
    // The history has not been opened yet: everything is kept in memory until it is.
    bool notOpened = false;

    bool operator==(const StorageProblem&) const = default;

    // The user's sentence, in the in-app language: "The history cannot be saved: the disk is full
    // (PATH)".
    QString message() const;
    // What happens meanwhile.
    static QString keptInMemoryMessage();
    static QString savedAgainMessage();
    // Said at quit when `count` changes could still not be saved, and could be kept nowhere else.
    static QString lostAtQuitMessage(int count);
    // Said at quit when `count` changes that could not be saved are kept at `path` for the next start.
    static QString keptAtQuitMessage(int count, const QString& path);
    // Said when the changes an earlier run kept are in the history.
    static QString broughtBackMessage(int count);
    // Said of a file of kept changes that cannot be read whole, and of one that cannot be removed
    // once its changes are saved.
    static QString unreadableKeptChangesMessage(const QString& path);
    static QString keptChangesNotRemovedMessage(const QString& path);

    // The problem an SQLite result code (extended or primary) stands for, for the database at
    // `databasePath`: a fault of the storage that may pass (full, locked, read-only, an I/O error).
    // Null for a code that is a refusal of the change itself (a constraint, a row that is gone).
    static std::optional<StorageProblem> fromSqlite(int code, const QString& detail,
                                                    const QString& databasePath);
    // The problem an errno from creating the folder or the file stands for.
    static StorageProblem fromErrno(int error, const QString& path);
};
