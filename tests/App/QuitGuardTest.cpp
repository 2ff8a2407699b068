// A quit while the history cannot be saved (another connection holds the real SQLite file's lock):
// the changes are kept where a folder takes them, and the user is told where; where none does, a
// quit the user asked for asks first (once), and a quit the session demands goes on and tells
// that they are lost. Screenshots of the question in light and dark.
#include <App/AppearanceManager.h>
#include <App/LanguageManager.h>
#include <App/QuitGuard.h>
#include <Capture/DefaultSettings.h>
#include <Platform/Fakes/FakeSystemTray.h>
#include <Platform/UserDefaults.h>
#include <Storage/ClipboardItem.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kDeadlineMs = 20000;

class QuitGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        defaults.setValue(App::SettingsKeys::appLanguage, QStringLiteral("en"));
        App::LanguageManager::setShared(&language);
        language.installTranslators();
    }

    void TearDown() override {
        guard.reset();
        unlock();
        store.reset();
        App::LanguageManager::setShared(nullptr);
    }

    QString folder() const { return root.filePath(QStringLiteral("state/quillstack")); }

    // A store with a change the locked file has refused; where it keeps changes at a quit.
    void openWithAnUnsavedChange(bool folderTakesThem) {
        if (!folderTakesThem) {
            // A file where the folder's parent goes: no folder can be made there.
            QFile blocker(QFileInfo(folder()).absolutePath());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        HistoryStore::Options options;
        options.databasePath = root.filePath(QStringLiteral("history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        options.busyTimeoutMs = 50;
        options.retryDelayMs = 20;
        options.unsavedChangesFolders = {folder()};
        store = HistoryStore::open(options);
        ASSERT_TRUE(store);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        db.setDatabaseName(options.databasePath);
        ASSERT_TRUE(db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
        NewClipboardItem copy;
        copy.plainText = QStringLiteral("copied while locked");
        copy.dedupeKey = QStringLiteral("txt:locked");
        store->add(ClipboardItem::make(copy));
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->unsavedChangeCount() == 1; }, kDeadlineMs));
        guard = std::make_unique<App::QuitGuard>(*store, [this] { ++quits; });
        guard->setTray(&tray);
    }

    void unlock() {
        if (!QSqlDatabase::contains(QStringLiteral("locker")))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("locker"));
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    void answer(const char* button) {
        QMessageBox* question = guard->question();
        ASSERT_NE(question, nullptr);
        auto* choice = question->findChild<QAbstractButton*>(QString::fromLatin1(button));
        ASSERT_NE(choice, nullptr) << button;
        choice->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !guard->question(); }, kDeadlineMs));
        // The answer is carried out on the next turn of the event loop.
        QCoreApplication::processEvents();
    }

    QStringList keptFiles() const { return QDir(folder()).entryList(QDir::Files); }

    QTemporaryDir root;
    Platform::UserDefaults defaults;
    App::LanguageManager language{defaults, [] {
                                      return QStringList{QStringLiteral("en-US")};
                                  }};
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::FakeSystemTray tray;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<App::QuitGuard> guard;
    int quits = 0;
};

const QString kLocked = QStringLiteral("The history cannot be saved: another program is using it");

TEST_F(QuitGuardTest, WithEverythingSavedTheQuitGoesOnAtOnce) {
    openWithAnUnsavedChange(true);
    unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->storageProblem(); }, kDeadlineMs));
    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask);
        quits = 0;
        guard = std::make_unique<App::QuitGuard>(*store, [this] { ++quits; });
        guard->setTray(&tray);
        ask ? guard->requestQuit() : guard->quitWithoutAsking();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(guard->question());
    }
    EXPECT_EQ(tray.messages, QStringList{});
    EXPECT_EQ(keptFiles(), QStringList{});
}

// Kept where a folder takes them, whichever way the quit comes: no question, and the user is told
// where they are and why.
TEST_F(QuitGuardTest, ChangesAFolderTakesAreKeptWithoutAQuestion) {
    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask);
        openWithAnUnsavedChange(true);
        tray.messages.clear();
        quits = 0;
        ask ? guard->requestQuit() : guard->quitWithoutAsking();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(guard->question());
        ASSERT_EQ(tray.messages.size(), 1);
        EXPECT_TRUE(tray.messages[0].startsWith(QStringLiteral("Quillstack: ") + kLocked))
            << tray.messages[0].toStdString();
        EXPECT_TRUE(tray.messages[0].contains(
            QStringLiteral("Changes that could not be saved before quitting (1) are kept in %1 and saved at "
                           "the next start.")
                .arg(folder())))
            << tray.messages[0].toStdString();
        EXPECT_EQ(keptFiles().size(), 1);
        // A second quit request while quitting changes nothing.
        guard->requestQuit();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(tray.messages.size(), 1);
        guard.reset();
        unlock();
        store.reset();
        QDir(folder()).removeRecursively();
    }
}

// Where nothing takes them, the quit the user asked for asks first, once however often it is asked
// for; kept running, nothing is lost and nothing is said, and a later quit asks again; quit anyway,
// the user is told that they are lost.
TEST_F(QuitGuardTest, ChangesNothingTakesAreLostOnlyAfterTheUserSaysSo) {
    openWithAnUnsavedChange(false);
    guard->requestQuit();
    ASSERT_TRUE(guard->question());
    EXPECT_TRUE(guard->question()->isVisible());
    const QMessageBox* first = guard->question();
    guard->requestQuit();
    EXPECT_EQ(guard->question(), first);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(
                  windows.begin(), windows.end(),
                  [](QWidget* widget) { return qobject_cast<QMessageBox*>(widget) && widget->isVisible(); }),
              1);
    EXPECT_EQ(first->text(), QStringLiteral("Quit and lose the changes that are not saved?"));
    EXPECT_TRUE(first->informativeText().startsWith(kLocked)) << first->informativeText().toStdString();
    EXPECT_TRUE(first->informativeText().contains(QStringLiteral("Changes not saved: 1.")));

    ASSERT_NO_FATAL_FAILURE(answer("keepRunning"));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(tray.messages, QStringList{});
    EXPECT_EQ(store->unsavedChangeCount(), 1);
    EXPECT_EQ(store->items().size(), 1);

    guard->requestQuit();
    ASSERT_TRUE(guard->question());
    ASSERT_NO_FATAL_FAILURE(answer("quitAnyway"));
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(tray.messages.size(), 1);
    EXPECT_TRUE(tray.messages[0].contains(kLocked));
    EXPECT_TRUE(tray.messages[0].contains(
        QStringLiteral("Changes that could not be saved before quitting are lost: 1.")))
        << tray.messages[0].toStdString();
}

// The session ending (logout, SIGTERM) cannot ask: an open question goes, the quit goes on, and the
// user is told what is lost.
TEST_F(QuitGuardTest, TheSessionsQuitNeverAsks) {
    openWithAnUnsavedChange(false);
    guard->quitWithoutAsking();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(guard->question());
    ASSERT_EQ(tray.messages.size(), 1);
    EXPECT_TRUE(tray.messages[0].contains(QStringLiteral("are lost: 1.")));

    quits = 0;
    tray.messages.clear();
    guard = std::make_unique<App::QuitGuard>(*store, [this] { ++quits; });
    guard->setTray(&tray);
    guard->requestQuit();
    const QPointer<QMessageBox> question = guard->question();
    ASSERT_TRUE(question);
    guard->quitWithoutAsking();
    EXPECT_FALSE(question);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray.messages.size(), 1);
}

// The answer counts what is true when it is given: changes saved meanwhile are not said lost, and
// changes a folder takes by then are kept.
TEST_F(QuitGuardTest, QuittingAnywayAfterTheTroubleWentLosesNothing) {
    openWithAnUnsavedChange(false);
    guard->requestQuit();
    ASSERT_TRUE(guard->question());
    unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->unsavedChangeCount() == 0; }, kDeadlineMs));
    ASSERT_NO_FATAL_FAILURE(answer("quitAnyway"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray.messages, QStringList{});
}

TEST_F(QuitGuardTest, Screenshots) {
    openWithAnUnsavedChange(false);
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    struct Look {
        bool dark;
        const char* language;
        const char* suffix;
    };
    for (const Look look :
         {Look{false, "en", "light"}, Look{true, "en", "dark"}, Look{false, "pl", "light-pl"}}) {
        QApplication::setPalette(look.dark ? App::AppearanceManager::darkPalette()
                                           : App::AppearanceManager::lightPalette());
        language.setSelection(QString::fromLatin1(look.language));
        guard->requestQuit();
        QMessageBox* question = guard->question();
        ASSERT_TRUE(question);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
        if (QString::fromLatin1(look.language) == QStringLiteral("pl")) {
            EXPECT_EQ(question->text(), QStringLiteral("Zakończyć i utracić niezapisane zmiany?"));
        }
        EXPECT_TRUE(
            question->grab().save(directory + QStringLiteral("/quit-question-%1.png").arg(look.suffix)));
        ASSERT_NO_FATAL_FAILURE(answer("keepRunning"));
    }
    EXPECT_EQ(quits, 0);
    language.setSelection(QStringLiteral("en"));
    QApplication::setPalette(App::AppearanceManager::lightPalette());
}

} // namespace
