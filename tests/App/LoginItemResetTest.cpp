/*
 * Tests the login registration and the reset service against temporary folders and fakes.
 * LoginItemManager keeps the login registration as an autostart desktop file, and the tests read
 * that file back as text. ResetService is given callbacks that write to a journal, so each test
 * can check the order of stopping capture, quitting or resuming, and whether a relaunch was asked
 * for. ConfigHome points XDG_CONFIG_HOME at a temporary folder before the fixture's own
 * LoginItemManager is built, so the user's real autostart entry is never touched. The last test
 * checks that pasting the newest item as plain text drops its rich text.
 */
#include <App/CaptureServices.h>
#include <App/LoginItemManager.h>
#include <App/ResetService.h>
#include <Capture/DefaultSettings.h>
#include <Capture/PasteService.h>
#include <Platform/Fakes/FakePasteboard.h>
#include <Platform/Fakes/FakeRelauncher.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeSyntheticKeyboard.h>
#include <Platform/Fakes/FakeWorkspace.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "FullDisk.h"

namespace {

// The open result is not checked, so a missing file reads as an empty string and every contains()
// check on it then fails.
QString readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

TEST(LoginItemManagerTest, TheAutostartFileIsTheRegistration) {
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("autostart/quillstack.desktop"));
    // The program's path holds a space, so the Exec line written for it must quote the whole path.
    App::LoginItemManager manager(file, QStringLiteral("/opt/Quill stack/bin/quillstack"));
    EXPECT_FALSE(manager.isEnabled());

    ASSERT_TRUE(manager.set(true));
    EXPECT_TRUE(manager.isEnabled());
    const QString entry = readAll(file);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Quill stack/bin/quillstack\"\n")) << entry.toStdString();

    // Switched off in the desktop's own settings: the file stays, hidden.
    QFile hidden(file);
    // Appending Hidden=true imitates the desktop's settings switching the entry off; the manager
    // then reports off even though the file is still there.
    ASSERT_TRUE(hidden.open(QIODevice::Append));
    hidden.write("Hidden=true\n");
    hidden.close();
    EXPECT_FALSE(manager.isEnabled());

    ASSERT_TRUE(manager.set(false));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Turning off an entry that no longer exists still returns true.
    EXPECT_TRUE(manager.set(false)) << "already off is no failure";
}

// At login the desktop runs the quillstack command, as from its menu, not whichever executable wrote
// the entry.
TEST(LoginItemManagerTest, TheEntryStartsTheQuillstackCommand) {
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("autostart/quillstack.desktop"));
    // Built without a program path, the manager names the quillstack command in the build tree's
    // bin folder, not the test executable.
    ASSERT_TRUE(App::LoginItemManager(file).set(true));
    const QString command = QDir::cleanPath(QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack"));
    EXPECT_TRUE(readAll(file).contains(QStringLiteral("\nExec=\"%1\"\n").arg(command)))
        << readAll(file).toStdString();
}

TEST(LoginItemManagerTest, AFailedWriteIsReportedAndTheStateStaysTrue) {
    QTemporaryDir config;
    // The autostart folder's place is taken by a plain file.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    // A plain file named autostart stands where the folder must be, so the entry inside it cannot
    // be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    App::LoginItemManager manager(config.filePath(QStringLiteral("autostart/quillstack.desktop")),
                                  QStringLiteral("/usr/bin/quillstack"));
    EXPECT_FALSE(manager.set(true));
    EXPECT_FALSE(manager.isEnabled());
}

// On a full disk the entry cannot be written whole: the change is refused, and no empty or cut
// entry is left to start nothing at login.
TEST(LoginItemManagerTest, AFullDiskIsAFailedWriteThatLeavesNoEntry) {
    const FullDisk disk;
    // FullDisk needs root to mount its small tmpfs, so without root the test is skipped rather
    // than failed.
    if (!disk.isMounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";
    const QString file = disk.path() + QStringLiteral("/autostart/quillstack.desktop");
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/autostart")));
    disk.fill();
    App::LoginItemManager manager(file, QStringLiteral("/usr/bin/quillstack"));
    EXPECT_FALSE(manager.set(true));
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(QFile::exists(file));
}

TEST(LoginItemManagerTest, TheExecLineSurvivesSpecialCharacters) {
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("quillstack.desktop"));
    App::LoginItemManager manager(file, QStringLiteral("/tmp/a\"b$c%d\\e"));
    ASSERT_TRUE(manager.set(true));
    // Worked example for the program /tmp/a"b$c%d\e: the quote and the dollar each get a
    // backslash, which is itself doubled in the file, giving \\" and \\$; the percent becomes %%;
    // the backslash becomes four, \\\\; and the whole path is put in quotes.
    EXPECT_TRUE(readAll(file).contains(QStringLiteral("\nExec=\"/tmp/a\\\\\"b\\\\$c%%d\\\\\\\\e\"\n")))
        << readAll(file).toStdString();
}

// At each start the entry is made to start the copy of the program now running, if it is on and
// starts another (one run from the build tree before, or installed elsewhere): the copy the user runs
// is the one that starts at login. An entry the user switched off, or none, is left as it is.
TEST(LoginItemManagerTest, AnEntryThatIsOnIsMadeToStartThisProgram) {
    const QString other = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillstack\n"
                                         "Exec=\"/home/anna/quillstack/build/bin/quillstack\"\n");
    // Its Exec already names the program the manager is given, and its extra key shows that an
    // entry left as it is keeps every line, not only Exec.
    const QString ours = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillstack\n"
                                        "Exec=\"/home/anna/.local/bin/quillstack\"\nX-Added-By-Desktop=1\n");
    const struct {
        const char* what;
        std::optional<QString> before;
        // The entry afterwards: none when it is left as it was.
        std::optional<QString> rewritten;
    } cases[] = {
        {"on, starting another copy: rewritten", other,
         QStringLiteral("Exec=\"/home/anna/.local/bin/quillstack\"")},
        {"on, starting this one: left as it is", ours, std::nullopt},
        {"switched off in the desktop's settings: left off", other + QStringLiteral("Hidden=true\n"),
         std::nullopt},
        {"switched off the GNOME way: left off", other + QStringLiteral("X-GNOME-Autostart-enabled=false\n"),
         std::nullopt},
        {"no entry: none made", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir config;
        const QString file = config.filePath(QStringLiteral("autostart/quillstack.desktop"));
        if (c.before) {
            ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("autostart"))));
            QFile entry(file);
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(c.before->toUtf8());
        }
        App::LoginItemManager manager(file, QStringLiteral("/home/anna/.local/bin/quillstack"));
        // startThisProgram returns true in every case, including when there is no entry and
        // nothing is written.
        EXPECT_TRUE(manager.startThisProgram());
        if (!c.before) {
            EXPECT_FALSE(QFileInfo::exists(file));
        } else if (c.rewritten) {
            EXPECT_TRUE(readAll(file).contains(QStringLiteral("\n") + *c.rewritten + QStringLiteral("\n")))
                << readAll(file).toStdString();
            EXPECT_TRUE(manager.isEnabled());
        } else {
            // The file must match what was written byte for byte, so even a rewrite that changes
            // nothing would fail this check.
            EXPECT_EQ(readAll(file), *c.before);
        }
    }
}

// XDG_CONFIG_HOME pointed at a folder of the test's own while it lives.
class ConfigHome {
public:
    // Both the old value and whether it was set are kept, because a variable set to an empty value
    // is not the same as one that is unset; the destructor restores whichever it was.
    ConfigHome()
        : m_previous(qgetenv("XDG_CONFIG_HOME")), m_wasSet(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    ~ConfigHome() {
        if (m_wasSet)
            qputenv("XDG_CONFIG_HOME", m_previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_wasSet;
};

class ResetServiceTest : public ::testing::Test {
protected:
    ResetServiceTest() {
        // The default settings are registered before the store opens, because the store is given
        // these defaults.
        App::registerDefaultSettings(defaults);
        HistoryStore::Options options;
        options.databasePath = root.filePath(QStringLiteral("history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        // Kept short because one test holds a write lock on this database from a second
        // connection.
        options.busyTimeoutMs = 100;
        store = HistoryStore::open(options);
    }

    App::ResetService makeService() {
        App::ResetService::Dependencies deps;
        deps.relauncher = &relauncher;
        // Each callback only writes to the journal, so the tests check the order of calls and not
        // their effects.
        deps.quit = [this] {
            journal << "quit";
        };
        deps.stopCapture = [this] {
            // The item count is taken at the moment capture stops, so the journal shows that
            // capture stopped before anything was erased.
            journal << QStringLiteral("stop capture with %1 items").arg(store->items().size());
        };
        deps.resumeCapture = [this] {
            journal << "resume capture";
        };
        deps.store = store.get();
        deps.defaults = &defaults;
        deps.registerDefaults = &App::registerDefaultSettings;
        deps.loginItem = &loginItem;
        return App::ResetService(std::move(deps));
    }

    // Leaves three items in the store: a pinned text item, a snippet and an image whose file
    // exists on disk. It also changes settings away from their defaults and turns on a real
    // autostart entry.
    void fill() {
        NewClipboardItem text;
        text.plainText = QStringLiteral("text");
        text.dedupeKey = QStringLiteral("txt:1");
        store->add(ClipboardItem::make(text));
        store->togglePin(store->items().first());
        store->addSnippet(QStringLiteral("title"), QStringLiteral("snippet"));
        ASSERT_TRUE(images.write(QStringLiteral("A.png"), QByteArray("png")));
        NewClipboardItem image;
        image.type = ItemType::image;
        image.imageFilename = QStringLiteral("A.png");
        image.dedupeKey = QStringLiteral("img:1");
        store->add(ClipboardItem::make(image));
        defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
        // An empty ignore list differs from the seeded one, so seeing the seeded list after a
        // reset proves the settings were reset.
        defaults.setValue(App::SettingsKeys::ignoredBundleIDs, QJsonArray{});
        defaults.setValue(QStringLiteral("launchAtLogin"), true);
        ASSERT_TRUE(loginItem.set(true));
    }

    QTemporaryDir root;
    // Declared before loginItem, and members are built in the order they are declared, so
    // XDG_CONFIG_HOME already points here when loginItem is constructed.
    ConfigHome config;
    // The user's autostart entry, as the running program finds it.
    App::LoginItemManager loginItem;
    // root is declared above images and defaults, so its folder exists before their paths are
    // built from it.
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults{root.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<HistoryStore> store;
    Platform::FakeRelauncher relauncher;
    QStringList journal;
};

TEST_F(ResetServiceTest, RelaunchQuitsOnlyWhenTheNewInstanceStarted) {
    App::ResetService service = makeService();
    relauncher.succeeds = false;
    // A relaunch that fails must not call quit, so the journal stays empty.
    EXPECT_FALSE(service.relaunch());
    EXPECT_TRUE(journal.isEmpty());
    relauncher.succeeds = true;
    EXPECT_TRUE(service.relaunch());
    EXPECT_EQ(journal, QStringList{"quit"});
}

TEST_F(ResetServiceTest, WipeStopsCaptureFirstThenErasesEverything) {
    fill();
    ASSERT_EQ(store->items().size(), 3);
    App::ResetService service = makeService();
    EXPECT_EQ(service.wipeAndRelaunch(), App::ResetService::WipeOutcome::Relaunched);
    // After a successful relaunch only quit follows the stop; capture is not resumed in a process
    // that is about to exit.
    EXPECT_EQ(journal, (QStringList{"stop capture with 3 items", "quit"}));
    EXPECT_TRUE(store->items().isEmpty()) << "pinned items and snippets go too";
    EXPECT_FALSE(QFileInfo::exists(images.directory()));
    EXPECT_TRUE(defaults.storedValues().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(config.filePath(QStringLiteral("autostart/quillstack.desktop"))))
        << "a fresh installation does not start at login";
    EXPECT_FALSE(loginItem.isEnabled());
    EXPECT_EQ(relauncher.relaunchCount, 1);
}

TEST_F(ResetServiceTest, AWipeWhoseRelaunchFailsGoesOnWithFreshDefaults) {
    fill();
    relauncher.succeeds = false;
    App::ResetService service = makeService();
    EXPECT_EQ(service.wipeAndRelaunch(), App::ResetService::WipeOutcome::RelaunchFailed);
    // When the relaunch fails, this process carries on: capture resumes with the settings
    // registered afresh.
    EXPECT_EQ(journal, (QStringList{"stop capture with 3 items", "resume capture"}));
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs), App::seedIgnoredBundleIDs())
        << "password managers are ignored again at once";
    EXPECT_FALSE(defaults.boolValue(App::SettingsKeys::hasCompletedOnboarding, false));
}

// Another program holds the history database, so its items cannot be deleted: nothing may restart
// as if the reset had worked.
TEST_F(ResetServiceTest, AnEraseThatCannotCompleteDoesNotRelaunch) {
    fill();
    App::ResetService service = makeService();
    {
        // A second connection under its own name takes a write lock with BEGIN IMMEDIATE, so the
        // store's deletes fail while the lock is held.
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(root.filePath(QStringLiteral("history.sqlite")));
        ASSERT_TRUE(locker.open());
        QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), locker);
        EXPECT_EQ(service.wipeAndRelaunch(), App::ResetService::WipeOutcome::EraseIncomplete);
        // The lock is released and the connection closed inside this block, so no QSqlDatabase
        // object is still alive when removeDatabase runs below.
        QSqlQuery(QStringLiteral("ROLLBACK"), locker);
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_EQ(relauncher.relaunchCount, 0);
    EXPECT_EQ(journal, (QStringList{"stop capture with 3 items", "resume capture"}));
    // All three items remain, and the erase is reported as incomplete instead of showing an empty
    // history that the database does not have.
    EXPECT_EQ(store->items().size(), 3) << "the history is shown as it is stored";
    EXPECT_TRUE(images.exists(QStringLiteral("A.png")));
    // The settings were still reset, since the ignore list is back to the seeded one and not the
    // empty list that fill wrote.
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs), App::seedIgnoredBundleIDs());
}

// Something else sits where the autostart file is: the erase reports it as incomplete, and the
// rest goes all the same.
TEST_F(ResetServiceTest, AnAutostartEntryThatCannotBeRemovedLeavesTheEraseIncomplete) {
    fill();
    const QString entry = config.filePath(QStringLiteral("autostart/quillstack.desktop"));
    ASSERT_TRUE(QFile::remove(entry));
    // A folder with something inside now takes the entry's place, so removing the autostart entry
    // fails while the rest of the erase still goes ahead.
    ASSERT_TRUE(QDir().mkpath(entry + QStringLiteral("/inside")));
    App::ResetService service = makeService();
    EXPECT_EQ(service.wipeAndRelaunch(), App::ResetService::WipeOutcome::EraseIncomplete);
    EXPECT_EQ(relauncher.relaunchCount, 0);
    EXPECT_EQ(journal, (QStringList{"stop capture with 3 items", "resume capture"}));
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(defaults.stringList(App::SettingsKeys::ignoredBundleIDs), App::seedIgnoredBundleIDs());
}

TEST_F(ResetServiceTest, ThePlainTextShortcutWritesTheNewestItemWithoutItsRichText) {
    Platform::FakePasteboard pasteboard;
    Platform::FakeSyntheticKeyboard keyboard;
    Platform::FakeWorkspace workspace;
    Platform::FakeScheduler scheduler;
    PasteService paste(pasteboard, keyboard, workspace, scheduler, defaults, images);
    App::NewestItemPasting pasting(*store, paste);
    // With nothing in the history there is nothing to copy: it returns false and nothing is
    // written to the pasteboard.
    EXPECT_FALSE(pasting.copyNewestAsPlainText()) << "an empty history pastes nothing";
    EXPECT_TRUE(pasteboard.writes().isEmpty());

    NewClipboardItem rich;
    rich.type = ItemType::richText;
    rich.plainText = QStringLiteral("styled words");
    rich.richData = QByteArray("{\\rtf1 styled words}");
    rich.dedupeKey = QStringLiteral("txt:rich");
    store->add(ClipboardItem::make(rich));
    ASSERT_TRUE(pasting.copyNewestAsPlainText());
    ASSERT_EQ(pasteboard.writes().size(), 1);
    // The rich item is written once, as a plain string holding only its plain text.
    EXPECT_EQ(pasteboard.writes().first().kind, Platform::FakePasteboard::Write::Kind::String);
    EXPECT_EQ(pasteboard.writes().first().text, "styled words");
    pasting.autoPasteIfEnabled();
    // The automatic paste goes through the fake scheduler, so the keystroke is posted only after
    // the fake clock is moved on by 150 ms.
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(keyboard.keysPosted.size(), 1);
}

} // namespace
