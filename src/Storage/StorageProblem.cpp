/*
 * Turns storage failures into StorageProblem values and the sentences the user reads. fromSqlite()
 * reduces an SQLite result code to its primary byte and picks a cause, using access() probes to
 * tell a read-only folder from a read-only file. fromErrno() does the same for an errno raised
 * while creating the folder or the file. message() picks a translated reason for the cause and
 * wraps it, with the path, in an "opened" or a "saved" sentence depending on notOpened. The static
 * messages supply the notices shown around it.
 */
#include "StorageProblem.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNoMem = 7;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteProtocol = 15;
constexpr int kSqliteNotADb = 26;

// Every sentence is looked up in the "StorageProblem" context, so the translation files must use
// that context name.
QString tr(const char* text) {
    return QCoreApplication::translate("StorageProblem", text);
}

// access() checks against the real user ID; it gives true only when the path exists and a write
// would be allowed.
bool writable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A write was refused: the folder, the database file or one of its companion files (the log and
// the shared-memory index, which keep the mode the file had when they were made) is read-only.
StorageProblem readOnly(const QString& databasePath, const QString& detail) {
    // The folder is checked first, so a read-only folder is reported even when the file itself is
    // writable, since the companion files could not be created there.
    const QString folder = QFileInfo(databasePath).absolutePath();
    if (!writable(folder))
        return {StorageProblem::Cause::readOnlyFolder, folder, detail};
    // Companion files that do not exist are skipped; the first existing one without write access
    // is named, e.g. a writable database with a read-only "-wal" reports the "-wal" path.
    for (const QString& path :
         {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path) && !writable(path))
            return {StorageProblem::Cause::readOnlyFile, path, detail};
    }
    // When every existing file passes access(), the refusal is still blamed on the database file
    // itself.
    return {StorageProblem::Cause::readOnlyFile, databasePath, detail};
}

} // namespace

QString StorageProblem::message() const {
    // Cause::other has no fixed wording and shows `detail` instead; e.g. diskFull with notOpened
    // false gives "The history cannot be saved: the disk is full (PATH)".
    QString reason;
    switch (cause) {
    case Cause::diskFull:
        reason = tr("the disk is full");
        break;
    case Cause::locked:
        reason = tr("another program is using it");
        break;
    case Cause::readOnlyFile:
        reason = tr("the file is read-only");
        break;
    case Cause::readOnlyFolder:
        reason = tr("the folder is read-only");
        break;
    case Cause::ioError:
        reason = tr("the disk reported an error");
        break;
    case Cause::notADatabase:
        reason = tr("the file is not a history database");
        break;
    case Cause::newerVersion:
        reason = tr("it was written by a newer version of Quillstack");
        break;
    case Cause::otherProgramsDatabase:
        reason = tr("the file is a database of another program");
        break;
    case Cause::other:
        reason = detail;
        break;
    }
    // arg(reason, path) fills %1 and %2 in one pass, so a "%2" inside the reason text is not
    // replaced by the path.
    return (notOpened ? tr("The history cannot be opened: %1 (%2)")
                      : tr("The history cannot be saved: %1 (%2)"))
        .arg(reason, path);
}

QString StorageProblem::keptInMemoryMessage() {
    return tr("New copies and changes are kept in memory and saved as soon as that is possible again.");
}

QString StorageProblem::savedAgainMessage() {
    return tr("The history is saved again.");
}

QString StorageProblem::lostAtQuitMessage(int count) {
    return tr("Changes that could not be saved before quitting are lost: %1.").arg(count);
}

QString StorageProblem::keptAtQuitMessage(int count, const QString& path) {
    return tr("Changes that could not be saved before quitting (%1) are kept in %2 and saved at the next "
              "start.")
        .arg(count)
        .arg(path);
}

QString StorageProblem::broughtBackMessage(int count) {
    return tr("Changes kept from the last run are saved in the history: %1.").arg(count);
}

QString StorageProblem::unreadableKeptChangesMessage(const QString& path) {
    return tr("Changes kept from an earlier run cannot be read, and their file is left as it is: %1")
        .arg(path);
}

QString StorageProblem::keptChangesNotRemovedMessage(const QString& path) {
    return tr("Changes kept from an earlier run are saved, but their file cannot be removed, so the next "
              "start brings them back again: %1")
        .arg(path);
}

std::optional<StorageProblem> StorageProblem::fromSqlite(int code, const QString& detail,
                                                         const QString& databasePath) {
    // Masking keeps the low byte, so an extended code whose low byte is 5 maps to locked just like
    // the plain code 5.
    switch (code & 0xff) {
    case kSqliteFull:
        return StorageProblem{Cause::diskFull, databasePath, detail};
    case kSqliteBusy:
    case kSqliteLocked:
    // Protocol errors are treated as contention for the lock, like busy and locked.
    case kSqliteProtocol:
        return StorageProblem{Cause::locked, databasePath, detail};
    case kSqlitePerm:
    case kSqliteReadOnly:
    // These three go through readOnly(), which probes the folder and the files to name the one
    // that refuses writes.
    case kSqliteCantOpen:
        return readOnly(databasePath, detail);
    case kSqliteIoErr:
        // A file system that refuses the write says so through errno, which SQLite folds into an
        // I/O error when it is not ENOSPC.
        if (!writable(QFileInfo(databasePath).absolutePath()) || !writable(databasePath))
            return readOnly(databasePath, detail);
        // Only when both the folder and the file pass access() is the failure reported as a disk
        // error.
        return StorageProblem{Cause::ioError, databasePath, detail};
    // Running out of memory is not a storage cause; it becomes `other`, so message() shows
    // SQLite's own detail text.
    case kSqliteNoMem:
        return StorageProblem{Cause::other, databasePath, detail};
    case kSqliteNotADb:
        return StorageProblem{Cause::notADatabase, databasePath, detail};
    // Every other code gives null, which the caller takes as a refusal of the change rather than a
    // storage fault.
    default:
        return std::nullopt;
    }
}

StorageProblem StorageProblem::fromErrno(int error, const QString& path) {
    // strerror's text is decoded with the locale's encoding and kept as the detail for every
    // cause.
    const QString detail = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOSPC:
    // An exceeded quota reads to the user as a full disk.
    case EDQUOT:
        return {Cause::diskFull, path, detail};
    case EACCES:
    case EPERM:
    case EROFS:
        // If the path is an existing directory the folder is blamed; otherwise (a file, or nothing
        // there yet) the file is.
        return {QFileInfo(path).isDir() ? Cause::readOnlyFolder : Cause::readOnlyFile, path, detail};
    default:
        return {Cause::other, path, detail};
    }
}
