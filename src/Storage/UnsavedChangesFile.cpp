/*
 * Saves and restores history changes that could not reach the database, as self-checking files in
 * private folders. write() encodes the changes and pictures behind a fixed magic line, together
 * with the database path and a strictly rising stamp, and appends a SHA-256 of everything before
 * it. It then commits the bytes through QSaveFile into the first folder that can be made private
 * and syncs that folder. read() scans the folders that are already private for names carrying this
 * history's prefix, decodes each whole file and returns them sorted by stamp, listing those that
 * fail. putRecord/getRecord and encode/decode must stay field for field in step.
 */
#include "UnsavedChangesFile.h"

#include "Platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The magic line opens every file and is compared byte for byte before anything else is decoded.
const QByteArray kMagic = QByteArrayLiteral("Quillstack unsaved changes\n");
// decode() rejects a file of any other version whole, so a change to the layout needs a new
// number.
constexpr quint16 kVersion = 1;
// The size in bytes of the SHA-256 digest appended after the body.
constexpr qsizetype kChecksumSize = 32;
// Pinned so that QDataStream encodes each type the same way for the writer and the reader.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// Later files are written with later stamps, also within one process and one millisecond.
qint64 nextStamp() {
    // Shared by all threads; each call returns max(now, last + 1), so two calls at millisecond
    // 1000 get 1000 and 1001, and a clock that steps back still gives a larger stamp.
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 stamp = 0;
    do {
        stamp = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, stamp));
    return stamp;
}

QByteArray encodeName(const QString& path) {
    return QFile::encodeName(path);
}

// The folder exists, is a folder (not a link to one) and is the user's alone.
bool isPrivateFolder(const QString& folder) {
    // lstat does not follow links, so a link to a folder fails S_ISDIR; mode & 077 refuses any
    // group or other permission bit.
    struct stat status {};
    return ::lstat(encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// Makes the folder (and its parents), or takes the one there when it is the user's own and can be
// made private; the reason when neither works.
std::optional<QString> makePrivateFolder(const QString& folder) {
    // Parents get default permissions and only the last folder is forced to 0700; the result is
    // not checked here, and a failure surfaces at mkdir below.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray name = encodeName(folder);
    // An existing entry (EEXIST) is accepted here and vetted by lstat below, so a file or a link
    // at that name, or another user's folder, is refused rather than used.
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return QStringLiteral("not a folder of this user");
    // This user's folder with group or other bits set is tightened to 0700 rather than refused.
    if ((status.st_mode & 077) != 0 && ::chmod(name.constData(), S_IRWXU) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

// A renamed file lasts through a power cut only once its folder is on the disk too.
void syncFolder(const QString& folder) {
    // O_DIRECTORY makes open fail unless the path is a directory; a failed open or fsync is
    // ignored, since the file is already committed by then.
    const int fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void putText(QDataStream& out, const std::optional<QString>& text) {
    // A presence flag precedes the string, so an absent value and an empty string stay distinct.
    out << text.has_value();
    if (text)
        out << *text;
}

bool getText(QDataStream& in, std::optional<QString>& text) {
    bool present = false;
    in >> present;
    if (present) {
        QString value;
        in >> value;
        text = std::move(value);
    }
    // When the flag is false, `text` is left as the caller had it.
    return in.status() == QDataStream::Ok;
}

void putRecord(QDataStream& out, const ClipboardItemRecord& r) {
    out << r.id << r.typeRaw;
    putText(out, r.plainText);
    out << r.richData.has_value();
    if (r.richData)
        out << *r.richData;
    // The fields carry no tags, so this order must match getRecord exactly.
    for (const std::optional<QString>* text :
         {&r.imageFilename, &r.detectedLanguage, &r.sourceAppBundleID, &r.sourceAppName})
        putText(out, *text);
    out << r.createdAt << r.isPinned << r.dedupeKey;
    for (const std::optional<QString>* text : {&r.snippetTitle, &r.ocrText, &r.contentTagsRaw})
        putText(out, *text);
}

bool getRecord(QDataStream& in, ClipboardItemRecord& r) {
    in >> r.id >> r.typeRaw;
    getText(in, r.plainText);
    bool rich = false;
    in >> rich;
    if (rich) {
        QByteArray data;
        in >> data;
        r.richData = std::move(data);
    }
    for (std::optional<QString>* text :
         {&r.imageFilename, &r.detectedLanguage, &r.sourceAppBundleID, &r.sourceAppName})
        getText(in, *text);
    in >> r.createdAt >> r.isPinned >> r.dedupeKey;
    for (std::optional<QString>* text : {&r.snippetTitle, &r.ocrText, &r.contentTagsRaw})
        getText(in, *text);
    // A record with a null id is refused even when the stream read it cleanly.
    return in.status() == QDataStream::Ok && !r.id.isNull();
}

QByteArray encode(const QString& databasePath, qint64 stamp, const UnsavedChangesFile::Contents& contents) {
    QByteArray bytes = kMagic;
    {
        // Append mode puts the stream after the magic line already in `bytes`; the inner scope
        // ends the stream before the hash reads the buffer.
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(kStreamVersion);
        out << kVersion << databasePath << stamp << quint32(contents.changes.size());
        for (const HistoryChange& change : contents.changes) {
            // A removal carries only ids and file names; every other kind carries a full record.
            out << quint8(change.kind) << change.lenient;
            if (change.kind == HistoryChange::Kind::remove)
                out << change.ids << change.files;
            else
                putRecord(out, change.record);
        }
        out << quint32(contents.pictures.size());
        for (const auto& [name, png] : contents.pictures)
            out << name << png;
    }
    // The digest covers the magic line as well as the body.
    bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return bytes;
}

// The file's stamp and contents; none unless it is a whole file of this history.
std::optional<std::pair<qint64, UnsavedChangesFile::Contents>> decode(const QByteArray& bytes,
                                                                      const QString& databasePath) {
    // A file shorter than the magic line plus 32 bytes, or one with another first line, is
    // rejected without hashing.
    if (bytes.size() < kMagic.size() + kChecksumSize || !bytes.startsWith(kMagic))
        return std::nullopt;
    const QByteArray body = bytes.first(bytes.size() - kChecksumSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.last(kChecksumSize))
        return std::nullopt;
    // Reading starts after the magic line and stops before the digest, so the checksum is never
    // read as data.
    QDataStream in(body.sliced(kMagic.size()));
    in.setVersion(kStreamVersion);
    quint16 version = 0;
    QString path;
    qint64 stamp = 0;
    quint32 changes = 0;
    in >> version >> path >> stamp >> changes;
    // A file whose stored path differs from this history's absolute path is refused even though
    // its name carries this history's prefix.
    if (in.status() != QDataStream::Ok || version != kVersion || path != databasePath)
        return std::nullopt;
    UnsavedChangesFile::Contents contents;
    for (quint32 i = 0; i < changes; ++i) {
        HistoryChange change;
        quint8 kind = 0;
        in >> kind >> change.lenient;
        // Remove is the highest kind, so a larger byte is rejected before it is cast to the enum.
        if (kind > quint8(HistoryChange::Kind::remove))
            return std::nullopt;
        change.kind = HistoryChange::Kind(kind);
        if (change.kind == HistoryChange::Kind::remove)
            in >> change.ids >> change.files;
        else if (!getRecord(in, change.record))
            return std::nullopt;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        contents.changes.append(std::move(change));
    }
    quint32 pictures = 0;
    in >> pictures;
    // The loop stops once the stream fails, and the check after it then rejects the file.
    for (quint32 i = 0; i < pictures && in.status() == QDataStream::Ok; ++i) {
        QString name;
        QByteArray png;
        in >> name >> png;
        contents.pictures.append({std::move(name), std::move(png)});
    }
    // atEnd() refuses trailing bytes, so a body longer than its counts say is not accepted.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return std::pair{stamp, std::move(contents)};
}

} // namespace

QStringList UnsavedChangesFile::defaultFolders() {
    QStringList folders;
    // Empty or relative bases are dropped, and cleanPath plus the contains() check make a folder
    // named twice be tried once.
    const auto add = [&](const QString& base) {
        if (base.isEmpty() || !QDir::isAbsolutePath(base))
            return;
        const QString folder = QDir::cleanPath(base + QStringLiteral("/quillstack"));
        if (!folders.contains(folder))
            folders.append(folder);
    };
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative XDG_STATE_HOME falls back to ~/.local/state.
    add(QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state"));
    add(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    add(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    return folders;
}

UnsavedChangesFile::UnsavedChangesFile(const QString& databasePath, QStringList folders)
    : m_databasePath(QFileInfo(databasePath).absoluteFilePath()), m_folders(std::move(folders)) {
    // The prefix holds the first 16 hex digits of the SHA-256 of the absolute database path, so it
    // depends on that path alone.
    const QByteArray key = QCryptographicHash::hash(m_databasePath.toUtf8(), QCryptographicHash::Sha256);
    m_prefix = QStringLiteral("unsaved-history-%1-").arg(QString::fromLatin1(key.toHex().left(16)));
}

QList<UnsavedChangesFile::Found> UnsavedChangesFile::read(QStringList* unreadable) const {
    QList<std::pair<qint64, Found>> found;
    for (const QString& folder : m_folders) {
        // Reading never creates or tightens a folder; a missing, linked or shared one is skipped.
        if (!isPrivateFolder(folder))
            continue;
        const QStringList names =
            QDir(folder).entryList({m_prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& name : names) {
            // QSaveFile's unfinished copies end in a random suffix after the name's stamp.
            if (name.contains(u'.'))
                continue;
            const QString path = folder + u'/' + name;
            QFile file(path);
            std::optional<std::pair<qint64, Contents>> decoded;
            if (file.open(QIODevice::ReadOnly))
                decoded = decode(file.readAll(), m_databasePath);
            // A file that cannot be opened counts as unreadable just like one that fails to
            // decode, and stays in place.
            if (!decoded) {
                if (unreadable)
                    unreadable->append(path);
                continue;
            }
            found.append({decoded->first, Found{path, std::move(decoded->second)}});
        }
    }
    // Stamps order the files; the path breaks ties between folders, so the list runs oldest first.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
    });
    QList<Found> files;
    for (auto& [stamp, file] : found)
        files.append(std::move(file));
    return files;
}

std::optional<QString> UnsavedChangesFile::write(const Contents& contents, QString* refusal) const {
    // The stamp is taken once, so the same value is inside the body and in the file name.
    const qint64 stamp = nextStamp();
    const QByteArray bytes = encode(m_databasePath, stamp, contents);
    for (const QString& folder : m_folders) {
        // A folder that cannot be made private is passed over; `refusal` is overwritten each time
        // and ends with the last folder's reason.
        if (const std::optional<QString> refused = makePrivateFolder(folder)) {
            if (refusal)
                *refusal = folder + QStringLiteral(": ") + *refused;
            continue;
        }
        const QString path = folder + u'/' + m_prefix + QString::number(stamp);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            if (refusal)
                *refusal = folder + QStringLiteral(": ") + file.errorString();
            continue;
        }
        // The file is limited to its owner (0600).
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A returned text is the reason the bytes were not committed, and the next folder is
        // tried.
        if (const std::optional<QString> refused = Platform::commitWhole(file, bytes)) {
            if (refusal)
                *refusal = folder + QStringLiteral(": ") + *refused;
            continue;
        }
        // The folder is synced only after a successful commit, before the path is returned.
        syncFolder(folder);
        return path;
    }
    // Null when every folder refused.
    return std::nullopt;
}

QStringList UnsavedChangesFile::remove(const QStringList& paths) {
    QStringList remaining;
    for (const QString& path : paths) {
        // A removal that failed but left no file behind does not count; only paths still present
        // are returned.
        if (!QFile::remove(path) && QFileInfo::exists(path))
            remaining.append(path);
    }
    return remaining;
}
