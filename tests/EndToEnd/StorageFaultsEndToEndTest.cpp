// The real quillstack binary while its history cannot be written: a full disk (before the copies,
// or filled midway through a picture's file), another program holding the database's lock, a
// read-only database file, a read-only data folder. Copies made meanwhile (texts and a picture)
// stay in the history, the user is told once what is wrong and where (in the panel and as a desktop
// notification), and once the trouble ends they are in the SQLite file, in order, and the user is
// told that the history is saved again. Beside them, the pictures' folder removed while it runs.
#include "RunningQuillstack.h"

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

class StorageFaultsEndToEnd;

// One kind of trouble: how it is made (before the program starts, or while it runs), how it ends,
// and what the user is told about it.
struct StorageFault {
    const char* name;
    bool beforeStart;
    std::function<bool(StorageFaultsEndToEnd&)> begin;
    std::function<bool(StorageFaultsEndToEnd&)> end;
    // The message, with the path it names relative to the home ("%1" in it).
    const char* message;
    const char* path;
    // Copies large enough to need room the file does not have yet.
    qsizetype copySize = 0;
    // The picture copied after the texts: a noisy one as large as 640 × 480 takes about a megabyte.
    QSize pictureSize{24, 16};
};

class StorageFaultsEndToEnd : public ::testing::TestWithParam<StorageFault> {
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

    RunningQuillstack quillstack;
    bool m_mounted = false;
};

TEST_P(StorageFaultsEndToEnd, CopiesAreKeptToldAboutAndSavedOnceTheTroubleEnds) {
    const StorageFault& fault = GetParam();
    if (QString::fromLatin1(fault.name).startsWith(QLatin1String("disk")) && !mountSmallDisk())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";

    // The desktop's notifications are there before the program starts (a fault found at the start is
    // told at once).
    QDBusConnection bus = QDBusConnection::connectToBus(quillstack.bus().address(), kDesktop);
    NotificationService notifications;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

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
    ::testing::Values(StorageFault{"diskFull", false, &StorageFaultsEndToEnd::fillSmallDisk,
                                   &StorageFaultsEndToEnd::emptySmallDisk,
                                   "The history cannot be saved: the disk is full (%1)",
                                   "data/Quillstack/history.sqlite", 200 * 1024},
                      // The texts fit; the picture, of megabytes, fills the disk midway through its file.
                      StorageFault{"diskFullMidwayThroughAPicture", false,
                                   &StorageFaultsEndToEnd::fillSmallDiskButHalfAMegabyte,
                                   &StorageFaultsEndToEnd::emptySmallDisk,
                                   "The history cannot be saved: the disk is full (%1)",
                                   "data/Quillstack/Images", 0, QSize(640, 480)},
                      StorageFault{"locked", false, &StorageFaultsEndToEnd::lockDatabase,
                                   &StorageFaultsEndToEnd::unlockDatabase,
                                   "The history cannot be saved: another program is using it (%1)",
                                   "data/Quillstack/history.sqlite"},
                      // The index file SQLite made while the file was read-only stays read-only when the file
                      // is made writable again.
                      StorageFault{"databaseReadOnly", true, &StorageFaultsEndToEnd::makeDatabaseReadOnly,
                                   &StorageFaultsEndToEnd::makeDatabaseWritable, "the file is read-only (%1",
                                   "data/Quillstack/history.sqlite"},
                      StorageFault{"folderReadOnly", true, &StorageFaultsEndToEnd::makeFolderReadOnly,
                                   &StorageFaultsEndToEnd::makeFolderWritable,
                                   "The history cannot be opened: the folder is read-only (%1)", "data"}),
    [](const ::testing::TestParamInfo<StorageFault>& info) { return std::string(info.param.name); });

} // namespace

#include "StorageFaultsEndToEndTest.moc"
