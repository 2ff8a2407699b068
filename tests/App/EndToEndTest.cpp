// Runs the built quillstack binary under the test session's X server, each test with its own
// session bus and XDG directories.
#include <DesktopShortcutService.h>
#include <PrivateSessionBus.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The quillstack command: the launcher, which starts the full program when it does not hand over.
const QString binary = QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack");
// The last test compares this path with the executable behind the launched pid, so the launcher
// must turn into this program inside the same process rather than start it as a child.
const QString fullProgram = QStringLiteral(QS_TEST_BINARY_DIR "/libexec/quillstack");

// Holds the application's bus name without being the application: it refuses every request and,
// when `quitOnRequest` is set, gives the name up as it refuses, like an instance that is quitting.
class NameHolder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.corvinel.quillstack")
public:
    // The object is exported before the name is claimed, so a caller that sees the name already
    // owned finds the method at the path. The holder keeps the name until the deferred unregister
    // or until the test disconnects the connection.
    NameHolder(QDBusConnection connection, bool quitOnRequest)
        : m_connection(connection), m_quitOnRequest(quitOnRequest) {
        m_connection.registerObject("/dev/corvinel/quillstack", this, QDBusConnection::ExportScriptableSlots);
        m_connection.registerService("dev.corvinel.quillstack");
    }

public slots:
    // A quitting holder refuses, and lets the name go a moment after its answer.
    Q_SCRIPTABLE void ShowHistory() {
        // Every call is answered with a D-Bus error. A second launch then either reports the
        // refusal and exits with 1, when the name stays, or starts as the first instance, when the
        // name goes.
        sendErrorReply(QDBusError::Failed, "quitting");
        // The reply goes out first and the name is dropped 300 ms later. The caller therefore sees
        // a refusal from a live owner and only afterwards finds the name free.
        if (m_quitOnRequest)
            QTimer::singleShot(300, this,
                               [this] { m_connection.unregisterService("dev.corvinel.quillstack"); });
    }

private:
    // A copy of the connection that claimed the name, kept so the delayed unregister acts on that
    // same connection.
    QDBusConnection m_connection;
    bool m_quitOnRequest;
};
// Default bound for waits on the log and on exit; a cold start under the test X server has to fit
// inside it.
constexpr int startTimeoutMs = 15000;

// One run of the launcher with its output gathered. When an Instance goes out of scope its process
// is killed, which is why the tests open inner blocks: the process is gone before the next step
// looks at the bus name or the settings file.
class Instance {
public:
    // The log collects both streams: diagnostics go to stderr, a refused hot key to stdout.
    explicit Instance(const QProcessEnvironment& environment, const QStringList& arguments = {}) {
        // Both handlers are connected before start() so that output written right at startup is
        // not lost.
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardOutput()); });
        m_process.setProcessEnvironment(environment);
        m_process.start(binary, arguments);
    }
    // kill() sends SIGKILL, so the program gets no chance to clean up. The tests rely only on the
    // process and its bus name being gone afterwards.
    ~Instance() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // qWaitFor keeps the event loop running, so the readyRead handlers keep appending to m_log
    // while this polls. It returns false when the text has not appeared by the timeout.
    bool waitForLog(const QString& text, int timeoutMs = startTimeoutMs) {
        return QTest::qWaitFor([&] { return m_log.contains(text); }, timeoutMs);
    }
    // Exit code, or -1 when it did not finish in time.
    int waitForExit(int timeoutMs = startTimeoutMs) {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        // A process ended by a signal (CrashExit) gives -2, which keeps it apart from both a
        // timeout (-1) and any real exit code.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    // Unlike the destructor, this sends SIGTERM, so the program can quit on its own and release
    // its bus name and grabs. The relaunch test depends on that.
    void terminate() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    const QString& log() const { return m_log; }
    // Counts every occurrence, so two toggles can be told apart from one.
    int count(const QString& text) const { return static_cast<int>(m_log.count(text)); }

private:
    QProcess m_process;
    QString m_log;
};

// Types a key combination on the test session's X server.
void xdotoolKey(const QString& keys) {
    // An ASSERT inside a void helper returns only from the helper. When xdotool fails, the failure
    // is recorded and the calling test still carries on.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", keys}), 0) << qPrintable(keys);
}

// Waits until the text has appeared `expected` times, then a moment more to see that no further
// one follows.
bool seenExactly(const Instance& instance, const QString& text, int expected) {
    // First waits up to 5 s for at least `expected` occurrences, then 200 ms longer. For example,
    // with expected 1 a single key press that fires twice within that time makes the result false.
    if (!QTest::qWaitFor([&] { return instance.count(text) >= expected; }, 5000))
        return false;
    QTest::qWait(200);
    return instance.count(text) == expected;
}

// The program writes this to stdout when a shortcut cannot be taken. The Instance log merges
// stdout with stderr so this text can be found.
const QString refusedHotkey = QStringLiteral("Error registering hotkey");
const QString toggle = QStringLiteral("toggle the history panel");
const QString plainTextPaste = QStringLiteral("paste the newest item as plain text");

class EndToEnd : public ::testing::Test {
protected:
    // Stops the test early when the private bus did not start or the binary was not built, rather
    // than letting every wait time out.
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(QFile::exists(binary)) << qPrintable(binary);
    }

    // Every locale variable from the test's own environment is removed before `locale` is applied.
    // For example, {"LANG","C"} leaves LANG=C as the only locale setting. The XDG directories
    // point into the per-test temporary home, so each test starts with no settings file.
    QProcessEnvironment environment(const QMap<QString, QString>& locale = {{"LANG", "en_US.UTF-8"}}) const {
        QProcessEnvironment env = bus.environment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // Turns on the debug category whose messages ("launch finished", "show the history panel")
        // the tests wait for.
        env.insert("QT_LOGGING_RULES", "quillstack.*.debug=true");
        for (const char* key : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(key);
        for (auto it = locale.begin(); it != locale.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }
    QString settingsPath() const { return home.filePath("config/quillstack/settings.json"); }

    // Uses EXPECT rather than ASSERT, so a start that never logs "launch finished" is recorded as
    // a failure while the instance is still returned to the test.
    std::unique_ptr<Instance> startFirst(const QStringList& arguments = {}) {
        auto first = std::make_unique<Instance>(environment(), arguments);
        EXPECT_TRUE(first->waitForLog("launch finished")) << qPrintable(first->log());
        return first;
    }

    // Asks the bus daemon on a separate named connection which process owns the application name;
    // -1 when no process owns it. The connection is dropped by name afterwards so the next call
    // can reuse "observer".
    qint64 nameOwnerPid() {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "observer");
        const QDBusReply<uint> pid = connection.interface()->servicePid("dev.corvinel.quillstack");
        const qint64 result = pid.isValid() ? pid.value() : -1;
        QDBusConnection::disconnectFromBus("observer");
        return result;
    }

    // Each test gets a fresh bus and temporary home; environment() builds on both.
    PrivateSessionBus bus;
    QTemporaryDir home;
};

TEST_F(EndToEnd, SecondLaunchLeavesOneProcess) {
    auto first = startFirst();
    Instance second(environment());
    EXPECT_EQ(second.waitForExit(), 0) << qPrintable(second.log());
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(nameOwnerPid(), first->pid());
}

// Each launch sits in its own block, so it is killed, if still running, before the next starts.
// The count of 2 then shows that the URL request led to a second showing.
TEST_F(EndToEnd, SecondLaunchHandsItsRequestToTheFirst) {
    auto first = startFirst();
    {
        Instance second(environment(), {"--show-history"});
        EXPECT_EQ(second.waitForExit(), 0) << qPrintable(second.log());
    }
    EXPECT_TRUE(first->waitForLog("external request to show the history"));
    EXPECT_TRUE(first->waitForLog("show the history panel"));

    {
        Instance third(environment(), {"quillstack://show"});
        EXPECT_EQ(third.waitForExit(), 0) << qPrintable(third.log());
    }
    EXPECT_TRUE(first->waitForLog("URL request"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->count("show the history panel") == 2; }, 5000));
    EXPECT_TRUE(first->isRunning());
}

// Both request forms are sent through the same broken display.
TEST_F(EndToEnd, SecondLaunchHandsOverBeforeConnectingToTheDisplay) {
    auto first = startFirst();
    // A display that does not exist: a launch that connected to it before handing over would fail.
    QProcessEnvironment env = environment();
    // Points DISPLAY at a display that does not exist. A launch that connected to it before
    // handing over would fail instead of exiting with 0.
    env.insert("DISPLAY", ":4711");
    for (const QStringList& arguments : {QStringList{"--show-history"}, QStringList{"quillstack://show"}}) {
        Instance second(env, arguments);
        EXPECT_EQ(second.waitForExit(), 0) << qPrintable(arguments.join(' ')) << qPrintable(second.log());
    }
    // Both requests arrive; the second may join the first's showing of the panel.
    EXPECT_TRUE(first->waitForLog("external request to show the history"));
    EXPECT_TRUE(first->waitForLog("URL request"));
    // At least one, not two: the two requests may lead to a single showing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->count("show the history panel") >= 1; }, 5000))
        << qPrintable(first->log());
}

// gdbus emits the signal with no destination on the private bus, so only an instance that listens
// for it reacts.
TEST_F(EndToEnd, BroadcastSignalReachesTheRunningInstance) {
    auto first = startFirst();
    QProcess emitter;
    emitter.setProcessEnvironment(bus.environment());
    emitter.start("gdbus", {"emit", "--session", "--object-path", "/dev/corvinel/quillstack", "--signal",
                            "dev.corvinel.quillstack.showHistory"});
    // exitCode() means something only after the process has ended, so the test waits up to 10 s
    // before reading it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return emitter.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(emitter.exitCode(), 0);
    EXPECT_TRUE(first->waitForLog("show the history panel"));
}

// reset() kills the instance before the next pass, so the next launch finds the name free and
// starts as a first instance.
TEST_F(EndToEnd, FirstLaunchWithARequestShowsThePanelItself) {
    for (const QStringList& arguments : {QStringList{"--show-history"}, QStringList{"quillstack:history"}}) {
        auto first = startFirst(arguments);
        EXPECT_TRUE(first->waitForLog("show the history panel")) << qPrintable(arguments.join(' '));
        first.reset();
    }
}

// The locale decides appLanguage. Under LANG=C no appLanguage key is expected at all.
TEST_F(EndToEnd, SettingsFileAfterFirstRunHoldsOnlyWhatTheFirstLaunchWrites) {
    struct Case {
        QMap<QString, QString> locale;
        std::optional<QString> appLanguage;
    };
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "pl_PL:en"}, {"LANG", "pl_PL.UTF-8"}}, QString("pl")},
        {{{"LANG", "en_GB.UTF-8"}}, QString("en")},
        {{{"LANG", "fr_FR.UTF-8"}}, QString("system")},
        {{{"LANG", "C"}}, std::nullopt},
    };
    // The desktop-file ids of the common Linux password managers, as capture records them.
    const QStringList passwordManagers{"org.keepassxc.KeePassXC",        "bitwarden",
                                       "com.bitwarden.desktop",          "1password",
                                       "org.gnome.seahorse.Application", "org.gnome.World.Secrets",
                                       "org.kde.kwalletmanager5"};
    for (const Case& c : cases) {
        // Removed on each pass so the file holds only what this case's launch wrote.
        QFile::remove(settingsPath());
        const QString label = c.locale.value("LANG");
        {
            // The instance is killed when the block ends, once it has logged "launch finished".
            // The file is therefore read with no process still writing it.
            Instance first(environment(c.locale));
            ASSERT_TRUE(first.waitForLog("launch finished")) << qPrintable(first.log());
        }
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(label);
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        // The two shortcuts are declared with their defaults, which stores them: Shift+Super+V and
        // Alt+Shift+Super+V as key number and modifier bits, a JSON text inside the JSON file.
        QStringList ignored;
        for (const QJsonValue& id : stored.value("ignoredBundleIDs").toArray())
            ignored << id.toString();
        for (const QString& id : passwordManagers)
            EXPECT_TRUE(ignored.contains(id))
                << qPrintable(id) << " missing from " << qPrintable(ignored.join(u','));
        // The stored value of ignoredBundleIDs is copied into the expectation, so the equality
        // below pins only the other keys. The list's contents are checked just by the seven ids
        // above.
        QJsonObject expected{
            {"ignoredBundleIDs", stored.value("ignoredBundleIDs")},
            {"Hotkeys_showHistory", R"({"carbonKeyCode":9,"carbonModifiers":768})"},
            {"Hotkeys_pastePlainText", R"({"carbonKeyCode":9,"carbonModifiers":2816})"},
        };
        if (c.appLanguage)
            expected.insert("appLanguage", *c.appLanguage);
        // Comparing whole objects fails on any key the first launch writes beyond these.
        EXPECT_EQ(stored, expected) << qPrintable(label) << " "
                                    << QJsonDocument(stored).toJson(QJsonDocument::Compact).constData();
        // Neither the group nor others may read the settings file.
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    }
}

TEST_F(EndToEnd, GlobalShortcutsReachTheirHandlers) {
    auto first = startFirst();
    // The binary has no history panel yet, so every toggle shows; toggling back is covered by the
    // delegate's test against its panel.
    xdotoolKey("shift+super+v");
    EXPECT_TRUE(seenExactly(*first, toggle, 1)) << qPrintable(first->log());
    EXPECT_EQ(first->count("show the history panel"), 1);
    xdotoolKey("shift+super+v");
    EXPECT_TRUE(seenExactly(*first, toggle, 2)) << qPrintable(first->log());

    xdotoolKey("alt+shift+super+v");
    EXPECT_TRUE(seenExactly(*first, plainTextPaste, 1)) << qPrintable(first->log());
    // The longer combination must fire only its own handler, so the toggle count stays at 2.
    EXPECT_EQ(first->count(toggle), 2) << "the longer combination is not the shorter one";

    // With Num Lock on, the grab still matches.
    xdotoolKey("Num_Lock");
    xdotoolKey("shift+super+v");
    // The result is stored before Num Lock is switched back, so the key state is restored even
    // when the check fails.
    const bool seenWithNumLock = seenExactly(*first, toggle, 3);
    xdotoolKey("Num_Lock");
    EXPECT_TRUE(seenWithNumLock) << qPrintable(first->log());
    EXPECT_FALSE(first->log().contains(refusedHotkey)) << qPrintable(first->log());
}

// In a Wayland session the shortcuts are the desktop's shortcut service's (KDE's kglobalaccel,
// which fires them whichever window has the focus); in an X11 session they stay X11 grabs even where
// the service runs.
TEST_F(EndToEnd, TheDesktopShortcutServiceCarriesTheShortcutsOfAWaylandSession) {
    // toCombined() gives the int form in which these combinations are registered with the service
    // and compared in keysOf and waitForKeys.
    const int shiftMetaV = (Qt::SHIFT | Qt::META | Qt::Key_V).toCombined();
    const int altShiftMetaV = (Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_V).toCombined();
    struct Case {
        const char* what;
        QString sessionType;
        bool otherProgramHoldsShiftSuperV;
    };
    const Case cases[] = {
        {"Wayland session", "wayland", false},
        {"Wayland session, Shift+Super+V taken", "wayland", true},
        {"X11 session", "x11", false},
    };
    // One observer connection serves all cases and is dropped by name after the loop. Each case
    // builds its own service inside the loop body.
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "shortcut-observer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopShortcutService service(bus, connection);
        ASSERT_TRUE(service.start());
        if (c.otherProgramHoldsShiftSuperV) {
            ASSERT_TRUE(service.registerHeldKey("other-program", "act", shiftMetaV));
        }
        QProcessEnvironment env = environment();
        env.insert("XDG_SESSION_TYPE", c.sessionType);
        // With WAYLAND_DISPLAY removed, the launch keeps using the test X server, so
        // XDG_SESSION_TYPE alone tells the cases apart.
        env.remove("WAYLAND_DISPLAY");
        Instance first(env);
        ASSERT_TRUE(first.waitForLog("launch finished")) << qPrintable(first.log());

        // In an X11 session the shortcut is reached through the X server, and the service has no
        // keys for showHistory.
        if (c.sessionType == "x11") {
            xdotoolKey("shift+super+v");
            EXPECT_TRUE(seenExactly(first, toggle, 1)) << qPrintable(first.log());
            EXPECT_TRUE(service.keysOf("quillstack", "showHistory").isEmpty());
            continue;
        }
        EXPECT_TRUE(service.waitForKeys("quillstack", "pastePlainText", {altShiftMetaV}));
        ASSERT_TRUE(service.invoke("quillstack", "pastePlainText"));
        EXPECT_TRUE(seenExactly(first, plainTextPaste, 1)) << qPrintable(first.log());
        // When another program holds Shift+Super+V, the program reports the refusal and
        // showHistory gets no keys. pastePlainText still works, as checked above.
        if (c.otherProgramHoldsShiftSuperV) {
            EXPECT_TRUE(first.waitForLog(refusedHotkey)) << qPrintable(first.log());
            EXPECT_TRUE(service.keysOf("quillstack", "showHistory").isEmpty());
            continue;
        }
        EXPECT_TRUE(service.waitForKeys("quillstack", "showHistory", {shiftMetaV}));
        ASSERT_TRUE(service.invoke("quillstack", "showHistory"));
        EXPECT_TRUE(seenExactly(first, toggle, 1)) << qPrintable(first.log());
        EXPECT_EQ(first.count("show the history panel"), 1);
        EXPECT_FALSE(first.log().contains(refusedHotkey)) << qPrintable(first.log());
    }
    QDBusConnection::disconnectFromBus("shortcut-observer");
}

// Neither a plain second launch nor one with a request may get as far as "launch finished". That
// shows it exits before its own startup.
TEST_F(EndToEnd, SecondLaunchHandsOverWithoutTryingTheShortcuts) {
    auto first = startFirst();
    for (const QStringList& arguments : {QStringList{}, QStringList{"--show-history"}}) {
        Instance second(environment(), arguments);
        EXPECT_EQ(second.waitForExit(), 0) << qPrintable(second.log());
        // Had it declared the names, the X server would have refused it the first instance's grabs.
        EXPECT_FALSE(second.log().contains(refusedHotkey)) << qPrintable(second.log());
        EXPECT_FALSE(second.log().contains("launch finished"));
    }
    // The --show-history pass reached the first instance, which still holds its grab and reacts to
    // the key.
    EXPECT_TRUE(first->waitForLog("show the history panel"));
    xdotoolKey("shift+super+v");
    EXPECT_TRUE(seenExactly(*first, toggle, 1)) << qPrintable(first->log());
    EXPECT_FALSE(first->log().contains(refusedHotkey)) << qPrintable(first->log());
}

// A truncated JSON file. After the launch its exact bytes must sit beside it under ".corrupt", and
// the program must keep running.
TEST_F(EndToEnd, CorruptSettingsFileIsReportedKeptAndNotOverwritten) {
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    const QByteArray garbage = "{\"historyLimit\": 50, oops";
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    auto first = startFirst();
    EXPECT_TRUE(first->log().contains("could not be read")) << qPrintable(first->log());
    QFile corrupt(settingsPath() + ".corrupt");
    ASSERT_TRUE(corrupt.open(QIODevice::ReadOnly));
    EXPECT_EQ(corrupt.readAll(), garbage);
    EXPECT_TRUE(first->isRunning());
}

TEST_F(EndToEnd, RelaunchedInstanceWaitsForTheOldOneInsteadOfHandingOver) {
    auto old = startFirst();
    Instance replacement(environment(), {"--relaunched", "--show-history"});
    // That the replacement neither starts nor hands over for a while is what is checked.
    QTest::qWait(700);
    EXPECT_TRUE(replacement.isRunning());
    EXPECT_FALSE(replacement.log().contains("launch finished"));
    EXPECT_FALSE(old->log().contains("external request")) << "a replacement never hands over";

    // SIGTERM lets the old instance quit and free its name and grabs. Only then may the
    // replacement finish launching and show the panel it was asked for.
    old->terminate();
    ASSERT_TRUE(replacement.waitForLog("launch finished")) << qPrintable(replacement.log());
    EXPECT_TRUE(replacement.waitForLog("show the history panel"));
    EXPECT_EQ(nameOwnerPid(), replacement.pid());
    // The old instance's grabs went with it: the replacement holds the shortcuts now.
    EXPECT_FALSE(replacement.log().contains(refusedHotkey)) << qPrintable(replacement.log());
    xdotoolKey("shift+super+v");
    EXPECT_TRUE(seenExactly(replacement, toggle, 1)) << qPrintable(replacement.log());
}

TEST_F(EndToEnd, RelaunchedInstanceGivesUpWhenTheOldOneStays) {
    auto old = startFirst();
    Instance replacement(environment(), {"--relaunched"});
    // The wait is bounded (ten seconds); the replacement then ends with an error and the old stays.
    EXPECT_EQ(replacement.waitForExit(30000), 1) << qPrintable(replacement.log());
    EXPECT_TRUE(replacement.log().contains("did not quit in time"));
    EXPECT_TRUE(old->isRunning());
    EXPECT_EQ(nameOwnerPid(), old->pid());
}

// A holder that refuses and keeps the name: the second launch can neither hand over nor take over,
// so it exits with 1.
TEST_F(EndToEnd, SecondLaunchReportsARunningInstanceThatRefusesTheRequest) {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "holder");
    NameHolder holder(connection, false);
    Instance second(environment(), {"--show-history"});
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_TRUE(second.log().contains("did not take the request")) << qPrintable(second.log());
    QDBusConnection::disconnectFromBus("holder");
}

// The holder refuses and drops the name 300 ms later. The second launch then becomes the first
// instance, owns the name and shows the panel it was asked for.
TEST_F(EndToEnd, SecondLaunchTakesOverFromAnInstanceThatQuitMeanwhile) {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "holder");
    NameHolder holder(connection, true);
    Instance second(environment(), {"--show-history"});
    EXPECT_TRUE(second.waitForLog("launch finished")) << qPrintable(second.log());
    EXPECT_TRUE(second.waitForLog("show the history panel"));
    EXPECT_EQ(nameOwnerPid(), second.pid());
    QDBusConnection::disconnectFromBus("holder");
}

// The launcher becomes the full program in its own process, with its arguments as they were.
TEST_F(EndToEnd, WithNoInstanceRunningTheCommandBecomesTheProgramWithItsArgumentsUnchanged) {
    // A percent escape, spaces and an empty string test whether each argument passes through the
    // launcher byte for byte.
    const QStringList arguments{"--show-history", "quillstack://show?q=a%20b", "an argument with spaces", ""};
    auto first = startFirst(arguments);
    const qint64 pid = first->pid();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
              QFileInfo(fullProgram).canonicalFilePath());
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    QStringList given;
    // /proc cmdline ends every argument with a NUL, and chopped(1) drops only the last one. With
    // "" as the final argument the raw bytes end in "\0\0"; after chopping, one trailing "\0"
    // remains and splits into a final empty entry, as expected.
    for (const QByteArray& argument : cmdline.readAll().chopped(1).split('\0'))
        given << QString::fromUtf8(argument);
    // argv[0] is still the launcher path as it was given, even though the executable is now the
    // full program.
    EXPECT_EQ(given, QStringList{binary} + arguments);
    EXPECT_EQ(nameOwnerPid(), pid);
    EXPECT_TRUE(first->waitForLog("URL request"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->count("show the history panel") >= 1; }, 5000))
        << qPrintable(first->log());
}

// A byte string that is no UTF-8 cannot go over the bus as it is: the launcher leaves such a request
// to the full program, which reads it as Qt does, instead of failing inside libdbus.
TEST_F(EndToEnd, AnArgumentThatIsNoUtf8GoesTheLongWay) {
    auto first = startFirst();
    // posix_spawn passes these bytes exactly as written, which a QString argument list could not
    // carry.
    std::vector<std::string> strings{binary.toStdString(), "--show-history", "quillstack:\xff"};
    std::vector<std::string> environmentStrings;
    for (const QString& entry : environment().toStringList())
        environmentStrings.push_back(entry.toStdString());
    // The pointers point into the strings' buffers, so neither vector may change after this. Both
    // arrays end with the nullptr that exec expects.
    std::vector<char*> argv;
    for (std::string& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& string : environmentStrings)
        envp.push_back(string.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is also the path that is spawned, with no PATH search.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    // With WNOHANG, waitpid returns pid only once the child has ended. Only then does `status`
    // hold its exit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, startTimeoutMs));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(first->waitForLog("URL request")) << qPrintable(first->log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->count("show the history panel") >= 1; }, 5000))
        << qPrintable(first->log());
}

TEST_F(EndToEnd, WithoutAnXDisplayItSaysSoAndFails) {
    QProcessEnvironment env = environment();
    // With DISPLAY removed, the program must say so and exit with 1.
    env.remove("DISPLAY");
    Instance lonely(env);
    EXPECT_EQ(lonely.waitForExit(), 1);
    EXPECT_TRUE(lonely.log().contains("DISPLAY is not set")) << qPrintable(lonely.log());
}

} // namespace

#include "EndToEndTest.moc"
