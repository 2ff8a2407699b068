// The file that keeps a history's unsaved changes across a quit: every field comes back as it was,
// the file is private, it belongs to one history, it is read only when whole, and it goes to the
// next folder when a folder does not take it.
#include "Storage/UnsavedChangesFile.h"
#include "FullDisk.h"
#include "StorageTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using StorageTestSupport::pngBytes;

// A change of every kind, with fields absent, empty and filled.
UnsavedChangesFile::Contents everyKindOfChange() {
    ClipboardItemRecord full;
    full.id = QUuid::createUuid();
    full.typeRaw = QStringLiteral("richText");
    full.plainText = QStringLiteral("zażółć\n") + QString(300 * 1024, u'x');
    full.richData = QByteArray("{\\rtf1 \0 bytes}", 16);
    full.imageFilename = QStringLiteral("A1B2.png");
    full.detectedLanguage = QString();
    full.sourceAppBundleID = QStringLiteral("org.gnome.TextEditor");
    full.sourceAppName = QStringLiteral("");
    full.createdAt = 1712345678.123456;
    full.isPinned = true;
    full.dedupeKey = QStringLiteral("txt:abc");
    full.snippetTitle = QStringLiteral("Title");
    full.ocrText = QStringLiteral("");
    full.contentTagsRaw = QStringLiteral("json,url");
    ClipboardItemRecord sparse;
    sparse.id = QUuid::createUuid();
    sparse.typeRaw = QStringLiteral("text");
    sparse.dedupeKey = QStringLiteral("");

    UnsavedChangesFile::Contents contents;
    contents.changes = {
        HistoryChange::inserting(full), HistoryChange::updating(sparse),
        HistoryChange::removing({QUuid::createUuid(), QUuid::createUuid()}, {QStringLiteral("C3D4.png")})};
    contents.changes[1].lenient = true;
    contents.pictures = {{QStringLiteral("A1B2.png"), pngBytes({5, 3}, Qt::blue)}};
    return contents;
}

class UnsavedChangesFileTest : public ::testing::Test {
protected:
    QString folder(const QString& name) const { return root.filePath(name + QStringLiteral("/quillstack")); }
    UnsavedChangesFile file(const QStringList& folders, const QString& history = QStringLiteral("history")) {
        return UnsavedChangesFile(root.filePath(history + QStringLiteral(".sqlite")), folders);
    }

    QTemporaryDir root;
};

TEST_F(UnsavedChangesFileTest, EveryFieldComesBackAndTheFileIsPrivate) {
    const UnsavedChangesFile kept = file({folder(QStringLiteral("state"))});
    const UnsavedChangesFile::Contents contents = everyKindOfChange();
    const std::optional<QString> path = kept.write(contents);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).absolutePath(), folder(QStringLiteral("state")));
    struct stat fileStatus {};
    struct stat folderStatus {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &fileStatus), 0);
    ASSERT_EQ(::stat(QFile::encodeName(folder(QStringLiteral("state"))).constData(), &folderStatus), 0);
    EXPECT_EQ(fileStatus.st_mode & 07777, 0600u);
    EXPECT_EQ(folderStatus.st_mode & 07777, 0700u);

    const QList<UnsavedChangesFile::Found> found = kept.read();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path, *path);
    EXPECT_TRUE(found[0].contents == contents);
    const ClipboardItemRecord& record = found[0].contents.changes[0].record;
    // Absent and empty stay apart.
    EXPECT_TRUE(record.detectedLanguage && record.detectedLanguage->isEmpty());
    EXPECT_FALSE(found[0].contents.changes[1].record.plainText);

    // Another history (another data folder) never takes them.
    EXPECT_TRUE(file({folder(QStringLiteral("state"))}, QStringLiteral("other")).read().isEmpty());
    EXPECT_TRUE(UnsavedChangesFile::remove({*path}).isEmpty());
    EXPECT_TRUE(kept.read().isEmpty());
}

// Files of several runs, in several folders: read oldest first, whatever folder holds them.
TEST_F(UnsavedChangesFileTest, FilesAreReadOldestFirst) {
    const QStringList folders{folder(QStringLiteral("state")), folder(QStringLiteral("cache"))};
    QStringList written;
    for (int run = 0; run < 3; ++run) {
        // The first and the last run wrote to the second folder (the first did not take them then).
        const UnsavedChangesFile kept = file(run % 2 == 0 ? folders.mid(1) : folders);
        ClipboardItemRecord record;
        record.id = QUuid::createUuid();
        record.plainText = QString::number(run);
        written << *kept.write({{HistoryChange::inserting(record)}, {}});
    }
    const QList<UnsavedChangesFile::Found> found = file(folders).read();
    ASSERT_EQ(found.size(), 3);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(found[run].path, written[run]);
        EXPECT_EQ(found[run].contents.changes[0].record.plainText, QString::number(run));
    }
}

struct DamageCase {
    const char* name;
    std::function<void(QByteArray& bytes)> damage;
};

class UnsavedChangesFileDamage : public UnsavedChangesFileTest,
                                 public ::testing::WithParamInterface<DamageCase> {};

// A file that is not whole is never read in part, and stays where it is for a person to look at.
TEST_P(UnsavedChangesFileDamage, IsLeftAsItIs) {
    const UnsavedChangesFile kept = file({folder(QStringLiteral("state"))});
    const std::optional<QString> path = kept.write(everyKindOfChange());
    ASSERT_TRUE(path);
    QFile written(*path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QByteArray bytes = written.readAll();
    written.close();
    GetParam().damage(bytes);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(bytes);
    written.close();

    QStringList unreadable;
    EXPECT_TRUE(kept.read(&unreadable).isEmpty());
    EXPECT_EQ(unreadable, QStringList{*path});
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsavedChangesFileDamage,
                         ::testing::Values(DamageCase{"cutShort",
                                                      [](QByteArray& bytes) {
                                                          bytes.chop(bytes.size() / 2);
                                                      }},
                                           DamageCase{"oneBitFlipped",
                                                      [](QByteArray& bytes) {
                                                          bytes[bytes.size() / 2] ^= 1;
                                                      }},
                                           DamageCase{"empty",
                                                      [](QByteArray& bytes) {
                                                          bytes.clear();
                                                      }},
                                           DamageCase{"somethingElse",
                                                      [](QByteArray& bytes) {
                                                          bytes = "my notes\n";
                                                      }}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

struct ObstacleCase {
    const char* name;
    // An unfit folder, made where the test wants it (`wanted`) or elsewhere; none when that cannot be
    // done here (the case is skipped).
    std::function<std::optional<QString>(const QString& wanted, FullDisk& disk)> obstruct;
};

class UnsavedChangesFileObstacle : public UnsavedChangesFileTest,
                                   public ::testing::WithParamInterface<ObstacleCase> {};

// A folder that does not take the file sends it to the next one; with none left, nothing is
// written and the refusal says why.
TEST_P(UnsavedChangesFileObstacle, SendsTheFileToTheNextFolder) {
    FullDisk disk;
    const std::optional<QString> unfit = GetParam().obstruct(folder(QStringLiteral("first")), disk);
    if (!unfit)
        GTEST_SKIP() << "a full disk needs root here";
    const QString first = *unfit;
    const QString usable = folder(QStringLiteral("second"));
    const UnsavedChangesFile::Contents contents = everyKindOfChange();

    const std::optional<QString> path = file({first, usable}).write(contents);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).absolutePath(), usable);
    EXPECT_TRUE(file({first, usable}).read().value(0).contents == contents);

    QString refusal;
    EXPECT_FALSE(file({first}).write(contents, &refusal));
    EXPECT_TRUE(refusal.startsWith(first)) << refusal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsavedChangesFileObstacle,
    ::testing::Values(ObstacleCase{"fileWhereItsParentGoes",
                                   [](const QString& wanted, FullDisk&) -> std::optional<QString> {
                                       QFile blocker(QFileInfo(wanted).absolutePath());
                                       if (!blocker.open(QIODevice::WriteOnly))
                                           return std::nullopt;
                                       return wanted;
                                   }},
                      // A link may lead to a folder others can write to, or plant files in.
                      ObstacleCase{"linkToAFolder",
                                   [](const QString& wanted, FullDisk&) -> std::optional<QString> {
                                       const QString target = wanted + QStringLiteral("-target");
                                       if (!QDir().mkpath(target) || !QFile::link(target, wanted))
                                           return std::nullopt;
                                       return wanted;
                                   }},
                      ObstacleCase{"fullDisk",
                                   [](const QString&, FullDisk& disk) -> std::optional<QString> {
                                       const QString folder = disk.path() + QStringLiteral("/quillstack");
                                       if (!disk.isMounted() || !QDir().mkpath(folder) ||
                                           !QFile::setPermissions(folder, QFile::ReadOwner |
                                                                              QFile::WriteOwner |
                                                                              QFile::ExeOwner))
                                           return std::nullopt;
                                       disk.fill();
                                       return folder;
                                   }}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) { return std::string(info.param.name); });

// A folder of the user's that others may read is made private before the file goes in.
TEST_F(UnsavedChangesFileTest, AnOpenFolderIsMadePrivate) {
    const QString open = folder(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_TRUE(file({open}).write(everyKindOfChange()));
    struct stat directory {};
    ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &directory), 0);
    EXPECT_EQ(directory.st_mode & 07777, 0700u);
}

struct FoldersCase {
    const char* name;
    const char* state;
    const char* cache;
    const char* runtime;
    // Relative to the test's home; "" for none.
    QStringList expected;
};

class UnsavedChangesFolders : public ::testing::TestWithParam<FoldersCase> {};

// The folders follow the XDG variables: the state folder (kept across reboots) first, the cache
// next, the session's runtime folder last; a relative value is no value.
TEST_P(UnsavedChangesFolders, FollowTheXdgVariables) {
    const FoldersCase& c = GetParam();
    QTemporaryDir home;
    const QStringList names{"HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    QList<QByteArray> saved;
    for (const QString& name : names)
        saved << qgetenv(name.toLatin1().constData());
    qputenv("HOME", home.path().toLocal8Bit());
    const auto set = [&](const char* variable, const char* value) {
        if (!value)
            qunsetenv(variable);
        else
            qputenv(variable,
                    QString::fromUtf8(value).replace(QStringLiteral("~"), home.path()).toLocal8Bit());
    };
    set("XDG_STATE_HOME", c.state);
    set("XDG_CACHE_HOME", c.cache);
    set("XDG_RUNTIME_DIR", c.runtime);
    QStringList expected;
    for (const QString& relative : c.expected)
        expected << home.filePath(relative);
    EXPECT_EQ(UnsavedChangesFile::defaultFolders(), expected);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i].toLatin1().constData());
        else
            qputenv(names[i].toLatin1().constData(), saved[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsavedChangesFolders,
    ::testing::Values(
        FoldersCase{"allSet",
                    "~/state",
                    "~/cache",
                    "~/run",
                    {"state/quillstack", "cache/quillstack", "run/quillstack"}},
        FoldersCase{"defaults", nullptr, nullptr, nullptr, {".local/state/quillstack", ".cache/quillstack"}},
        FoldersCase{"relativeValuesAreNone",
                    "state",
                    nullptr,
                    "run",
                    {".local/state/quillstack", ".cache/quillstack"}}),
    [](const ::testing::TestParamInfo<FoldersCase>& info) { return std::string(info.param.name); });

} // namespace
