// The real quillstack binary on a desktop without a tray (the test session's window manager shows
// none): the status menu's entries reached through later launches of the command and through the
// desktop entry's actions, with and without a running instance.
#include "DesktopEntry.h"
#include "InstallBuildTree.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string_view>

namespace {

using TestSession::Child;

// The visible windows of process `pid` whose title is exactly `title`, through xdotool.
QList<quint32> visibleWindows(qint64 pid, const QString& title) {
    Child search(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid),
                                             "--name", QStringLiteral("^%1$").arg(title)});
    search.waitForExit();
    QList<quint32> windows;
    for (const QByteArray& line : search.process().readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            windows << line.toUInt();
    }
    return windows;
}

// The one visible window of `pid` with this title, once there is exactly one; 0 when there never is.
quint32 waitForWindow(qint64 pid, const QString& title) {
    QList<quint32> windows;
    TestSession::waitUntil([&] {
        windows = visibleWindows(pid, title);
        return windows.size() == 1;
    });
    return windows.size() == 1 ? windows.first() : 0;
}

const QString settingsTitle = QStringLiteral("Quillstack Settings");
// The clear-history question bears the application's name, as the history panel does: the panel is
// hidden while a test looks for the question.
const QString questionTitle = QStringLiteral("Quillstack");

class TraylessEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    }

    qint64 pid() { return quillstack.process().processId(); }

    // A window that plays the application the user works in, in front with the keyboard focus.
    std::unique_ptr<Child> openEditor() {
        auto editor = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW),
                                              QStringList{"--class", "qs-trayless,QsTraylessEditor"});
        const quint32 id = editor->waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(TestSession::waitForInputFocus(id));
        return editor;
    }

    void copyText(const QByteArray& text) {
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 10000))
            << qPrintable(quillstack.log());
    }

    // Runs the command with `arguments`; it hands the request over and ends at once, successfully.
    // What it printed.
    QString request(const QStringList& arguments) {
        const RunningQuillstack::LaunchOutcome outcome = quillstack.launchAgain(arguments);
        EXPECT_EQ(outcome.exitCode, 0)
            << qPrintable(arguments.join(u' ')) << qPrintable(outcome.standardError);
        EXPECT_TRUE(outcome.standardError.isEmpty()) << qPrintable(outcome.standardError);
        return outcome.standardOutput;
    }

    // Answers the clear-history question with `key` once it is open and in front.
    void answerQuestion(const char* key) {
        const quint32 question = waitForWindow(pid(), questionTitle);
        ASSERT_NE(question, 0u) << qPrintable(quillstack.log());
        ASSERT_TRUE(TestSession::waitForInputFocus(question));
        // Typed as the user types, into the window with the focus.
        Child xdotool(QStringLiteral("xdotool"), {"key", key});
        ASSERT_TRUE(xdotool.waitForExit());
        ASSERT_TRUE(TestSession::waitUntil([&] { return visibleWindows(pid(), questionTitle).isEmpty(); }));
    }

    bool endsInOrder() {
        if (!QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; }, 10000))
            return false;
        return quillstack.process().exitStatus() == QProcess::NormalExit &&
               quillstack.process().exitCode() == 0;
    }

    RunningQuillstack quillstack;
};

TEST_F(TraylessEndToEnd, TheSettingsRequestBringsTheRunningInstancesWindowToTheFront) {
    auto editor = openEditor();
    request({"--settings"});
    const quint32 settings = waitForWindow(pid(), settingsTitle);
    ASSERT_NE(settings, 0u) << qPrintable(quillstack.log());
    EXPECT_TRUE(TestSession::waitForInputFocus(settings)) << "the settings window is in front";

    // Another window in front, the settings window behind it: asked again, the same window comes
    // back to the front.
    auto other = openEditor();
    ASSERT_FALSE(TestSession::hasInputFocus(settings));
    request({"--settings"});
    EXPECT_TRUE(TestSession::waitForInputFocus(settings)) << qPrintable(quillstack.log());
    EXPECT_EQ(visibleWindows(pid(), settingsTitle), QList<quint32>{settings}) << "one settings window";
}

TEST_F(TraylessEndToEnd, TheQuitRequestEndsTheInstanceInOrderAndKeepsTheHistory) {
    copyText("kept safe");
    const QString wal = quillstack.homePath(QStringLiteral("data/Quillstack/history.sqlite-wal"));
    ASSERT_TRUE(QFile::exists(wal)) << "the history is open";

    request({"--quit"});
    // Ended by its event loop as the menu's Quit ends it, down to the history, whose write-ahead log
    // SQLite folds in and removes as the last connection goes.
    EXPECT_TRUE(endsInOrder()) << qPrintable(quillstack.log());
    EXPECT_FALSE(QFile::exists(wal));
    EXPECT_EQ(quillstack.storedTexts(), QStringList{"kept safe"});

    // Nothing runs any more: asked again, the command says so.
    const RunningQuillstack::LaunchOutcome again = quillstack.launchAgain({"--quit"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.standardError,
              QStringLiteral("Quillstack is not running; --quit needs a running instance.\n"));
}

// Without a tray the command's answer is the only place the new state shows.
TEST_F(TraylessEndToEnd, TheToggleRequestPausesAndResumesCaptureAndSaysWhichItDid) {
    copyText("before the pause");
    EXPECT_EQ(request({"--toggle-monitoring"}), QStringLiteral("Monitoring paused.\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("monitoring paused"); }, 5000))
        << qPrintable(quillstack.log());
    ASSERT_TRUE(RunningQuillstack::copyText("while paused"));
    EXPECT_EQ(request({"--toggle-monitoring"}), QStringLiteral("Monitoring resumed.\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("monitoring resumed"); }, 5000))
        << qPrintable(quillstack.log());
    // Capture keeps the order of the copies: once the next one is stored, the paused one was passed.
    copyText("after the pause");
    EXPECT_EQ(quillstack.storedTexts(), (QStringList{"after the pause", "before the pause"}));
}

// A request of several parts does each once.
TEST_F(TraylessEndToEnd, AShowAndToggleRequestShowsTheHistoryAndTogglesOnce) {
    EXPECT_EQ(request({"--show-history", "--toggle-monitoring"}), QStringLiteral("Monitoring paused.\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("show the history panel"); }, 5000))
        << qPrintable(quillstack.log());
    // A while for a wrong second toggle or showing to arrive: that none does is the check.
    QTest::qWait(300);
    EXPECT_EQ(quillstack.log().count(QStringLiteral("monitoring paused")), 1) << qPrintable(quillstack.log());
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("monitoring resumed")));
    EXPECT_EQ(quillstack.log().count(QStringLiteral("show the history panel")), 1);
}

// A misspelt option is refused, and the running instance is asked for nothing.
TEST_F(TraylessEndToEnd, AnUnknownOptionLeavesTheRunningInstanceAlone) {
    for (const QStringList& arguments :
         {QStringList{"--setings"}, QStringList{"--show-history", "--quit=now"}}) {
        const RunningQuillstack::LaunchOutcome outcome = quillstack.launchAgain(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.standardError,
                  QStringLiteral("quillstack: unknown option '%1'\nTry 'quillstack --help' "
                                 "for the options.\n")
                      .arg(arguments.last()));
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
    }
    // That no request reaches the running program within a while is what is checked.
    QTest::qWait(300);
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("request"))) << qPrintable(quillstack.log());
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("show the history panel")));
}

TEST_F(TraylessEndToEnd, TheClearRequestAsksFirstWithoutHoldingTheCommand) {
    copyText("first");
    copyText("second");

    // The command has ended while the question waits for the user; asking again brings the same
    // question back instead of a second one.
    request({"--clear-history"});
    ASSERT_NE(waitForWindow(pid(), questionTitle), 0u) << qPrintable(quillstack.log());
    request({"--clear-history"});
    // That no second question comes up within a while is what is checked.
    QTest::qWait(500);
    EXPECT_EQ(visibleWindows(pid(), questionTitle).size(), 1);
    answerQuestion("Escape");
    EXPECT_EQ(quillstack.storedTexts(), (QStringList{"second", "first"})) << "cancelled";

    request({"--clear-history"});
    answerQuestion("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts().isEmpty(); }, 5000))
        << qPrintable(quillstack.storedTexts().join(u'|'));

    // Quitting while the question is open answers nothing: the history stays as it is.
    copyText("third");
    request({"--clear-history"});
    ASSERT_NE(waitForWindow(pid(), questionTitle), 0u) << qPrintable(quillstack.log());
    request({"--quit"});
    EXPECT_TRUE(endsInOrder()) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedTexts(), QStringList{"third"});
}

TEST_F(TraylessEndToEnd, HelpListsTheRequestsAndAsksNothingOfTheRunningInstance) {
    const RunningQuillstack::LaunchOutcome help = quillstack.launchAgain({"--help", "--quit"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.standardError.isEmpty()) << qPrintable(help.standardError);
    for (const char* flag :
         {"--show-history", "--settings", "--toggle-monitoring", "--clear-history", "--quit", "--help"})
        EXPECT_TRUE(help.standardOutput.contains(QStringLiteral("  %1 ").arg(flag))) << flag;
    // That no request reaches the running program within a while is what is checked.
    QTest::qWait(300);
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("request"))) << qPrintable(quillstack.log());
}

// The desktop entry as installed into a prefix, each of its actions run as the desktop runs it (no
// shell): the installed command hands the request to the running instance.
TEST_F(TraylessEndToEnd, TheDesktopEntrysActionsReachTheRunningInstance) {
    QTemporaryDir prefix;
    const QString failure = installBuildTree(prefix.path());
    ASSERT_TRUE(failure.isEmpty()) << qPrintable(failure);
    const QString entry = prefix.filePath(QStringLiteral("share/applications/quillstack.desktop"));
    Child validate(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForExit());
    EXPECT_EQ(validate.process().exitCode(), 0) << validate.process().readAllStandardOutput().constData();

    const auto desktop = readDesktopEntry(entry);
    const QStringList actions =
        desktop.value("Desktop Entry").value("Actions").split(u';', Qt::SkipEmptyParts);
    ASSERT_EQ(actions,
              (QStringList{"show-history", "toggle-monitoring", "clear-history", "settings", "quit"}));
    const auto run = [&](const QString& action) {
        const QStringList exec =
            desktop.value(QStringLiteral("Desktop Action ") + action).value("Exec").split(u' ');
        ASSERT_EQ(exec.value(0), prefix.filePath(QStringLiteral("bin/quillstack"))) << qPrintable(action);
        request(exec.mid(1));
    };
    // The later launches are the installed command's.
    quillstack.setBinary(prefix.filePath(QStringLiteral("bin/quillstack")));

    run(QStringLiteral("toggle-monitoring"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("monitoring paused"); }, 5000));
    run(QStringLiteral("clear-history"));
    answerQuestion("Escape");
    run(QStringLiteral("settings"));
    EXPECT_NE(waitForWindow(pid(), settingsTitle), 0u) << qPrintable(quillstack.log());
    run(QStringLiteral("show-history"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("show the history panel"); }, 5000));
    run(QStringLiteral("quit"));
    EXPECT_TRUE(endsInOrder()) << qPrintable(quillstack.log());
}

// A panel started with the session may come up after the program: only when none has come a while
// after the start does the program say, once, that there is no tray.
TEST_F(TraylessEndToEnd, SaysOnceThatThereIsNoTrayWhenNoneHasAppeared) {
    const QString noTray = QStringLiteral("Quillstack: this desktop has no system tray; the status icon will "
                                          "appear when one becomes available.\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains(noTray); }, 30000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.log().count(noTray), 1);
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("status icon in the system tray")));
}

// The running instance stopped (busy, swapped out, frozen) for longer than the command waits: the
// command says that it did not answer and that the request may still be carried out, and ends
// without sending it again or starting another instance. Continued, the instance carries the
// request out once: a toggle asked for next, answered after everything sent before it, shows how
// many arrived.
TEST_F(TraylessEndToEnd, ARequestTheStoppedInstanceDidNotAnswerIsCarriedOutOnceWhenItWakes) {
    struct Case {
        const char* flag;
        // What the instance's log says each time it carries the request out.
        QString done;
    };
    const QString toggleDone = QStringLiteral("request \"--toggle-monitoring\"");
    const QList<Case> cases = {
        {"--toggle-monitoring", toggleDone},
        // Before the history panel is shown, which bears the question's title.
        {"--clear-history", "request \"--clear-history\""},
        {"--show-history", "external request to show the history"},
        {"--settings", "request \"--settings\""},
        {"--quit", "request \"--quit\""},
    };
    const QString notAnswered =
        QStringLiteral("Quillstack: the running instance did not answer in time; it may "
                       "still carry out the request when it responds.\n");
    QDBusConnection observer =
        QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("observer"));
    const auto nameOwnerPid = [&] {
        return observer.interface()->servicePid(QStringLiteral("dev.corvinel.quillstack")).value();
    };
    ASSERT_GT(pid(), 0) << qPrintable(quillstack.log());
    ASSERT_EQ(nameOwnerPid(), uint(pid()));
    bool paused = false;
    qsizetype togglesAsked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const bool toggle = c.done == toggleDone;
        const qsizetype before = quillstack.log().count(c.done);
        // kill() of 0 would stop every process of the test session, the X server among them.
        ASSERT_GT(pid(), 0) << qPrintable(quillstack.log());
        ASSERT_EQ(::kill(pid_t(pid()), SIGSTOP), 0);
        const RunningQuillstack::LaunchOutcome outcome = quillstack.launchAgain({c.flag});
        ASSERT_EQ(::kill(pid_t(pid()), SIGCONT), 0);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.standardError, notAnswered);
        EXPECT_TRUE(outcome.standardOutput.isEmpty()) << qPrintable(outcome.standardOutput);
        if (toggle) {
            paused = !paused;
            ++togglesAsked;
        }

        if (c.flag == std::string_view("--quit")) {
            EXPECT_TRUE(endsInOrder()) << qPrintable(quillstack.log());
            EXPECT_EQ(quillstack.log().count(c.done), before + 1);
            EXPECT_FALSE(
                observer.interface()->isServiceRegistered(QStringLiteral("dev.corvinel.quillstack")).value())
                << "no other instance took its place";
            continue;
        }
        paused = !paused;
        ++togglesAsked;
        EXPECT_EQ(request({"--toggle-monitoring"}),
                  paused ? QStringLiteral("Monitoring paused.\n") : QStringLiteral("Monitoring resumed.\n"));
        // The toggle is answered after everything sent before it; what a request does may still be
        // logged a moment later (the history is shown after a last capture check).
        const qsizetype carriedOut = toggle ? 2 : 1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return quillstack.log().count(toggleDone) >= togglesAsked &&
                       quillstack.log().count(c.done) - before >= carriedOut;
            },
            10000))
            << qPrintable(quillstack.log());
        EXPECT_EQ(quillstack.log().count(c.done) - before, carriedOut) << qPrintable(quillstack.log());
        EXPECT_EQ(nameOwnerPid(), uint(pid())) << "the name stays with the running instance";
        if (c.flag == std::string_view("--clear-history"))
            answerQuestion("Escape");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
}

// Without a running instance the settings request starts one (as the show request does, below); the
// others say that none runs and fail, and an unknown option is refused.
TEST(TraylessEndToEndWithoutInstance, TheSettingsRequestStartsOneAndTheOthersDoNot) {
    RunningQuillstack quillstack;
    for (const char* flag : {"--toggle-monitoring", "--clear-history", "--quit"}) {
        const RunningQuillstack::LaunchOutcome outcome = quillstack.launchAgain({flag});
        EXPECT_EQ(outcome.exitCode, 1) << flag;
        EXPECT_EQ(outcome.standardError,
                  QStringLiteral("Quillstack is not running; %1 needs a running instance.\n").arg(flag));
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
    }
    const RunningQuillstack::LaunchOutcome misspelt = quillstack.launchAgain({"--setings"});
    EXPECT_EQ(misspelt.exitCode, 2);
    EXPECT_EQ(
        misspelt.standardError,
        QStringLiteral("quillstack: unknown option '--setings'\nTry 'quillstack --help' for the options.\n"));
    QDBusConnection observer =
        QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("observer"));
    EXPECT_FALSE(observer.interface()->isServiceRegistered(QStringLiteral("dev.corvinel.quillstack")).value())
        << "none was started";
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    EXPECT_FALSE(QFile::exists(quillstack.homePath(QStringLiteral("config/quillstack/settings.json"))))
        << "nothing was written";

    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})", {"--settings"}))
        << qPrintable(quillstack.log());
    const quint32 settings = waitForWindow(quillstack.process().processId(), settingsTitle);
    ASSERT_NE(settings, 0u) << qPrintable(quillstack.log());
    EXPECT_TRUE(TestSession::waitForInputFocus(settings));
}

TEST(TraylessEndToEndWithoutInstance, TheShowRequestStartsOneAndShowsTheHistory) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})", {"--show-history"}))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("show the history panel"); }, 5000))
        << qPrintable(quillstack.log());
}

} // namespace
