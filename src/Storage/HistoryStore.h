#pragma once

#include "ClipboardItem.h"
#include "HistoryChange.h"
#include "StorageProblem.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QUuid>

#include <sys/types.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ImageStore;
namespace Platform {
class TextRecognizer;
class UserDefaults;
} // namespace Platform

// The persistent history: every item and snippet in one SQLite table (ClipboardItem, one column
// per stored field), the in-memory list all views show (newest first), and every operation that
// changes it. GUI thread only; work that grows with an item's text or picture leaves it: text
// recognition, tagging of long texts (their tags are written a moment after the item), and the
// writing of large rows. A writer thread commits those: large new items join the list once
// committed (later items wait for them); a change of a large item (pin, edit, delete, trimming) is
// shown in the list at once and written there. Once one change is queued, every change after it
// goes through the same queue, so the file takes them in the order they were made. With
// Options::loadInBackground the list is read there too.
//
// Each change is one transaction. Image files of removed items are deleted only after the
// transaction that forgets them has committed. When the storage cannot take a change (the disk is
// full, another program holds the lock, the file or its folder is read-only, the file cannot be
// opened at all), nothing is lost: the change stays in the list and on the writer thread's queue,
// with every later change behind it, and is tried again there, with growing pauses, until it is
// committed; the GUI thread never waits for the lock (its own connection does not wait at all).
// storageProblem() says what is wrong meanwhile. A change the file refuses for good (a row gone
// under it) is rolled back and the list reloaded from the file (for a queued change, once the queue
// is empty), so the list shows what is stored. Closing while the trouble lasts writes the changes
// not committed yet to a recovery file elsewhere (UnsavedChangesFile, in Options::unsavedChangesFolders),
// and the next opening brings them back, in order, before anything else; a kill loses them. Only
// the snippet operations report to their caller whether they were stored (the snippet editor says
// so).
//
// The file gives its free pages back: after a large row is deleted its pages are released on the
// writer thread (incremental vacuum), and clearing or erasing the history compacts the whole file
// there (VACUUM). A file made without incremental vacuum is converted by that first compaction.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    // The table layout version kept in PRAGMA user_version.
    static constexpr int kSchemaVersion = 1;
    static constexpr int kDefaultHistoryLimit = 200;
    // Texts up to this many UTF-16 units are tagged on the calling thread; longer ones on a worker.
    static constexpr qsizetype kInlineTaggingLimit = 32 * 1024;
    // Changes of rows whose text, RTF and recognised text take at least this many bytes are
    // committed by a worker with a connection of its own.
    static constexpr qsizetype kBackgroundWriteSize = 256 * 1024;
    static constexpr int kLongestRetryDelayMs = 4000;

    struct Options {
        QString databasePath;
        // Where image files live; the store deletes them with their items.
        ImageStore* images = nullptr;
        // "historyLimit" comes from here (Platform::UserDefaults::standard() when null).
        Platform::UserDefaults* defaults = nullptr;
        // Reads text in new images (Platform::TextRecognizer::standard() when null; no recognition
        // when that is unset too). It must outlive the recognitions still running when the store
        // goes (OCRService::retire hands it over).
        Platform::TextRecognizer* recognizer = nullptr;
        // How long a write on the writer thread waits for another connection's lock before it counts
        // as failed (and is tried again later).
        int busyTimeoutMs = 2000;
        // The first pause before a change the storage refused is tried again; each failure doubles
        // it, up to kLongestRetryDelayMs.
        int retryDelayMs = 250;
        // The list is read on the writer thread, at opening and at every reload: open() returns
        // with an empty list, which fills in once read, and items given to add() meanwhile wait
        // for it. The application's store does this (reading large items takes a while).
        bool loadInBackground = false;
        // Where the changes the file has not taken when the store closes are kept until it opens
        // again (UnsavedChangesFile), tried in this order; none: they are lost at closing. The
        // application's store uses UnsavedChangesFile::defaultFolders().
        QStringList unsavedChangesFolders;
    };

    struct SourceApp {
        QString bundleID;
        QString name;
        bool operator==(const SourceApp&) const = default;
    };

    // Opens (or creates) the store. On failure returns null and the reason in `error`; a file that
    // is not a history database, or one written by a newer version, is left exactly as it is.
    // Opening removes the picture files that no stored item names (see removeUnnamedImages), so it
    // must come before capture starts writing new ones.
    static std::unique_ptr<HistoryStore> open(Options options, QString* error = nullptr);

    // Opens the store as open() does; when the file cannot be opened, the store keeps what it is
    // given in memory, says why in storageProblem() (marked notOpened), and keeps trying to open
    // the file on the writer thread, where the changes made meanwhile then go in order. A file that
    // is not a history, or one written by a newer version, is still never written.
    static std::unique_ptr<HistoryStore> openOrKeepInMemory(Options options);

    // The application's store at defaultDatabasePath(), opened on first use (after the application
    // object exists; it is closed with it) by openOrKeepInMemory; when the file cannot be opened,
    // standard error says why.
    static HistoryStore& shared();
    static QString defaultDatabasePath();

    ~HistoryStore() override;

    // Every stored item, snippets included, newest first.
    const QList<ClipboardItemPtr>& items() const { return m_items; }
    ClipboardItemPtr item(const QUuid& id) const;

    // Reads the list again from the file (an unreadable file gives an empty list); while changes
    // are queued, once they are written. With loadInBackground, on the writer thread.
    void reload();

    // Files a newly captured item: tags its text and applies the colour rule (unless classify() has
    // done that already), merges it into an existing item with the same dedupe key (which moves to
    // the top) or inserts it and trims the history; a new image then has its text recognised in the
    // background. A long text not classified yet is filed at once and tagged on a worker. A large
    // item is written in the background and filed when committed; items added meanwhile are filed
    // after it, in order.
    void add(const ClipboardItemPtr& item);
    // Blocks until every item given to add() has been filed and every queued change written (the
    // destructor does this too, so that quitting loses no captured clip and no change). For tests
    // and shutdown.
    void waitForWrites();
    // What add() does first, for a capture worker: tags the text of a new item that arrives
    // untagged and applies the colour rule ("#" first and a hexColor tag make a text a colour).
    // Safe on any thread for an item no one else uses yet; add() then files it as it is.
    static void classify(ClipboardItem& item);
    // Trims unpinned, non-snippet items beyond "historyLimit", oldest first.
    void enforceLimit();
    void clearAll(bool keepPinned, bool includeSnippets);
    void deleteItem(const ClipboardItemPtr& item);
    void togglePin(const ClipboardItemPtr& item);

    QList<ClipboardItemPtr> snippets() const;
    // Whether a snippet change was stored: called once, before the call returns when the change
    // was written at once, later (on this thread) when the writer thread committed or refused it.
    using SavedCallback = std::function<void(bool saved)>;
    // Adds a snippet. Null when its row could not be written; a row still on its way reports
    // through `saved`, and one refused then leaves the list when the file is read again.
    ClipboardItemPtr addSnippet(const QString& title, const QString& content, SavedCallback saved = {});
    // Stores a new title and text in the snippet. False when the change was refused at once (the
    // database is busy or cannot be written, or the snippet is gone): the snippet keeps its stored
    // texts. A change still on its way reports through `saved`.
    bool updateSnippet(const ClipboardItemPtr& item, const QString& title, const QString& content,
                       SavedCallback saved = {});

    // The distinct source applications, most recently used first.
    QList<SourceApp> sourceApps() const;
    // How an application without a stored name is named in sourceApps() (the bundle identifier
    // itself until set).
    void setDisplayNameLookup(std::function<QString(const QString& bundleID)> lookup);

    // Erases everything for a reset: every item (pinned ones and snippets too), their image files
    // and the images directory itself. False when the items could not be deleted (nothing is then
    // removed from disk) or when the images directory could not be removed completely.
    bool eraseAll();

    // What keeps the history from being written right now; none while every change is stored.
    const std::optional<StorageProblem>& storageProblem() const { return m_problem; }

    // How many changes the storage has refused and still holds in memory: what a quit would lose
    // unless they are kept elsewhere. None while the storage takes changes (the changes still on
    // their way are then written at closing).
    int unsavedChangeCount() const;
    // What keepUnsavedChanges() did.
    struct Kept {
        int count = 0;
        // The recovery file, when one took them.
        std::optional<QString> path;
        // Why no folder took them.
        QString refusal;
    };
    // Before a quit while the storage refuses changes: writes those changes to a recovery file now,
    // so that the quit can go on knowing whether they are kept (closing writes the final one and
    // removes this). Nothing is written when nothing is unsaved.
    Kept keepUnsavedChanges();

    // "historyLimit", or 200 when it is absent or below 1.
    int historyLimit() const;

    // At quit: recognitions that have not started are dropped (their items stay without recognised
    // text), those under way are abandoned and their results ignored. Never waits. The destructor
    // does the same.
    void stopRecognitions();
    // Blocks until text recognitions started by this store have finished their work (their
    // results still arrive through the event loop). For tests; the work never runs on the caller.
    void waitForRecognitions();

    // Deletes the files of the image directory named like captured pictures ("<UUID>.png", upper
    // case) that no stored row names: what a kill leaves between writing a picture and committing
    // its row, or between committing a repeated picture and deleting its second file. Nothing is
    // deleted when the rows cannot be read.
    void removeUnnamedImages();

signals:
    // The list changed: an item came, went or moved.
    void itemsChanged();
    // Stored fields of the item changed (pin, tags, recognised text, snippet text...).
    void itemChanged(const QUuid& id);
    // storageProblem() began, changed or ended (once the change that waited is committed).
    void storageProblemChanged();

private:
    explicit HistoryStore(Options options, QSqlDatabase database);

    // What opening the file failed with: the reason in plain words, and what the user is told.
    struct OpenFailure {
        QString error;
        StorageProblem problem;
    };
    // `checkHeader`: a file already there is read first, to make sure it is a database, before SQLite
    // has it. Only while no connection of this process has the file open: closing the file reader
    // would release every lock the process holds on it.
    static std::optional<OpenFailure> openFile(const Options& options, QSqlDatabase& db, bool checkHeader);
    // Reads the recovery files of this history; their changes are brought back once the list is
    // known (bringBackUnsavedChanges).
    void readUnsavedChanges();
    // Applies the changes kept by an earlier run to the list and writes them, in one transaction
    // and before any change of this run; the recovery files go once that is committed.
    void bringBackUnsavedChanges();
    // The changes queued and not committed, oldest first.
    QList<HistoryChange> queuedRows() const;
    // At closing: keeps what the storage still refused, or says it is lost.
    void keepOrReportUnsaved();
    // Creates the table in a new file, or checks the one there; sets the connection's pragmas.
    static std::optional<OpenFailure> createOrMigrateSchema(QSqlDatabase& db, const QString& path);
    // Opens the GUI thread's connection to a file the writer thread has opened; it never waits for
    // another connection's lock.
    bool openHere();
    // When the file m_db has open is no longer the one at the path (removed or replaced while the
    // program runs), moves to the one there and queues the whole list for it.
    void followReplacedFile();
    // The writer thread says whether the storage takes changes.
    void setStorageProblem(std::optional<StorageProblem> problem);
    static std::optional<QList<ClipboardItemRecord>> fetchAll(QSqlDatabase& db);
    // Queues a read of the list; if changes are queued behind it by the time it ends, another.
    void loadInBackground();
    // Makes the list the records read (the items already listed keep their objects).
    void showRecords(const std::optional<QList<ClipboardItemRecord>>& records);

    // Runs `body` in one transaction; false (after a rollback and a reload) when any step fails.
    bool transaction(const std::function<bool()>& body);

    // One change of the file, made inside a transaction on the connection given.
    using Change = std::function<bool(QSqlDatabase& db)>;
    // Work a change needs done outside the file first; what keeps it from being done.
    using Preparation = std::function<std::optional<StorageProblem>()>;
    enum class Written { committed, queued, failed };
    // Commits `rows` in a transaction of their own after every change before them: here when
    // nothing is queued and the rows they change take less than kBackgroundWriteSize `bytes`, else
    // on the writer thread, which first moves in the pictures of new rows that wait aside. `done`
    // runs on this thread with whether they were committed (before returning, when written here).
    Written write(qsizetype bytes, QList<HistoryChange> rows, std::function<void(bool committed)> done = {});
    // Gives `change` to the writer thread, after every change queued before it. `maintenance`
    // runs outside a transaction and changes no row (its failure needs no reload). `rows`: the
    // changes of rows it makes, as data, which a recovery file keeps if the store closes before
    // they are written.
    void enqueue(Change change, std::function<void(bool committed)> done, bool maintenance = false,
                 Preparation prepare = {}, QList<HistoryChange> rows = {});
    // Queues the return of the file's free pages to the file system: those of deleted rows, or
    // with `compact` the whole file rebuilt. On the writer thread, so the GUI never waits for it.
    void giveBackFreePages(bool compact);
    // Hands the queued changes that have ended to their `done`, in order; then reloads if one
    // failed and nothing is queued any more, and files the arrivals that waited.
    void finishWrites();
    // Writes `updated` as the row of `stored` and shows it; false when it could not be written.
    // `done` hears whether it was committed, as write() says.
    bool update(const ClipboardItemPtr& stored, const ClipboardItemRecord& updated,
                std::function<void(bool committed)> done = {});
    // Deletes the items in one transaction, then their image files; false when nothing changed.
    bool deleteItems(const QList<ClipboardItemPtr>& doomed);

    // In-memory counterparts, applied after a commit.
    void applyRecord(const ClipboardItemPtr& item, ClipboardItemRecord record);
    void placeItem(const ClipboardItemPtr& item);
    void forgetItems(const QList<ClipboardItemPtr>& gone);
    void replaceList(QList<ClipboardItemPtr> items);

    // Files the items given to add() in order, until one waits for its background write.
    void fileArrivals();
    void file(const ClipboardItemPtr& item);
    // What follows the commit of a new item.
    void filed(const ClipboardItemPtr& item, bool tagLater);

    void scheduleOCR(const ClipboardItemPtr& item, const QString& filename);
    void applyRecognizedText(const QUuid& id, const QString& text, const std::optional<QString>& tags);

    // How tags found on a worker join the stored record.
    using TagMerge = void (*)(ClipboardItemRecord& record, const std::optional<QString>& tags);
    // Tags `text` on a worker; the result is merged into the item `id` if it still holds that text.
    void tagInBackground(const QUuid& id, const QString& text, TagMerge merge);

    Options m_options;
    QString m_connectionName;
    QSqlDatabase m_db;
    // The file m_db has open (its device and inode).
    std::optional<std::pair<dev_t, ino_t>> m_openFile;
    QList<ClipboardItemPtr> m_items;
    QHash<QUuid, ClipboardItemPtr> m_byId;
    std::function<QString(const QString&)> m_displayName;
    struct Recognition {
        // The recognition itself, and its text tagged, which is what is delivered.
        QFuture<std::optional<QString>> recognition;
        QFuture<std::pair<QString, std::optional<QString>>> tagged;
    };
    QList<Recognition> m_recognitions;

    // Items given to add() and not filed yet, oldest first.
    QList<ClipboardItemPtr> m_arrivals;
    // The worker that commits queued changes, made on first use.
    class RowWriter;
    std::unique_ptr<RowWriter> m_writer;
    struct QueuedWrite {
        QFuture<bool> commit;
        std::function<void(bool committed)> done;
        bool maintenance = false;
        QList<HistoryChange> rows;
    };
    // Changes given to the writer and not handed to their `done` yet, oldest first.
    std::deque<QueuedWrite> m_queue;
    // A queued change failed: the list is read again once the queue is empty.
    bool m_reloadWhenIdle = false;
    // The new item whose insert is queued; arrivals after it wait.
    ClipboardItemPtr m_writing;
    // A read of the list is queued (loadInBackground); arrivals wait for it.
    bool m_loading = false;
    // Set while the store closes: everything left is written at once.
    bool m_closing = false;
    // Whether tagging of m_writing waits for a worker (see filed()).
    bool m_writingTagLater = false;
    std::optional<StorageProblem> m_problem;
    // The file has been opened in this run (a store kept in memory has not, until it can be).
    bool m_openedOnce = false;
    // Changes the storage still refused when the store closed, in order.
    QList<HistoryChange> m_unsaved;
    // Changes an earlier run kept, waiting to be brought back, and the pictures they name.
    QList<HistoryChange> m_recovered;
    QList<std::pair<QString, QByteArray>> m_recoveredPictures;
    // The recovery files read at opening, removed once what they hold is in the file or kept anew.
    QStringList m_recoveryFiles;
    // The recovery file keepUnsavedChanges() wrote; replaced by the one written at closing.
    QStringList m_keptFiles;
};
