#include "HistoryStore.h"

#include "Analysis/ContentClassifier.h"
#include "Analysis/FutureDelivery.h"
#include "Analysis/OCRService.h"
#include "Analysis/TextLines.h"
#include "ImageStore.h"
#include "Platform/MemoryRelease.h"
#include "Platform/TextRecognizer.h"
#include "Platform/UserDefaults.h"
#include "UnsavedChangesFile.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const char kColumns[] =
    "id, typeRaw, plainText, richData, imageFilename, detectedLanguage, sourceAppBundleID, "
    "sourceAppName, createdAt, isPinned, dedupeKey, snippetTitle, ocrText, contentTagsRaw";

// Qt binds a null QString as NULL; an empty value that is present must stay an empty string.
QVariant textValue(const std::optional<QString>& value) {
    if (!value)
        return QVariant(QMetaType::fromType<QString>());
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}

QVariant blobValue(const std::optional<QByteArray>& value) {
    if (!value)
        return QVariant(QMetaType::fromType<QByteArray>());
    return value->isNull() ? QVariant(QByteArray("")) : QVariant(*value);
}

std::optional<QString> optionalText(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// Every column after id, in the order of kColumns, with the value bound for it.
QList<std::pair<QLatin1StringView, QVariant>> storedFields(const ClipboardItemRecord& r) {
    return {
        {QLatin1StringView("typeRaw"), r.typeRaw},
        {QLatin1StringView("plainText"), textValue(r.plainText)},
        {QLatin1StringView("richData"), blobValue(r.richData)},
        {QLatin1StringView("imageFilename"), textValue(r.imageFilename)},
        {QLatin1StringView("detectedLanguage"), textValue(r.detectedLanguage)},
        {QLatin1StringView("sourceAppBundleID"), textValue(r.sourceAppBundleID)},
        {QLatin1StringView("sourceAppName"), textValue(r.sourceAppName)},
        {QLatin1StringView("createdAt"), r.createdAt},
        {QLatin1StringView("isPinned"), r.isPinned ? 1 : 0},
        {QLatin1StringView("dedupeKey"), r.dedupeKey},
        {QLatin1StringView("snippetTitle"), textValue(r.snippetTitle)},
        {QLatin1StringView("ocrText"), textValue(r.ocrText)},
        {QLatin1StringView("contentTagsRaw"), textValue(r.contentTagsRaw)},
    };
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The SQLite file signature; a non-empty file without it is never handed to SQLite.
bool hasDatabaseHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString lastError(const QSqlQuery& query) {
    return query.lastError().text();
}

// The result code and message of the connection's last failed call, from SQLite itself: Qt keeps
// only the text of a failed statement.
std::pair<int, QString> sqliteError(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData()))
            return {sqlite3_extended_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection))};
    }
    const QSqlError error = db.lastError();
    return {error.nativeErrorCode().toInt(), error.text()};
}

// Closes a connection to a file that is no longer the one at its path. SQLite removes the log
// files by their names as the last connection to a file closes, and those names are the new
// file's now: its log is kept instead.
void closeReplacedFile(QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (db.isOpen() && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData())) {
            int keep = 1;
            sqlite3_file_control(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        }
    }
    db.close();
}

// The storage fault behind the connection's last failure; none when the change itself was refused.
std::optional<StorageProblem> storageProblemOf(const QSqlDatabase& db, const QString& path) {
    const auto [code, message] = sqliteError(db);
    return StorageProblem::fromSqlite(code, message, path);
}

// The closest folder on the way to `folder` that exists.
QString existingAncestor(QString folder) {
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// The log and the shared-memory index take the mode of the database file when SQLite makes them: a
// file that was read-only then leaves them read-only after the file itself has been made writable
// again, and every later connection could only read. Ours are made to follow the file.
void mendCompanionFiles(const QString& path) {
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return;
    for (const QString& companion : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const QByteArray name = QFile::encodeName(companion);
        struct stat status {};
        if (::stat(name.constData(), &status) == 0 && status.st_uid == ::geteuid() &&
            ::access(name.constData(), W_OK) != 0)
            ::chmod(name.constData(), S_IRUSR | S_IWUSR);
    }
}

// Only a text written as a colour ("#" first) becomes a colour item; "add" or "100" are valid hex
// digits but stay text.
void applyColourRule(ClipboardItemRecord& record) {
    const ItemType type = ItemTypes::fromRawValue(record.typeRaw).value_or(ItemType::text);
    if ((type == ItemType::text || type == ItemType::richText) && record.plainText &&
        ContentClassifier::parseTags(record.contentTagsRaw)
            .contains(ContentClassifier::ContentTag::hexColor) &&
        TextLines::trimAll(*record.plainText).startsWith(u'#'))
        record.typeRaw = ItemTypes::rawValue(ItemType::color);
}

void replaceTags(ClipboardItemRecord& record, const std::optional<QString>& tags) {
    record.contentTagsRaw = tags;
}

// Which file a path names: its device and inode; nothing when there is none.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

bool isShortText(const QString& text) {
    return text.size() <= HistoryStore::kInlineTaggingLimit;
}

// `orIgnore`: a row of the same id already there is kept as it is.
bool insertRecord(QSqlDatabase& db, const ClipboardItemRecord& r, bool orIgnore) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT %1INTO ClipboardItem (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(orIgnore ? QStringLiteral("OR IGNORE ") : QString(), QLatin1String(kColumns)));
    query.addBindValue(idText(r.id));
    for (const auto& [column, value] : storedFields(r))
        query.addBindValue(value);
    return query.exec();
}

// `orIgnore`: a row that is gone is no failure.
bool updateRecord(QSqlDatabase& db, const ClipboardItemRecord& r, bool orIgnore) {
    QStringList assignments;
    const auto fields = storedFields(r);
    for (const auto& [column, value] : fields)
        assignments.append(column + QStringLiteral(" = ?"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE ClipboardItem SET %1 WHERE id = ?").arg(assignments.join(u", ")));
    for (const auto& [column, value] : fields)
        query.addBindValue(value);
    query.addBindValue(idText(r.id));
    return query.exec() && (query.numRowsAffected() == 1 || orIgnore);
}

bool deleteRecords(QSqlDatabase& db, const QList<QUuid>& ids) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM ClipboardItem WHERE id = ?"));
    return std::all_of(ids.begin(), ids.end(), [&](const QUuid& id) {
        query.addBindValue(idText(id));
        return query.exec();
    });
}

bool applyChanges(QSqlDatabase& db, const QList<HistoryChange>& rows) {
    return std::all_of(rows.begin(), rows.end(), [&](const HistoryChange& change) {
        switch (change.kind) {
        case HistoryChange::Kind::insert:
            return insertRecord(db, change.record, change.lenient);
        case HistoryChange::Kind::update:
            return updateRecord(db, change.record, change.lenient);
        case HistoryChange::Kind::remove:
            return deleteRecords(db, change.ids);
        }
        return false;
    });
}

// The bytes a row's large columns take: what SQLite reads and writes again when it changes the row.
qsizetype contentBytes(const ClipboardItemRecord& r) {
    return (r.plainText ? r.plainText->size() * 2 : 0) + (r.richData ? r.richData->size() : 0) +
           (r.ocrText ? r.ocrText->size() * 2 : 0);
}

// "<UPPER-CASE UUID>.png", the names the clip factory gives.
bool isCapturedPictureName(const QString& name) {
    if (!name.endsWith(QLatin1String(".png")))
        return false;
    const QString base = name.chopped(4);
    const QUuid uuid = QUuid::fromString(base);
    return !uuid.isNull() && base == uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The write-ahead log is cut back to this size whenever it is reset, so that one large clip does
// not leave a log of its size behind.
constexpr qint64 kLogSizeLimit = 4 * 1024 * 1024;

bool limitLogSize(QSqlDatabase& db) {
    return QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(kLogSizeLimit));
}

// Gives the file's free pages back to the file system: those of deleted rows (incremental vacuum),
// or, when `compact` or the file was made without incremental vacuum, the whole file rebuilt
// (which also turns incremental vacuum on). Outside any transaction.
bool releaseFreePages(QSqlDatabase& db, bool compact) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA auto_vacuum")) || !query.next())
        return false;
    const bool incremental = query.value(0).toInt() == 2;
    query.finish();
    bool released = false;
    if (compact || !incremental) {
        // A file's vacuum mode changes only through a full VACUUM.
        released = (incremental || query.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"))) &&
                   query.exec(QStringLiteral("VACUUM"));
    } else if (query.exec(QStringLiteral("PRAGMA freelist_count")) && query.next()) {
        // Each step of the pragma frees one page, and Qt takes a statement without result columns
        // one step at a time: it runs once per free page, all in one transaction.
        const int freePages = query.value(0).toInt();
        query.finish();
        released = db.transaction() && query.prepare(QStringLiteral("PRAGMA incremental_vacuum"));
        for (int page = 0; released && page < freePages; ++page)
            released = query.exec();
        query.finish();
        released = released ? db.commit() : (db.rollback(), false);
    }
    query.finish();
    // With the log in use, the file shrinks once the log is written back into it; a reader still
    // in the log only delays that to the next checkpoint.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return released;
}

} // namespace

HistoryStore::HistoryStore(Options options, QSqlDatabase database)
    : m_options(std::move(options)), m_connectionName(database.connectionName()), m_db(std::move(database)) {}

HistoryStore::~HistoryStore() {
    // Clips and changes still on their way are written before the store closes.
    m_closing = true;
    followReplacedFile();
    waitForWrites();
    keepOrReportUnsaved();
    m_writer.reset();
    stopRecognitions();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString HistoryStore::defaultDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quillstack/history.sqlite");
}

HistoryStore& HistoryStore::shared() {
    static HistoryStore* store = [] {
        Options options;
        options.databasePath = defaultDatabasePath();
        options.images = &ImageStore::shared();
        options.loadInBackground = true;
        options.unsavedChangesFolders = UnsavedChangesFile::defaultFolders();
        std::unique_ptr<HistoryStore> opened = openOrKeepInMemory(std::move(options));
        if (const std::optional<StorageProblem>& problem = opened->storageProblem()) {
            std::fprintf(stderr, "Quillstack: %s\n%s\n", qUtf8Printable(problem->message()),
                         qUtf8Printable(StorageProblem::keptInMemoryMessage()));
        }
        // Closed with the application object, while Qt's SQL driver is still loaded.
        opened->setParent(QCoreApplication::instance());
        return opened.release();
    }();
    return *store;
}

namespace {

QSqlDatabase newConnection() {
    static QAtomicInt connectionCounter;
    return QSqlDatabase::addDatabase(
        QStringLiteral("QSQLITE"),
        QStringLiteral("quillstack-history-%1").arg(connectionCounter.fetchAndAddRelaxed(1)));
}

} // namespace

std::unique_ptr<HistoryStore> HistoryStore::open(Options options, QString* error) {
    if (!options.images) {
        if (error)
            *error = QStringLiteral("no image store given");
        return nullptr;
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(std::move(options), newConnection()));
    if (const std::optional<OpenFailure> failure = openFile(store->m_options, store->m_db, true)) {
        if (error)
            *error = failure->error;
        return nullptr;
    }
    store->openHere();
    store->m_openedOnce = true;
    store->readUnsavedChanges();
    store->reload();
    store->removeUnnamedImages();
    store->fileArrivals();
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::openOrKeepInMemory(Options options) {
    Q_ASSERT(options.images);
    std::unique_ptr<HistoryStore> store(new HistoryStore(std::move(options), newConnection()));
    const std::optional<OpenFailure> failure = openFile(store->m_options, store->m_db, true);
    store->readUnsavedChanges();
    if (!failure) {
        store->openHere();
        store->m_openedOnce = true;
        store->reload();
        store->removeUnnamedImages();
        store->fileArrivals();
        return store;
    }
    store->m_db.close();
    store->m_db.setDatabaseName(store->m_options.databasePath);
    store->m_db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(store->m_options.busyTimeoutMs));
    store->m_problem = failure->problem;
    store->m_problem->notOpened = true;
    // An empty change: the writer thread opens the file for it, trying again until it can; the
    // changes made meanwhile queue behind it.
    store->enqueue([](QSqlDatabase&) { return true; }, {});
    store->fileArrivals();
    return store;
}

std::optional<HistoryStore::OpenFailure> HistoryStore::openFile(const Options& options, QSqlDatabase& db,
                                                                bool checkHeader) {
    const QString path = options.databasePath;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    auto failure = [&](const QString& error, StorageProblem problem) {
        return std::optional<OpenFailure>(OpenFailure{error, std::move(problem)});
    };
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            const QString blocking = existingAncestor(folder);
            const bool readOnly = ::access(QFile::encodeName(blocking).constData(), W_OK) != 0;
            return failure(QStringLiteral("cannot create the folder %1").arg(folder),
                           readOnly ? StorageProblem{StorageProblem::Cause::readOnlyFolder, blocking}
                                    : StorageProblem{StorageProblem::Cause::other, folder,
                                                     QStringLiteral("cannot create the folder")});
        }
        QFile::setPermissions(folder, kOwnerOnlyDirectory);
    }
    if (info.exists()) {
        if (!info.isFile())
            return failure(QStringLiteral("%1 is not a file").arg(path),
                           {StorageProblem::Cause::other, path, QStringLiteral("not a file")});
        if (checkHeader && info.size() > 0 && !hasDatabaseHeader(path))
            return failure(QStringLiteral("%1 is not a history database (file is not a database)").arg(path),
                           {StorageProblem::Cause::notADatabase, path});
        mendCompanionFiles(path);
    } else {
        // Created here, so that SQLite (and its WAL files, which copy the mode) start private.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            const int error = errno;
            const bool refused = error == EACCES || error == EPERM || error == EROFS;
            return failure(QStringLiteral("cannot create %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(error))),
                           refused ? StorageProblem{StorageProblem::Cause::readOnlyFolder, folder}
                                   : StorageProblem::fromErrno(error, path));
        }
        ::close(fd);
    }

    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
    if (!db.open()) {
        const QString error = db.lastError().text();
        return failure(error, storageProblemOf(db, path).value_or(
                                  StorageProblem{StorageProblem::Cause::other, path, error}));
    }
    if (std::optional<OpenFailure> schema = createOrMigrateSchema(db, path)) {
        db.close();
        return schema;
    }
    return std::nullopt;
}

bool HistoryStore::openHere() {
    if (!m_db.isOpen() && !m_db.open())
        return false;
    m_openFile = fileIdentity(m_options.databasePath);
    QSqlQuery query(m_db);
    // The writer thread waits for another program's lock; the GUI thread hands the change to it.
    query.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    limitLogSize(m_db);
    return true;
}

std::optional<HistoryStore::OpenFailure> HistoryStore::createOrMigrateSchema(QSqlDatabase& db,
                                                                             const QString& path) {
    QSqlQuery query(db);
    auto failure = [&](const QString& error, std::optional<StorageProblem> problem = std::nullopt) {
        return std::optional<OpenFailure>(
            OpenFailure{error, problem ? *problem
                                       : storageProblemOf(db, path).value_or(
                                             StorageProblem{StorageProblem::Cause::other, path, error})});
    };
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return failure(lastError(query));
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        return failure(QStringLiteral("the history was written by a newer version of Quillstack (schema %1, "
                                      "this version knows %2)")
                           .arg(version)
                           .arg(kSchemaVersion),
                       StorageProblem{StorageProblem::Cause::newerVersion, path});
    }
    if (version == 0) {
        // A new store is empty; a database that already holds tables belongs to something else
        // and is left exactly as it is.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return failure(lastError(query));
        if (query.value(0).toInt() != 0) {
            return failure(QStringLiteral("the file is an SQLite database of another program, not a history"),
                           StorageProblem{StorageProblem::Cause::otherProgramsDatabase, path});
        }
        // Set before the first table, a new file frees the pages of deleted rows without a VACUUM.
        if (!query.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")))
            return failure(lastError(query));
    }
    // WAL keeps readers and the writer apart; FULL syncs every commit, so a committed change
    // survives a crash of the process and of the machine.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !query.exec(QStringLiteral("PRAGMA synchronous=FULL")) || !limitLogSize(db))
        return failure(lastError(query));
    query.finish();
    if (version == kSchemaVersion)
        return std::nullopt;

    const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE ClipboardItem ("
            "id TEXT NOT NULL UNIQUE, typeRaw TEXT NOT NULL, plainText TEXT, richData BLOB, "
            "imageFilename TEXT, detectedLanguage TEXT, sourceAppBundleID TEXT, sourceAppName TEXT, "
            "createdAt REAL NOT NULL, isPinned INTEGER NOT NULL DEFAULT 0, dedupeKey TEXT NOT NULL, "
            "snippetTitle TEXT, ocrText TEXT, contentTagsRaw TEXT)"),
        QStringLiteral("CREATE INDEX ClipboardItem_dedupeKey ON ClipboardItem (dedupeKey)"),
        QStringLiteral("CREATE INDEX ClipboardItem_createdAt ON ClipboardItem (createdAt)"),
        QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
    };
    if (!db.transaction())
        return failure(db.lastError().text());
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            std::optional<OpenFailure> failed = failure(lastError(query));
            db.rollback();
            return failed;
        }
    }
    if (!db.commit()) {
        std::optional<OpenFailure> failed = failure(db.lastError().text());
        db.rollback();
        return failed;
    }
    return std::nullopt;
}

std::optional<QList<ClipboardItemRecord>> HistoryStore::fetchAll(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM ClipboardItem ORDER BY createdAt DESC, rowid DESC")
                        .arg(QLatin1String(kColumns))))
        return std::nullopt;
    QList<ClipboardItemRecord> records;
    while (query.next()) {
        ClipboardItemRecord r;
        r.id = QUuid::fromString(query.value(0).toString());
        r.typeRaw = query.value(1).toString();
        r.plainText = optionalText(query.value(2));
        if (!query.value(3).isNull())
            r.richData = query.value(3).toByteArray();
        r.imageFilename = optionalText(query.value(4));
        r.detectedLanguage = optionalText(query.value(5));
        r.sourceAppBundleID = optionalText(query.value(6));
        r.sourceAppName = optionalText(query.value(7));
        r.createdAt = query.value(8).toDouble();
        r.isPinned = query.value(9).toInt() != 0;
        r.dedupeKey = query.value(10).toString();
        r.snippetTitle = optionalText(query.value(11));
        r.ocrText = optionalText(query.value(12));
        r.contentTagsRaw = optionalText(query.value(13));
        records.append(std::move(r));
    }
    if (query.lastError().isValid())
        return std::nullopt;
    return records;
}

void HistoryStore::reload() {
    // A closing store shows nothing more: a read queued now would fail and be queued again for as
    // long as the file cannot be read.
    if (m_closing)
        return;
    if (m_options.loadInBackground) {
        // A read already queued sees every change before this call, or reads again.
        if (!m_loading)
            loadInBackground();
        return;
    }
    // The list shows the queued changes already; the file has them once they are written.
    if (!m_queue.empty()) {
        m_reloadWhenIdle = true;
        return;
    }
    // A file that cannot be read now (kept in memory, or in trouble) leaves the list as it is.
    if (std::optional<QList<ClipboardItemRecord>> records = fetchAll(m_db))
        showRecords(records);
}

void HistoryStore::loadInBackground() {
    m_loading = true;
    auto records = std::make_shared<std::optional<QList<ClipboardItemRecord>>>();
    enqueue(
        [records](QSqlDatabase& db) {
            *records = fetchAll(db);
            return true;
        },
        [this, records](bool) {
            // Changes queued after the read are shown already but were not in the file yet.
            if (!m_queue.empty() && !m_closing) {
                loadInBackground();
                return;
            }
            m_loading = false;
            showRecords(*records);
        });
}

void HistoryStore::showRecords(const std::optional<QList<ClipboardItemRecord>>& records) {
    // What could not be read is not shown as an empty history.
    if (!records)
        return;
    QList<ClipboardItemPtr> list;
    list.reserve(records->size());
    for (const ClipboardItemRecord& record : *records) {
        if (ClipboardItemPtr existing = m_byId.value(record.id)) {
            applyRecord(existing, record);
            list.append(existing);
        } else {
            list.append(ClipboardItem::restore(record));
        }
    }
    replaceList(std::move(list));
}

ClipboardItemPtr HistoryStore::item(const QUuid& id) const {
    return m_byId.value(id);
}

int HistoryStore::historyLimit() const {
    Platform::UserDefaults* defaults =
        m_options.defaults ? m_options.defaults : Platform::UserDefaults::standard();
    const qint64 limit = defaults ? defaults->intValue(QStringLiteral("historyLimit"), 0) : 0;
    if (limit < 1)
        return kDefaultHistoryLimit;
    return static_cast<int>(qMin<qint64>(limit, std::numeric_limits<int>::max()));
}

bool HistoryStore::transaction(const std::function<bool()>& body) {
    if (!m_db.transaction()) {
        reload();
        return false;
    }
    if (!body() || !m_db.commit()) {
        m_db.rollback();
        reload();
        return false;
    }
    return true;
}

// Commits changes on one thread of its own, in the order given, through a connection that lives on
// that thread. A change the storage cannot take now is tried again after a pause (0.25 s, doubling up
// to 4 s), with the connection opened afresh each time, and the changes after it wait behind it.
class HistoryStore::RowWriter {
public:
    // Called on the writer thread: the storage refused a change (a problem), or took one again after
    // refusing (none).
    using Report = std::function<void(std::optional<StorageProblem>)>;

    // `refused`: the storage refuses changes already; `opened`: the store has opened the file.
    RowWriter(Options options, bool refused, bool opened, Report report)
        : m_options(std::move(options)), m_report(std::move(report)), m_refused(refused),
          m_fileOpened(opened),
          m_connection(QStringLiteral("quillstack-history-writer-%1").arg(quintptr(this))) {
        m_thread.reset(QThread::create([this] { work(); }));
        m_thread->start();
    }
    ~RowWriter() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread->wait();
    }

    // True once the change is committed, in its own transaction (`inTransaction`), or once it has
    // succeeded outside any (the file's maintenance, which is never tried again).
    // `prepare` runs first, outside the file, each time the change is tried (a picture moved into
    // its directory); a problem it names refuses the change as the storage would.
    QFuture<bool> run(Change change, bool inTransaction, Preparation prepare) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> commit = promise->future();
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back({std::move(change), std::move(promise), inTransaction, std::move(prepare)});
        }
        m_wake.notify_all();
        return commit;
    }

    // Blocks until every change given has ended (their futures are finished then). A change the
    // storage refuses meanwhile is tried once more at once; if it fails, it and every change after
    // it end as failed, without waiting.
    void waitForDone() {
        std::unique_lock lock(m_mutex);
        m_flushing = true;
        m_wake.notify_all();
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
        m_flushing = false;
        m_abandoning = false;
    }

private:
    struct Job {
        Change change;
        std::shared_ptr<QPromise<bool>> promise;
        bool inTransaction = true;
        Preparation prepare;
    };

    // The writer thread: one thread for the writer's life, since its connection belongs to it.
    void work() {
        std::chrono::milliseconds delay(m_options.retryDelayMs);
        bool refused = m_refused;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_busy = true;
            }
            bool committed = false;
            for (;;) {
                std::optional<StorageProblem> problem;
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_abandoning)
                        break;
                }
                committed = commit(job, &problem);
                if (committed || !problem || !job.inTransaction)
                    break;
                // The storage refused it: the change waits (and every change after it) until the
                // storage takes it, unless the store is closing.
                std::unique_lock lock(m_mutex);
                if (m_flushing || m_stopping) {
                    m_abandoning = true;
                    break;
                }
                lock.unlock();
                refused = true;
                m_report(problem);
                closeConnection();
                lock.lock();
                m_wake.wait_for(lock, delay, [this] { return m_flushing || m_stopping; });
                delay = std::min(delay * 2, std::chrono::milliseconds(kLongestRetryDelayMs));
            }
            if (committed && job.inTransaction && refused) {
                refused = false;
                delay = std::chrono::milliseconds(m_options.retryDelayMs);
                m_report(std::nullopt);
            }
            job.promise->addResult(committed);
            job.promise->finish();
            {
                const std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    bool commit(const Job& job, std::optional<StorageProblem>* problem) {
        if (job.prepare) {
            *problem = job.prepare();
            if (*problem)
                return false;
        }
        QSqlDatabase db = connection(problem);
        if (!db.isOpen())
            return false;
        if (!job.inTransaction)
            return job.change(db);
        if (!db.transaction()) {
            *problem = storageProblemOf(db, m_options.databasePath);
            return false;
        }
        if (job.change(db) && db.commit())
            return true;
        *problem = storageProblemOf(db, m_options.databasePath);
        db.rollback();
        return false;
    }

    // The thread's connection, opened (and the file made, when it is missing) on first use and
    // after every refusal.
    QSqlDatabase connection(std::optional<StorageProblem>* problem) {
        QSqlDatabase db = QSqlDatabase::contains(m_connection)
                              ? QSqlDatabase::database(m_connection, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // A file removed or replaced while open is left for the one now at the path (the store
        // gives that one its list).
        if (db.isOpen()) {
            if (fileIdentity(m_options.databasePath) == m_openFile)
                return db;
            closeReplacedFile(db);
        }
        // Until the file has been opened once, no connection has it open.
        if (const std::optional<OpenFailure> failure = openFile(m_options, db, !m_fileOpened)) {
            *problem = failure->problem;
        } else {
            m_fileOpened = true;
            m_openFile = fileIdentity(m_options.databasePath);
        }
        return db;
    }

    void closeConnection() {
        if (QSqlDatabase::contains(m_connection))
            QSqlDatabase::database(m_connection, false).close();
    }

    Options m_options;
    Report m_report;
    bool m_refused;
    // The file has been opened by a connection of the store.
    bool m_fileOpened;
    // The file the writer's connection has open.
    std::optional<std::pair<dev_t, ino_t>> m_openFile;
    QString m_connection;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    // waitForDone() is waiting: nothing is tried again later.
    bool m_flushing = false;
    // A change failed while flushing: the rest fail without being tried.
    bool m_abandoning = false;
    std::unique_ptr<QThread> m_thread;
};

void HistoryStore::followReplacedFile() {
    if (!m_db.isOpen() || !m_openFile || fileIdentity(m_options.databasePath) == m_openFile)
        return;
    // The file was removed or replaced while open: a change committed now would go to a file no one
    // reads again. The file now at the path (made anew when there is none) gets the whole list, on
    // the writer thread and before any later change; an item the file there has already is left
    // as it is there. This connection opens the new file once the writer thread is done with it.
    closeReplacedFile(m_db);
    m_openFile.reset();
    QList<HistoryChange> rows;
    rows.reserve(m_items.size());
    for (const ClipboardItemPtr& item : m_items) {
        rows.append(HistoryChange::inserting(item->record()));
        rows.last().lenient = true;
    }
    enqueue([rows](QSqlDatabase& db) { return applyChanges(db, rows); }, {}, false, {}, rows);
}

HistoryStore::Written HistoryStore::write(qsizetype bytes, QList<HistoryChange> rows,
                                          std::function<void(bool)> done) {
    followReplacedFile();
    const Change change = [rows](QSqlDatabase& db) {
        return applyChanges(db, rows);
    };
    // A picture the image directory did not take goes in first, on the writer thread.
    QStringList waitingPictures;
    for (const HistoryChange& row : rows) {
        const std::optional<QString>& picture = row.record.imageFilename;
        if (row.kind == HistoryChange::Kind::insert && picture && m_options.images->isPending(*picture))
            waitingPictures.append(*picture);
    }
    Preparation prepare;
    if (!waitingPictures.isEmpty()) {
        prepare = [images = m_options.images, waitingPictures]() -> std::optional<StorageProblem> {
            for (const QString& picture : waitingPictures) {
                if (std::optional<StorageProblem> problem = images->keepPending(picture))
                    return problem;
            }
            return std::nullopt;
        };
    }
    if (!m_db.isOpen() && !m_openFile && m_queue.empty() && !m_problem && m_openedOnce)
        openHere();
    if (!prepare && m_queue.empty() && m_db.isOpen() && (m_closing || bytes < kBackgroundWriteSize)) {
        std::optional<StorageProblem> problem;
        bool committed = m_db.transaction();
        if (committed && !(change(m_db) && m_db.commit())) {
            committed = false;
            problem = storageProblemOf(m_db, m_options.databasePath);
            m_db.rollback();
        } else if (!committed) {
            problem = storageProblemOf(m_db, m_options.databasePath);
        }
        if (committed) {
            if (done)
                done(true);
            return Written::committed;
        }
        // The storage cannot take it now: the writer thread keeps it and tries again (while the
        // store closes, once, and a recovery file keeps it if that fails too).
        if (!problem) {
            reload();
            if (done)
                done(false);
            return Written::failed;
        }
    }
    enqueue(change, std::move(done), false, std::move(prepare), std::move(rows));
    return Written::queued;
}

void HistoryStore::enqueue(Change change, std::function<void(bool)> done, bool maintenance,
                           Preparation prepare, QList<HistoryChange> rows) {
    if (!m_writer) {
        // The writer thread ends before the store does.
        m_writer = std::make_unique<RowWriter>(
            m_options, m_problem.has_value(), m_openedOnce, [this](std::optional<StorageProblem> problem) {
                QMetaObject::invokeMethod(
                    this, [this, problem] { setStorageProblem(problem); }, Qt::QueuedConnection);
            });
    }
    QueuedWrite queued{m_writer->run(std::move(change), !maintenance, std::move(prepare)), std::move(done),
                       maintenance, std::move(rows)};
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishWrites();
    });
    watcher->setFuture(queued.commit);
    m_queue.push_back(std::move(queued));
}

void HistoryStore::setStorageProblem(std::optional<StorageProblem> problem) {
    if (problem) {
        problem->notOpened = !m_openedOnce;
        // The same trouble seen again (its message or the file it names may vary between tries) is
        // not news.
        if (m_problem && m_problem->cause == problem->cause && m_problem->notOpened == problem->notOpened)
            return;
        m_problem = problem;
        // Every connection opens the file afresh once it takes changes again (one still open would
        // keep what it found: a read-only file, a read-only index).
        m_db.close();
        // What waited to be listed until its row was committed is listed now.
        if (const ClipboardItemPtr waiting = std::exchange(m_writing, nullptr))
            filed(waiting, m_writingTagLater);
        fileArrivals();
        emit storageProblemChanged();
        return;
    }
    if (!m_problem)
        return;
    m_problem.reset();
    if (openHere() && !std::exchange(m_openedOnce, true)) {
        // The file opened late: what it held before joins the list.
        reload();
    }
    emit storageProblemChanged();
}

void HistoryStore::finishWrites() {
    while (!m_queue.empty() && m_queue.front().commit.isFinished()) {
        const QueuedWrite finished = std::move(m_queue.front());
        m_queue.pop_front();
        const bool committed = finished.commit.resultCount() > 0 && finished.commit.result();
        // Maintenance that did not happen changed no row.
        if (!committed && !finished.maintenance) {
            m_reloadWhenIdle = true;
            if (m_closing)
                m_unsaved.append(finished.rows);
        }
        if (finished.done)
            finished.done(committed);
    }
    // After a failure the list shows changes that are not stored; once nothing is on its way, the
    // file says which.
    if (m_queue.empty() && std::exchange(m_reloadWhenIdle, false))
        reload();
    fileArrivals();
}

bool HistoryStore::update(const ClipboardItemPtr& stored, const ClipboardItemRecord& updated,
                          std::function<void(bool committed)> done) {
    const Written written = write(contentBytes(updated), {HistoryChange::updating(updated)}, std::move(done));
    if (written == Written::failed)
        return false;
    applyRecord(stored, updated);
    return true;
}

void HistoryStore::applyRecord(const ClipboardItemPtr& item, ClipboardItemRecord record) {
    if (item->m_record == record)
        return;
    item->m_record = std::move(record);
    emit itemChanged(item->id());
}

void HistoryStore::replaceList(QList<ClipboardItemPtr> items) {
    const bool same = std::equal(items.begin(), items.end(), m_items.begin(), m_items.end());
    m_byId.clear();
    for (const ClipboardItemPtr& item : items)
        m_byId.insert(item->id(), item);
    m_items = std::move(items);
    if (!same)
        emit itemsChanged();
}

// Puts `item` (new or moved) at its place in the newest-first list; it goes before items of the
// same time, as the newest write.
void HistoryStore::placeItem(const ClipboardItemPtr& item) {
    QList<ClipboardItemPtr> list = m_items;
    list.removeOne(item);
    const auto position = std::find_if(list.begin(), list.end(), [&](const ClipboardItemPtr& other) {
        return other->createdAtSeconds() <= item->createdAtSeconds();
    });
    list.insert(position, item);
    replaceList(std::move(list));
}

void HistoryStore::forgetItems(const QList<ClipboardItemPtr>& gone) {
    QList<ClipboardItemPtr> list = m_items;
    list.removeIf([&](const ClipboardItemPtr& item) { return gone.contains(item); });
    replaceList(std::move(list));
}

bool HistoryStore::deleteItems(const QList<ClipboardItemPtr>& doomed) {
    if (doomed.isEmpty())
        return false;
    QList<QUuid> ids;
    QStringList files;
    qsizetype bytes = 0;
    for (const ClipboardItemPtr& item : doomed) {
        ids.append(item->id());
        if (item->imageFilename())
            files.append(*item->imageFilename());
        bytes += contentBytes(item->record());
    }
    const Written written = write(bytes, {HistoryChange::removing(ids, files)},
                                  [this, files, large = bytes >= kBackgroundWriteSize](bool committed) {
                                      if (!committed)
                                          return;
                                      for (const QString& file : files)
                                          m_options.images->remove(file);
                                      // A large text or a picture (decoded in caches and views) leaves a lot
                                      // of freed memory.
                                      if (large || !files.isEmpty())
                                          Platform::MemoryRelease::returnFreedMemorySoon();
                                  });
    if (written == Written::failed)
        return false;
    forgetItems(doomed);
    if (bytes >= kBackgroundWriteSize)
        giveBackFreePages(false);
    return true;
}

void HistoryStore::giveBackFreePages(bool compact) {
    enqueue([compact](QSqlDatabase& db) { return releaseFreePages(db, compact); }, {}, true);
}

void HistoryStore::classify(ClipboardItem& item) {
    ClipboardItemRecord& record = item.m_record;
    // Only items that arrive untagged are tagged and typed.
    if (record.plainText && !record.contentTagsRaw) {
        record.contentTagsRaw = ContentClassifier::tagsRaw(*record.plainText);
        applyColourRule(record);
    }
    item.m_classified = true;
}

void HistoryStore::add(const ClipboardItemPtr& item) {
    if (!item)
        return;
    m_arrivals.append(item);
    fileArrivals();
}

void HistoryStore::fileArrivals() {
    // What an earlier run could not save comes first, once the list it changes is known (or cannot
    // be read now).
    if (!m_recovered.isEmpty() && !m_writing && (!m_loading || m_problem))
        bringBackUnsavedChanges();
    // An arrival is compared with the whole list: it waits while the list is read, unless the file
    // cannot be read now.
    while (!m_writing && (!m_loading || m_problem) && !m_arrivals.isEmpty())
        file(m_arrivals.takeFirst());
}

void HistoryStore::waitForWrites() {
    // An item waiting for its write keeps the queue busy until it is filed.
    while (!m_queue.empty() || !m_arrivals.isEmpty()) {
        if (!m_queue.empty()) {
            m_writer->waitForDone();
            finishWrites();
        } else {
            fileArrivals();
        }
    }
}

void HistoryStore::file(const ClipboardItemPtr& item) {
    ClipboardItemRecord& incoming = item->m_record;
    const bool tagLater = !item->m_classified && incoming.plainText && !incoming.contentTagsRaw &&
                          !isShortText(*incoming.plainText);
    if (!item->m_classified && !tagLater)
        classify(*item);

    const auto existingIt = std::find_if(m_items.begin(), m_items.end(), [&](const ClipboardItemPtr& other) {
        return other->dedupeKey() == incoming.dedupeKey;
    });
    if (existingIt != m_items.end()) {
        const ClipboardItemPtr existing = *existingIt;
        ClipboardItemRecord updated = existing->record();
        // The copy's own time: an arrival that waited is not put above those copied after it.
        updated.createdAt = std::max(updated.createdAt, incoming.createdAt);
        if (incoming.contentTagsRaw)
            updated.contentTagsRaw = incoming.contentTagsRaw;
        const std::optional<QString>& newFile = incoming.imageFilename;
        bool adoptNewFile = false;
        if (newFile && updated.imageFilename != newFile) {
            // The existing item's file is gone (deleted by hand, lost in a crash): the new copy of
            // the same picture takes its place instead of being thrown away.
            adoptNewFile = existing->type() == ItemType::image && m_options.images->exists(*newFile) &&
                           (!updated.imageFilename || !m_options.images->exists(*updated.imageFilename));
            if (adoptNewFile)
                updated.imageFilename = newFile;
        }
        if (update(existing, updated)) {
            placeItem(existing);
            if (tagLater) {
                tagInBackground(existing->id(), *incoming.plainText,
                                [](ClipboardItemRecord& record, const std::optional<QString>& tags) {
                                    if (tags)
                                        record.contentTagsRaw = tags;
                                });
            }
        }
        // The new file is named by nothing stored unless it was adopted (an adopted file whose
        // write fails is left to the next start, which removes it).
        if (newFile && !adoptNewFile && newFile != existing->imageFilename())
            m_options.images->remove(*newFile);
        return;
    }

    // Filed once committed; later arrivals wait for it, so they are filed in order. While the
    // storage refuses changes, it is filed at once and its row follows.
    m_writing = item;
    m_writingTagLater = tagLater;
    const Written written = write(contentBytes(incoming), {HistoryChange::inserting(incoming)},
                                  [this, item, tagLater](bool committed) {
                                      // Filed already while the storage refused it (and maybe deleted since).
                                      if (m_writing != item)
                                          return;
                                      m_writing = nullptr;
                                      if (committed)
                                          filed(item, tagLater);
                                  });
    if (written == Written::queued && m_problem && m_writing == item) {
        m_writing = nullptr;
        filed(item, tagLater);
    }
}

void HistoryStore::filed(const ClipboardItemPtr& item, bool tagLater) {
    // A reload while the row was written in the background has listed it already.
    if (m_byId.contains(item->id()))
        return;
    const ClipboardItemRecord& incoming = item->record();
    m_byId.insert(item->id(), item);
    placeItem(item);
    enforceLimit();

    if (tagLater && m_byId.contains(item->id())) {
        tagInBackground(item->id(), *incoming.plainText,
                        [](ClipboardItemRecord& record, const std::optional<QString>& tags) {
                            record.contentTagsRaw = tags;
                            applyColourRule(record);
                        });
    }
    if (item->type() == ItemType::image && item->imageFilename() && m_byId.contains(item->id()))
        scheduleOCR(item, *item->imageFilename());
}

void HistoryStore::enforceLimit() {
    QList<ClipboardItemPtr> candidates;
    for (const ClipboardItemPtr& item : m_items) {
        if (!item->isPinned() && item->type() != ItemType::snippet)
            candidates.append(item);
    }
    const qsizetype excess = candidates.size() - historyLimit();
    if (excess <= 0)
        return;
    deleteItems(candidates.last(excess));
}

void HistoryStore::clearAll(bool keepPinned, bool includeSnippets) {
    QList<ClipboardItemPtr> doomed;
    for (const ClipboardItemPtr& item : m_items) {
        if (!includeSnippets && item->type() == ItemType::snippet)
            continue;
        if (keepPinned && item->isPinned())
            continue;
        doomed.append(item);
    }
    if (!deleteItems(doomed)) {
        reload();
        return;
    }
    giveBackFreePages(true);
}

void HistoryStore::deleteItem(const ClipboardItemPtr& item) {
    if (!item || !m_byId.contains(item->id()))
        return;
    deleteItems({m_byId.value(item->id())});
}

void HistoryStore::togglePin(const ClipboardItemPtr& item) {
    const ClipboardItemPtr stored = item ? m_byId.value(item->id()) : nullptr;
    if (!stored)
        return;
    ClipboardItemRecord updated = stored->record();
    updated.isPinned = !updated.isPinned;
    update(stored, updated);
}

QList<ClipboardItemPtr> HistoryStore::snippets() const {
    QList<ClipboardItemPtr> result;
    for (const ClipboardItemPtr& item : m_items) {
        if (item->type() == ItemType::snippet)
            result.append(item);
    }
    return result;
}

ClipboardItemPtr HistoryStore::addSnippet(const QString& title, const QString& content, SavedCallback saved) {
    NewClipboardItem snippetContent;
    snippetContent.type = ItemType::snippet;
    snippetContent.plainText = content;
    snippetContent.dedupeKey =
        QStringLiteral("snippet:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    snippetContent.snippetTitle = title;
    if (isShortText(content))
        snippetContent.contentTagsRaw = ContentClassifier::tagsRaw(content);
    const ClipboardItemPtr snippet = ClipboardItem::make(std::move(snippetContent));
    const Written written = write(contentBytes(snippet->record()),
                                  {HistoryChange::inserting(snippet->record())}, std::move(saved));
    if (written == Written::failed)
        return nullptr;
    m_byId.insert(snippet->id(), snippet);
    placeItem(snippet);
    if (!isShortText(content))
        tagInBackground(snippet->id(), content, &replaceTags);
    return snippet;
}

bool HistoryStore::updateSnippet(const ClipboardItemPtr& item, const QString& title, const QString& content,
                                 SavedCallback saved) {
    const ClipboardItemPtr stored = item ? m_byId.value(item->id()) : nullptr;
    if (!stored) {
        if (saved)
            saved(false);
        return false;
    }
    ClipboardItemRecord updated = stored->record();
    updated.snippetTitle = title;
    updated.plainText = content;
    // A long text is stored untagged first: the tags of the old text no longer hold.
    updated.contentTagsRaw = isShortText(content) ? ContentClassifier::tagsRaw(content) : std::nullopt;
    if (!update(stored, updated, std::move(saved)))
        return false;
    if (!isShortText(content))
        tagInBackground(stored->id(), content, &replaceTags);
    return true;
}

QList<HistoryStore::SourceApp> HistoryStore::sourceApps() const {
    QList<SourceApp> apps;
    QSet<QString> seen;
    for (const ClipboardItemPtr& item : m_items) {
        const std::optional<QString>& bundleID = item->sourceAppBundleID();
        if (!bundleID || bundleID->isEmpty() || seen.contains(*bundleID))
            continue;
        seen.insert(*bundleID);
        QString name;
        if (item->sourceAppName())
            name = *item->sourceAppName();
        else
            name = m_displayName ? m_displayName(*bundleID) : *bundleID;
        apps.append({*bundleID, name});
    }
    return apps;
}

void HistoryStore::setDisplayNameLookup(std::function<QString(const QString&)> lookup) {
    m_displayName = std::move(lookup);
}

bool HistoryStore::eraseAll() {
    // A clip still being written would come back after the erase.
    waitForWrites();
    const QList<ClipboardItemPtr> all = m_items;
    const bool committed = transaction([&] {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("DELETE FROM ClipboardItem"));
    });
    if (!committed)
        return false;
    for (const ClipboardItemPtr& item : all) {
        if (item->imageFilename())
            m_options.images->remove(*item->imageFilename());
    }
    replaceList({});
    giveBackFreePages(true);
    return m_options.images->removeDirectory();
}

void HistoryStore::tagInBackground(const QUuid& id, const QString& text, TagMerge merge) {
    const QFuture<std::optional<QString>> tags = QtConcurrent::run(&ContentClassifier::tagsRaw, text);
    deliverOnContextThread(tags, this, [this, id, text, merge](const std::optional<QString>& found) {
        const ClipboardItemPtr stored = m_byId.value(id);
        // An item whose text changed meanwhile is tagged by the change's own pass.
        if (!stored || stored->plainText() != text)
            return;
        ClipboardItemRecord updated = stored->record();
        merge(updated, found);
        if (updated != stored->record())
            update(stored, updated);
    });
}

void HistoryStore::scheduleOCR(const ClipboardItemPtr& item, const QString& filename) {
    Platform::TextRecognizer* recognizer =
        m_options.recognizer ? m_options.recognizer : Platform::TextRecognizer::standard();
    if (!recognizer)
        return;
    m_recognitions.removeIf([](const Recognition& r) { return r.tagged.isFinished(); });
    // Only the id crosses the wait: an item deleted meanwhile is simply not found afterwards.
    const QUuid id = item->id();
    Recognition recognition;
    recognition.recognition = OCRService::recognize(m_options.images->path(filename), recognizer);
    // Tagged where the recognition ran, as soon as it ends.
    recognition.tagged = recognition.recognition.then(
        QtFuture::Launch::Sync,
        [](const std::optional<QString>& text) -> std::pair<QString, std::optional<QString>> {
            if (!text)
                return {};
            return {*text, ContentClassifier::tagsRaw(*text)};
        });
    m_recognitions.append(recognition);
    deliverOnContextThread(recognition.tagged, this,
                           [this, id](const std::pair<QString, std::optional<QString>>& found) {
                               if (!found.first.isNull())
                                   applyRecognizedText(id, found.first, found.second);
                           });
}

void HistoryStore::applyRecognizedText(const QUuid& id, const QString& text,
                                       const std::optional<QString>& tags) {
    const ClipboardItemPtr stored = m_byId.value(id);
    if (!stored)
        return;
    ClipboardItemRecord updated = stored->record();
    updated.ocrText = text;
    if (!updated.contentTagsRaw)
        updated.contentTagsRaw = tags;
    update(stored, updated);
}

void HistoryStore::stopRecognitions() {
    for (Recognition& recognition : m_recognitions)
        recognition.recognition.cancel();
    m_recognitions.clear();
}

void HistoryStore::waitForRecognitions() {
    for (Recognition& recognition : m_recognitions)
        recognition.tagged.waitForFinished();
    m_recognitions.clear();
}

void HistoryStore::removeUnnamedImages() {
    // Pictures of rows on their way to the file, or kept by an earlier run for it, are named too.
    QSet<QString> named;
    for (const QList<HistoryChange>& rows : {m_recovered, queuedRows()}) {
        for (const HistoryChange& row : rows) {
            if (row.record.imageFilename)
                named.insert(*row.record.imageFilename);
        }
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT imageFilename FROM ClipboardItem WHERE imageFilename IS NOT NULL")))
        return;
    while (query.next())
        named.insert(query.value(0).toString());
    if (query.lastError().isValid())
        return;
    const QStringList files = QDir(m_options.images->directory()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (isCapturedPictureName(file) && !named.contains(file))
            m_options.images->remove(file);
    }
}

namespace {

// Changes for a recovery file, with the bytes of the new pictures that wait aside (in the session's
// runtime folder, which goes with the session).
UnsavedChangesFile::Contents unsavedContents(const QList<HistoryChange>& rows, ImageStore& images) {
    UnsavedChangesFile::Contents contents{rows, {}};
    QSet<QString> taken;
    for (const HistoryChange& row : rows) {
        const std::optional<QString>& picture = row.record.imageFilename;
        if (row.kind != HistoryChange::Kind::insert || !picture || !images.isPending(*picture) ||
            taken.contains(*picture))
            continue;
        QFile file(images.path(*picture));
        if (file.open(QIODevice::ReadOnly)) {
            contents.pictures.append({*picture, file.readAll()});
            taken.insert(*picture);
        }
    }
    return contents;
}

void say(const std::optional<StorageProblem>& problem, const QString& what) {
    if (problem)
        std::fprintf(stderr, "Quillstack: %s\n%s\n", qUtf8Printable(problem->message()),
                     qUtf8Printable(what));
    else
        std::fprintf(stderr, "Quillstack: %s\n", qUtf8Printable(what));
}

} // namespace

QList<HistoryChange> HistoryStore::queuedRows() const {
    QList<HistoryChange> rows;
    for (const QueuedWrite& queued : m_queue) {
        const bool committed =
            queued.commit.isFinished() && queued.commit.resultCount() > 0 && queued.commit.result();
        if (!committed)
            rows.append(queued.rows);
    }
    return rows;
}

int HistoryStore::unsavedChangeCount() const {
    return m_problem ? int(queuedRows().size()) : 0;
}

HistoryStore::Kept HistoryStore::keepUnsavedChanges() {
    Kept kept;
    const QList<HistoryChange> rows = m_problem ? queuedRows() : QList<HistoryChange>();
    kept.count = int(rows.size());
    if (rows.isEmpty() || m_options.unsavedChangesFolders.isEmpty())
        return kept;
    const UnsavedChangesFile files(m_options.databasePath, m_options.unsavedChangesFolders);
    kept.path = files.write(unsavedContents(rows, *m_options.images), &kept.refusal);
    if (kept.path) {
        UnsavedChangesFile::remove(m_keptFiles);
        m_keptFiles = {*kept.path};
    }
    return kept;
}

void HistoryStore::readUnsavedChanges() {
    if (m_options.unsavedChangesFolders.isEmpty())
        return;
    QStringList unreadable;
    const UnsavedChangesFile files(m_options.databasePath, m_options.unsavedChangesFolders);
    for (const UnsavedChangesFile::Found& found : files.read(&unreadable)) {
        m_recovered.append(found.contents.changes);
        m_recoveredPictures.append(found.contents.pictures);
        m_recoveryFiles.append(found.path);
    }
    for (const QString& path : unreadable)
        say(std::nullopt, StorageProblem::unreadableKeptChangesMessage(path));
}

void HistoryStore::bringBackUnsavedChanges() {
    QList<HistoryChange> rows = std::exchange(m_recovered, {});
    // The new pictures that waited aside go into their folder, or aside again while it refuses them.
    for (const auto& [picture, png] : std::exchange(m_recoveredPictures, {})) {
        if (!m_options.images->exists(picture))
            m_options.images->write(picture, png);
    }
    // Any of them may have reached the file before (a write that landed after all, a recovery file
    // read twice): the list and the file take each as the change it was, once.
    qsizetype bytes = 0;
    QStringList goneFiles;
    for (HistoryChange& row : rows) {
        row.lenient = true;
        bytes += contentBytes(row.record);
        const ClipboardItemPtr stored = m_byId.value(row.record.id);
        switch (row.kind) {
        case HistoryChange::Kind::insert:
            if (!stored) {
                const ClipboardItemPtr item = ClipboardItem::restore(row.record);
                item->m_classified = true;
                m_byId.insert(item->id(), item);
                placeItem(item);
            }
            break;
        case HistoryChange::Kind::update:
            if (stored) {
                applyRecord(stored, row.record);
                placeItem(stored);
            }
            break;
        case HistoryChange::Kind::remove: {
            QList<ClipboardItemPtr> gone;
            for (const QUuid& id : row.ids) {
                if (const ClipboardItemPtr item = m_byId.value(id))
                    gone.append(item);
            }
            forgetItems(gone);
            goneFiles.append(row.files);
            break;
        }
        }
    }
    const int count = int(rows.size());
    write(bytes, std::move(rows), [this, goneFiles, count](bool committed) {
        if (!committed) {
            // Refused for good, they stay in their files for the next start; while the store closes,
            // a new recovery file takes them and these go then.
            if (!m_closing)
                m_recoveryFiles.clear();
            return;
        }
        for (const QString& file : goneFiles)
            m_options.images->remove(file);
        const QStringList left = UnsavedChangesFile::remove(std::exchange(m_recoveryFiles, {}));
        say(std::nullopt, StorageProblem::broughtBackMessage(count));
        for (const QString& path : left)
            say(std::nullopt, StorageProblem::keptChangesNotRemovedMessage(path));
    });
}

void HistoryStore::keepOrReportUnsaved() {
    if (m_unsaved.isEmpty()) {
        // Everything is in the file now, also what was kept before the quit.
        UnsavedChangesFile::remove(std::exchange(m_keptFiles, {}));
        return;
    }
    const int count = int(m_unsaved.size());
    std::optional<QString> path;
    if (!m_options.unsavedChangesFolders.isEmpty()) {
        const UnsavedChangesFile files(m_options.databasePath, m_options.unsavedChangesFolders);
        path = files.write(unsavedContents(m_unsaved, *m_options.images));
    }
    if (path) {
        // The new file holds what the earlier ones held and the file still lacks.
        UnsavedChangesFile::remove(m_keptFiles + m_recoveryFiles);
    } else if (!m_keptFiles.isEmpty()) {
        // What was kept before the quit stays, with what it holds.
        path = m_keptFiles.last();
    }
    say(m_problem,
        path ? StorageProblem::keptAtQuitMessage(count, *path) : StorageProblem::lostAtQuitMessage(count));
}
