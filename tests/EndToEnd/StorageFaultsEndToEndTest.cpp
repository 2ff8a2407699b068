// The real quillstack binary while its history cannot be written: a full disk (before the copies,
// or filled midway through a picture's file), another program holding the database's lock, a
// read-only database file, a read-only data folder. Copies made meanwhile (texts and a picture)
// stay in the history, the user is told once what is wrong and where (in the panel and as a desktop
// notification), and once the trouble ends they are in the SQLite file, in order, and the user is
// told that the history is saved again. Beside them, the pictures' folder removed while it runs,
// and a quit before the trouble ends: the copies are kept for the next start, or, where nothing can
// keep them, the command's quit asks first and the session's end tells that they are lost.
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

constexpr int kDeadlineMs = 60000;
// The test's own connection to the binary's session bus, where it plays the notification service.
const QString kDesktop = QStringLiteral("desktop");

// The desktop's notification service, played on the binary's session bus: records what it is told.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;

    qsizetype countContaining(const QString& text) const {
        return std::count_if(bodies.begin(), bodies.end(),
                             [&](const QString& body) { return body.contains(text); });
    }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        bodies << body;
        return uint(bodies.size());
    }
};

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Offers a PNG file on the clipboard, through xclip.
bool copyPicture(const QString& path) {
    return run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", path});
}

// Writes until the file system refuses: what is left of it is less than a page.
bool fillDisk(const QString& path) {
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    for (const qsizetype size : {1024 * 1024, 64 * 1024, 4096}) {
        const QByteArray chunk(size, 'f');
        while (filler.write(chunk) == chunk.size()) {
        }
    }
    return true;
}

class StorageFaultsFixture;

// One kind of trouble: how it is made (before the program starts, or while it runs), how it ends,
// and what the user is told about it.
struct StorageFault {
    const char* name;
    bool beforeStart;
    std::function<bool(StorageFaultsFixture&)> begin;
    std::function<bool(StorageFaultsFixture&)> end;
    // The message, with the path it names relative to the home ("%1" in it).
    const char* message;
    const char* path;
    // Copies large enough to need room the file does not have yet.
    qsizetype copySize = 0;
    // The picture copied after the texts: a noisy one as large as 640 × 480 takes about a megabyte.
    QSize pictureSize{24, 16};
};

class StorageFaultsFixture : public ::testing::Test {
public:
    QString databasePath() const {
        return quillstack.homePath(QStringLiteral("data/Quillstack/history.sqlite"));
    }

    // A small file system of its own under the data folder, which the test fills.
    bool mountSmallDisk() {
        if (::geteuid() != 0)
            return false;
        QDir().mkpath(quillstack.homePath(QStringLiteral("data")));
        m_mounted = run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=8m", "tmpfs",
                                                  quillstack.homePath(QStringLiteral("data"))});
        return m_mounted;
    }
    bool fillSmallDisk() { return fillDisk(quillstack.homePath(QStringLiteral("data/filler"))); }
    // Full but for half a megabyte: small copies are written, a picture of a megabyte fills it midway.
    bool fillSmallDiskButHalfAMegabyte() {
        QFile filler(quillstack.homePath(QStringLiteral("data/filler")));
        return fillSmallDisk() && filler.resize(filler.size() - 512 * 1024);
    }
    bool emptySmallDisk() { return QFile::remove(quillstack.homePath(QStringLiteral("data/filler"))); }

    // Another process (this one) holds the database's write lock, as a second program would.
    bool lockDatabase() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        db.setDatabaseName(databasePath());
        return db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    bool unlockDatabase() {
        bool ended = false;
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("locker"));
            ended = QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        return ended;
    }

    // The history made by an earlier run, then made read-only while the program was not running.
    bool makeDatabaseReadOnly() {
        return quillstack.start(kSettings) && quillstack.copyIntoHistory("from an earlier run") &&
               quillstack.stop() && QFile::setPermissions(databasePath(), QFile::ReadOwner);
    }
    bool makeDatabaseWritable() {
        return QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The data folder ($XDG_DATA_HOME) the history's own folder is to be made in.
    bool makeFolderReadOnly() {
        const QString data = quillstack.homePath(QStringLiteral("data"));
        return QDir().mkpath(data) && QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
    }
    bool makeFolderWritable() {
        return QFile::setPermissions(quillstack.homePath(QStringLiteral("data")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static constexpr const char* kSettings = R"({"hasCompletedOnboarding": true})";

protected:
    void SetUp() override {
        // Root writes read-only files anyway: the binary runs without that power, as a user would.
        if (::geteuid() == 0) {
            quillstack.setLauncher({QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                                    QStringLiteral("-dac_override,-dac_read_search"),
                                    QStringLiteral("--inh-caps"),
                                    QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--")});
        }
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(kDesktop);
        quillstack.stop();
        makeFolderWritable();
        if (m_mounted)
            run(QStringLiteral("umount"), {quillstack.homePath(QStringLiteral("data"))});
    }

    // How many times the binary's log says `text`.
    qsizetype logged(const QString& text) const { return quillstack.log().count(text); }

    // The desktop's notifications, there before the program starts (a fault found at the start is
    // told at once).
    void playNotificationService() {
        QDBusConnection bus = QDBusConnection::connectToBus(quillstack.bus().address(), kDesktop);
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    RunningQuillstack quillstack;
    NotificationService notifications;
    bool m_mounted = false;
};

class StorageFaultsEndToEnd : public StorageFaultsFixture,
                              public ::testing::WithParamInterface<StorageFault> {};

TEST_P(StorageFaultsEndToEnd, CopiesAreKeptToldAboutAndSavedOnceTheTroubleEnds) {
    const StorageFault& fault = GetParam();
    if (QString::fromLatin1(fault.name).startsWith(QLatin1String("disk")) && !mountSmallDisk())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";

    ASSERT_NO_FATAL_FAILURE(playNotificationService());

    QStringList expected;
    if (fault.beforeStart) {
        ASSERT_TRUE(fault.begin(*this)) << qPrintable(quillstack.log());
        if (QFile::exists(databasePath()))
            expected = quillstack.storedTexts();
        ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    } else {
        ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
        ASSERT_TRUE(quillstack.copyIntoHistory("before the trouble")) << qPrintable(quillstack.log());
        expected = quillstack.storedTexts();
        ASSERT_TRUE(fault.begin(*this)) << qPrintable(quillstack.log());
    }
    const QString message =
        QString::fromLatin1(fault.message).arg(quillstack.homePath(QString::fromLatin1(fault.path)));
    const qsizetype listedBefore = expected.size();
    for (int copy = 1; copy <= 3; ++copy) {
        QByteArray text =
            QByteArrayLiteral("copy %1 during the trouble").replace("%1", QByteArray::number(copy));
        if (fault.copySize > 0)
            text += QByteArray(fault.copySize, char('a' + copy));
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        // In the history the panel lists, though not in the file.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return logged(QStringLiteral("history lists %1 items").arg(listedBefore + copy)) > 0; },
            kDeadlineMs))
            << "copy " << copy << "\n"
            << qPrintable(quillstack.log());
        expected.prepend(QString::fromUtf8(text));
    }
    // A picture too: where its folder does not take it, it waits aside.
    QImage image(fault.pictureSize, QImage::Format_RGB32);
    image.fill(QColor(40, 150, 90));
    for (int y = 0; fault.pictureSize.width() > 100 && y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xff000000u | ((quint32(x) * 2654435761u) ^ (quint32(y) * 40503u));
    }
    const QString picture = quillstack.homePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(picture));
    QFile pictureFile(picture);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray png = pictureFile.readAll();
    ASSERT_TRUE(copyPicture(picture));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("history lists %1 items").arg(listedBefore + 4)) > 0; },
        kDeadlineMs))
        << qPrintable(quillstack.log());
    expected.prepend(QString());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logged(QStringLiteral("storage notice on:")) > 0; }, kDeadlineMs))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifications.countContaining(message) > 0; }, kDeadlineMs))
        << qPrintable(notifications.bodies.join(u'|'));
    EXPECT_EQ(logged(QStringLiteral("storage notice on:")), 1) << qPrintable(quillstack.log());
    const QStringList lines = quillstack.log().split(u'\n');
    const auto notice = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("storage notice on:"));
    });
    EXPECT_TRUE(notice != lines.end() && notice->contains(message)) << qPrintable(message) << "\n"
                                                                    << qPrintable(quillstack.log());
    EXPECT_NE(quillstack.storedTexts(), expected);

    ASSERT_TRUE(fault.end(*this));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts() == expected; }, kDeadlineMs))
        << qPrintable(quillstack.storedTexts().join(u'|').left(2000)) << "\n"
        << qPrintable(quillstack.log());
    const QString pictureName = quillstack.storedValues(QStringLiteral("imageFilename")).value(0);
    QFile storedPicture(quillstack.homePath(QStringLiteral("data/Quillstack/Images/")) + pictureName);
    ASSERT_FALSE(pictureName.isEmpty());
    ASSERT_TRUE(storedPicture.open(QIODevice::ReadOnly)) << qPrintable(storedPicture.fileName());
    EXPECT_EQ(storedPicture.readAll(), png);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return logged(QStringLiteral("storage notice off")) > 0; }, kDeadlineMs))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notifications.countContaining(QStringLiteral("The history is saved again.")) > 0; },
        kDeadlineMs))
        << qPrintable(notifications.bodies.join(u'|'));
    // Told once about the trouble, once about its end.
    EXPECT_EQ(notifications.countContaining(message), 1) << qPrintable(notifications.bodies.join(u'|'));
    EXPECT_EQ(notifications.countContaining(QStringLiteral("The history is saved again.")), 1);
    EXPECT_EQ(logged(QStringLiteral("storage notice on:")), 1) << qPrintable(quillstack.log());

    // A copy after the trouble is written as always.
    ASSERT_TRUE(quillstack.copyIntoHistory("after the trouble")) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedTexts().mid(1), expected);
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
}

// The pictures' folder removed while the program runs (by hand, or by a cleaner): the pictures
// copied before lose their files, which nothing can bring back (their items stay, and their
// preview and a paste of them say that the file is missing); the next picture makes the folder
// again and is kept whole.
TEST_F(StorageFaultsEndToEnd, PicturesCopiedAfterTheirFolderWasRemovedAreKept) {
    ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    QList<QByteArray> pngs;
    for (const QColor colour : {QColor(40, 150, 90), QColor(200, 60, 30)}) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = quillstack.homePath(QStringLiteral("picture%1.png").arg(pngs.size()));
        ASSERT_TRUE(image.save(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        pngs << file.readAll();
        ASSERT_TRUE(copyPicture(path));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedValues(QStringLiteral("imageFilename")).size() == pngs.size(); },
            kDeadlineMs))
            << qPrintable(quillstack.log());
        if (pngs.size() == 1) {
            ASSERT_TRUE(
                QDir(quillstack.homePath(QStringLiteral("data/Quillstack/Images"))).removeRecursively());
        }
    }
    const QStringList names = quillstack.storedValues(QStringLiteral("imageFilename"));
    QFile kept(quillstack.homePath(QStringLiteral("data/Quillstack/Images/")) + names.value(0));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << qPrintable(kept.fileName());
    EXPECT_EQ(kept.readAll(), pngs.value(1));
    EXPECT_FALSE(
        QFile::exists(quillstack.homePath(QStringLiteral("data/Quillstack/Images/")) + names.value(1)));
    EXPECT_EQ(logged(QStringLiteral("storage notice on:")), 0) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StorageFaultsEndToEnd,
    ::testing::Values(StorageFault{"diskFull", false, &StorageFaultsFixture::fillSmallDisk,
                                   &StorageFaultsFixture::emptySmallDisk,
                                   "The history cannot be saved: the disk is full (%1)",
                                   "data/Quillstack/history.sqlite", 200 * 1024},
                      // The texts fit; the picture, of megabytes, fills the disk midway through its file.
                      StorageFault{"diskFullMidwayThroughAPicture", false,
                                   &StorageFaultsFixture::fillSmallDiskButHalfAMegabyte,
                                   &StorageFaultsFixture::emptySmallDisk,
                                   "The history cannot be saved: the disk is full (%1)",
                                   "data/Quillstack/Images", 0, QSize(640, 480)},
                      StorageFault{"locked", false, &StorageFaultsFixture::lockDatabase,
                                   &StorageFaultsFixture::unlockDatabase,
                                   "The history cannot be saved: another program is using it (%1)",
                                   "data/Quillstack/history.sqlite"},
                      // The index file SQLite made while the file was read-only stays read-only when the file
                      // is made writable again.
                      StorageFault{"databaseReadOnly", true, &StorageFaultsFixture::makeDatabaseReadOnly,
                                   &StorageFaultsFixture::makeDatabaseWritable, "the file is read-only (%1",
                                   "data/Quillstack/history.sqlite"},
                      StorageFault{"folderReadOnly", true, &StorageFaultsFixture::makeFolderReadOnly,
                                   &StorageFaultsFixture::makeFolderWritable,
                                   "The history cannot be opened: the folder is read-only (%1)", "data"}),
    [](const ::testing::TestParamInfo<StorageFault>& info) { return std::string(info.param.name); });

// How a quit comes while the history cannot be written.
struct QuitCase {
    const char* name;
    bool diskFull;
    // The command's --quit, else the session's end (SIGTERM at logout).
    bool byCommand;
};

class QuitWhileInTrouble : public StorageFaultsFixture, public ::testing::WithParamInterface<QuitCase> {
protected:
    bool beginTrouble() { return GetParam().diskFull ? fillSmallDisk() : lockDatabase(); }
    bool endTrouble() { return GetParam().diskFull ? emptySmallDisk() : unlockDatabase(); }
    bool waitForLogged(const QString& text) {
        return QTest::qWaitFor([&] { return logged(text) > 0; }, kDeadlineMs);
    }
};

// Everything under `folder` that holds `bytes`. Searched by another process: POSIX locks belong to
// the process, so closing a file of the history here would let go of the lock the test holds on it.
QStringList filesHolding(const QString& folder, const QByteArray& bytes) {
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("--recursive"), QStringLiteral("--files-with-matches"),
                                        QStringLiteral("--text"), QStringLiteral("--fixed-strings"),
                                        QStringLiteral("--devices=skip"), QStringLiteral("--no-messages"),
                                        QStringLiteral("--regexp=") + QString::fromUtf8(bytes), folder});
    if (!grep.waitForFinished(30000))
        return {QStringLiteral("(the search did not end)")};
    QStringList holding;
    for (const QString& line :
         QString::fromUtf8(grep.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        holding << QDir::cleanPath(line);
    holding.sort();
    return holding;
}

// Copies made while the history is locked or its disk is full, and a quit before the trouble ends:
// the quit goes on at once, the copies (a picture among them, which waited outside its full disk)
// are kept in a private file in the state folder and the user is told where; the next start lists
// them while the trouble lasts and saves them once it ends, each once. A concealed copy (a
// password manager's) is never written anywhere. Before, the copies were lost, and only standard
// error said how many.
TEST_P(QuitWhileInTrouble, CopiesAreThereAfterTheNextStart) {
    const QuitCase& c = GetParam();
    if (c.diskFull && !mountSmallDisk())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";
    ASSERT_NO_FATAL_FAILURE(playNotificationService());
    ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    ASSERT_TRUE(quillstack.copyIntoHistory("before the trouble")) << qPrintable(quillstack.log());
    QStringList expected = quillstack.storedTexts();
    ASSERT_TRUE(beginTrouble()) << qPrintable(quillstack.log());

    // Texts larger than the room left on a full disk, a picture, and a concealed copy among them.
    const QByteArray secret = QByteArrayLiteral("hunter2-never-written");
    const QString secretFile = quillstack.homePath(QStringLiteral("secret"));
    {
        QFile file(secretFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(secret);
    }
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(40, 150, 90));
    const QString picture = quillstack.homePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(picture));
    QFile pictureFile(picture);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray png = pictureFile.readAll();
    const qsizetype listedBefore = expected.size();
    for (int copy = 1; copy <= 3; ++copy) {
        if (copy == 2) {
            ASSERT_TRUE(copyPicture(picture));
            expected.prepend(QString());
            ASSERT_TRUE(waitForLogged(QStringLiteral("history lists %1 items").arg(expected.size())))
                << qPrintable(quillstack.log());
            // Held until the program has read it.
            TestSession::Child owner(
                QStringLiteral(QS_TEST_SELECTION_OWNER),
                {"--tell-served", "UTF8_STRING=" + secretFile, "x-kde-passwordManagerHint=" + secretFile});
            ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner")).has_value());
            ASSERT_TRUE(owner.waitForLine(QStringLiteral("served"), kDeadlineMs).has_value());
        }
        const QByteArray text =
            QByteArrayLiteral("copy %1 during the trouble").replace("%1", QByteArray::number(copy)) +
            QByteArray(200 * 1024, char('a' + copy));
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        expected.prepend(QString::fromUtf8(text));
        ASSERT_TRUE(waitForLogged(QStringLiteral("history lists %1 items").arg(expected.size())))
            << "copy " << copy << "\n"
            << qPrintable(quillstack.log());
    }
    ASSERT_TRUE(waitForLogged(QStringLiteral("storage notice on:"))) << qPrintable(quillstack.log());
    EXPECT_EQ(expected.size(), listedBefore + 4);

    if (c.byCommand) {
        const RunningQuillstack::LaunchOutcome quit = quillstack.launchAgain({"--quit"});
        EXPECT_EQ(quit.exitCode, 0) << qPrintable(quit.standardError);
    } else {
        quillstack.process().terminate();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; }, kDeadlineMs))
        << qPrintable(quillstack.log());
    const QString folder = quillstack.homePath(QStringLiteral("state/quillstack"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return notifications.countContaining(
                       QStringLiteral(
                           "Changes that could not be saved before quitting (4) are kept in %1 and "
                           "saved at the next start.")
                           .arg(folder)) == 1;
        },
        kDeadlineMs))
        << qPrintable(notifications.bodies.join(u'|'));
    const QStringList kept = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1) << qPrintable(quillstack.log());
    // The user's own flags say what this process may do; the others, what the file allows.
    const auto allowed = [](const QString& path) {
        return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    EXPECT_EQ(allowed(folder + u'/' + kept[0]), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(allowed(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(filesHolding(quillstack.homePath(QString()), secret), QStringList{QDir::cleanPath(secretFile)});
    // The session's runtime folder, where pictures wait aside.
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        EXPECT_EQ(filesHolding(runtime, secret), QStringList{});
    }
    EXPECT_NE(quillstack.storedTexts(), expected);

    // Started again while the trouble lasts: the kept copies are listed, not yet saved.
    const qsizetype firstRun = quillstack.log().size();
    ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return quillstack.log().mid(firstRun).contains(
                QStringLiteral("history lists %1 items").arg(expected.size()));
        },
        kDeadlineMs))
        << qPrintable(quillstack.log());
    EXPECT_NE(quillstack.storedTexts(), expected);
    ASSERT_TRUE(endTrouble());
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts() == expected; }, kDeadlineMs))
        << qPrintable(quillstack.storedTexts().join(u'|').left(2000)) << "\n"
        << qPrintable(quillstack.log());
    const QString pictureName = quillstack.storedValues(QStringLiteral("imageFilename")).value(2);
    QFile storedPicture(quillstack.homePath(QStringLiteral("data/Quillstack/Images/")) + pictureName);
    ASSERT_FALSE(pictureName.isEmpty());
    ASSERT_TRUE(storedPicture.open(QIODevice::ReadOnly)) << qPrintable(storedPicture.fileName());
    EXPECT_EQ(storedPicture.readAll(), png);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(folder).entryList(QDir::Files).isEmpty(); }, kDeadlineMs));

    // And once more: nothing comes twice.
    ASSERT_TRUE(quillstack.stop());
    ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    ASSERT_TRUE(quillstack.copyIntoHistory("after the trouble")) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedTexts().mid(1), expected);
    EXPECT_EQ(filesHolding(quillstack.homePath(QString()), secret), QStringList{QDir::cleanPath(secretFile)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitWhileInTrouble,
    ::testing::Values(QuitCase{"lockedQuitByCommand", false, true}, QuitCase{"lockedLogout", false, false},
                      QuitCase{"diskFullQuitByCommand", true, true}, QuitCase{"diskFullLogout", true, false}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// Locked, and no folder to keep the copies in (the state, cache and runtime folders cannot be
// made): the command's --quit asks instead of quitting, once however often it comes; the session's
// end cannot ask, and tells the user that the copies are lost.
TEST_F(StorageFaultsFixture, WhereNothingCanKeepTheCopiesTheQuitAsks) {
    ASSERT_NO_FATAL_FAILURE(playNotificationService());
    const QString blocked = quillstack.homePath(QStringLiteral("blocked"));
    {
        QFile blocker(blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    for (const char* variable : {"XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        quillstack.setEnvironment(QString::fromLatin1(variable),
                                  blocked + u'/' + QString::fromLatin1(variable));
    ASSERT_TRUE(quillstack.start(kSettings)) << qPrintable(quillstack.log());
    ASSERT_TRUE(quillstack.copyIntoHistory("before the trouble")) << qPrintable(quillstack.log());
    ASSERT_TRUE(lockDatabase());
    ASSERT_TRUE(RunningQuillstack::copyText("copied while locked"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logged(QStringLiteral("storage notice on:")) > 0; }, kDeadlineMs))
        << qPrintable(quillstack.log());

    for (int request = 1; request <= 2; ++request) {
        const RunningQuillstack::LaunchOutcome quit = quillstack.launchAgain({"--quit"});
        EXPECT_EQ(quit.exitCode, 0) << qPrintable(quit.standardError);
        const QString line = request == 1 ? QStringLiteral("quit asked: unsaved changes kept nowhere: 1")
                                          : QStringLiteral("quit question brought to the front");
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(line) == 1; }, kDeadlineMs))
            << qPrintable(quillstack.log());
        EXPECT_EQ(quillstack.process().state(), QProcess::Running);
    }
    EXPECT_EQ(logged(QStringLiteral("quit asked")), 1);
    EXPECT_EQ(notifications.countContaining(QStringLiteral("quitting")), 0);

    ASSERT_TRUE(quillstack.stop()) << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return notifications.countContaining(
                       QStringLiteral("Changes that could not be saved before quitting are lost: 1.")) == 1;
        },
        kDeadlineMs))
        << qPrintable(notifications.bodies.join(u'|'));
    ASSERT_TRUE(unlockDatabase());
    EXPECT_EQ(quillstack.storedTexts(), QStringList{"before the trouble"});
}

} // namespace

#include "StorageFaultsEndToEndTest.moc"
