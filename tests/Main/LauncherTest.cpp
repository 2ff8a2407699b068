// The quillstack command (the launcher): how it reads a command line, compared with the full
// program's reading, and the real launcher binary handing requests to a running instance served by
// the real DBusSingleInstance on a private session bus.
#include <App/UrlRequest.h>
#include <Main/Launcher/LauncherCommandLine.h>
#include <Platform/DBus/DBusSingleInstance.h>
#include <PrivateSessionBus.h>
#include <StandInInstance.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const QString launcher = QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack");
const QString fullProgram = QStringLiteral(QS_TEST_BINARY_DIR "/libexec/quillstack");
const QString refusal =
    QStringLiteral("quillstack: unknown option '--setings'\nTry 'quillstack --help' for the options.\n");

// Arguments a desktop, a shell or a user may give, URLs and not.
const std::vector<std::string> kArguments = {
    "--show-history",
    "--relaunched",
    "--settings",
    "--toggle-monitoring",
    "--clear-history",
    "--quit",
    "--quit=now",
    "--Settings",
    "quit",
    "--show-history=1",
    "-show-history",
    "quillstack:",
    "quillstack://show",
    "QUILLSTACK:History",
    "quillstack://show?q=a%20b#frag",
    "quillstack:\xc3\xbcn\xc3\xaf",
    "quillstack:show%zz",
    "quillstack:with space",
    "quillstack://[::1",
    "quillstack://user@host:99999/",
    "https://example.org/a?b=c",
    "mailto:someone@example.org",
    "a+b.c-d:x",
    "C:/path",
    "foo",
    "1abc:def",
    ":nothing",
    "quill_stack:x",
    "/home/user/file:name",
    "",
};

QUrl asTheInstanceReadsIt(const std::string& url) {
    return QUrl(QString::fromUtf8(url), QUrl::StrictMode);
}

// The launcher hands over what it takes for URLs as given; the full program's own hand-over sends
// what Qt parsed, re-encoded. A running instance must act the same on both.
TEST(LauncherCommandLine, TakesWhatTheProgramTakesAndNothingTheInstanceWouldActOn) {
    for (const std::string& argument : kArguments) {
        SCOPED_TRACE(argument);
        const char* argv[] = {"quillstack", argument.c_str()};
        const Launcher::Request ours = Launcher::readCommandLine(2, argv);
        if (ours.unknownOption) {
            // Refused before anything is asked or started, by the command and the program alike.
            EXPECT_TRUE(argument.starts_with('-'));
            continue;
        }
        const App::LaunchRequest program =
            App::parseCommandLine({QStringLiteral("quillstack"), QString::fromUtf8(argument)});

        EXPECT_EQ(ours.showHistory, program.showHistory);
        EXPECT_EQ(ours.relaunched, program.relaunched);
        EXPECT_EQ(QList<Platform::InstanceCommand>(ours.commands.begin(), ours.commands.end()),
                  program.commands);
        const bool taken = ours.urls.size() == 1 && ours.urls.front() == argv[1];
        ASSERT_TRUE(ours.urls.empty() || taken) << "a URL goes on exactly as given";
        if (!program.urls.isEmpty()) {
            EXPECT_TRUE(taken) << "a URL the program takes is handed over by the launcher too";
            EXPECT_EQ(asTheInstanceReadsIt(argument),
                      asTheInstanceReadsIt(program.urls.front().toString(QUrl::FullyEncoded).toStdString()));
        } else if (taken) {
            EXPECT_FALSE(App::quillstackAction(asTheInstanceReadsIt(argument)).has_value())
                << "the launcher took something the program would not hand over, and the instance acts on it";
        }
    }
}

TEST(LauncherCommandLine, OnlyARequestOfALaterLaunchIsHandedOver) {
    struct Case {
        std::vector<const char*> argv;
        bool handsOver;
    };
    const std::vector<Case> cases = {
        {{"quillstack"}, false},
        {{"quillstack", "--show-history"}, true},
        {{"quillstack", "quillstack:history"}, true},
        {{"quillstack", "not-a-url"}, false},
        // A replacement instance waits for the old one instead of handing anything over.
        {{"quillstack", "--relaunched", "--show-history"}, false},
        {{"quillstack", "quillstack://show", "--relaunched"}, false},
        // The first entry is the program, whatever it looks like.
        {{"quillstack://show"}, false},
        {{"quillstack", "--settings"}, true},
        {{"quillstack", "--quit"}, true},
        {{"quillstack", "--relaunched", "--quit"}, false},
    };
    for (const Case& c : cases) {
        const Launcher::Request request = Launcher::readCommandLine(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(request.canHandOver(), c.handsOver) << c.argv.back();
    }
}

// Our options and Qt's own (with the value each takes) are read; any other option is refused.
TEST(LauncherCommandLine, AnOptionNeitherOursNorQtsIsUnknown) {
    struct Case {
        std::vector<const char*> argv;
        const char* unknown;
        bool showHistory;
        size_t urls;
        size_t commands;
    };
    const std::vector<Case> cases = {
        {{"quillstack", "--setings"}, "--setings", false, 0, 0},
        {{"quillstack", "--show-history", "--Settings", "--quit=now"}, "--Settings", true, 0, 0},
        {{"quillstack", "-show-history"}, "-show-history", false, 0, 0},
        {{"quillstack", "--"}, "--", false, 0, 0},
        {{"quillstack", "-"}, "-", false, 0, 0},
        {{"quillstack", "--help", "--bogus"}, "--bogus", false, 0, 0},
        // Qt takes only these forms with "=".
        {{"quillstack", "-style=fusion", "-display=:1"}, "-display=:1", false, 0, 0},
        {{"quillstack", "-platform", "offscreen", "--show-history", "-reverse"}, nullptr, true, 0, 0},
        {{"quillstack", "-session", "quillstack:restored", "quillstack:show"}, nullptr, false, 1, 0},
        // A value is a value, whatever it looks like, as Qt reads it.
        {{"quillstack", "-name", "--quit", "-display", ":1", "--settings"}, nullptr, false, 0, 1},
        {{"quillstack", "-style=fusion", "-stylesheet", "a.qss", "quillstack://show"}, nullptr, false, 1, 0},
        {{"quillstack", "-name"}, nullptr, false, 0, 0},
        {{"quillstack", "not-a-url", "", "--relaunched"}, nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        const Launcher::Request request = Launcher::readCommandLine(int(c.argv.size()), c.argv.data());
        SCOPED_TRACE(c.argv.at(1));
        EXPECT_STREQ(request.unknownOption, c.unknown);
        if (c.unknown)
            continue;
        EXPECT_EQ(request.showHistory, c.showHistory);
        EXPECT_EQ(request.urls.size(), c.urls);
        EXPECT_EQ(request.commands.size(), c.commands);
    }
}

// "--shortcut" takes the name after it, whatever it looks like, unless it is an option; both readings
// agree, and only the command refuses the flag without a name.
TEST(LauncherCommandLine, TheShortcutFlagTakesTheNameAfterIt) {
    struct Case {
        std::vector<const char*> argv;
        const char* shortcut;
        bool nameMissing;
        size_t urls;
        size_t commands;
    };
    const std::vector<Case> cases = {
        {{"quillstack", "--shortcut", "showHistory"}, "showHistory", false, 0, 0},
        {{"quillstack", "--shortcut", "showHistory", "--shortcut", "pastePlainText"},
         "pastePlainText",
         false,
         0,
         0},
        {{"quillstack", "--shortcut", "quillstack://show"}, "quillstack://show", false, 0, 0},
        {{"quillstack", "--quit", "--shortcut", "showHistory"}, "showHistory", false, 0, 1},
        {{"quillstack", "--shortcut"}, nullptr, true, 0, 0},
        {{"quillstack", "--shortcut", ""}, nullptr, true, 0, 0},
        {{"quillstack", "--shortcut", "--quit"}, nullptr, true, 0, 1},
    };
    for (const Case& c : cases) {
        QStringList arguments;
        for (const char* argument : c.argv)
            arguments << QString::fromUtf8(argument);
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Launcher::Request ours = Launcher::readCommandLine(int(c.argv.size()), c.argv.data());
        EXPECT_STREQ(ours.shortcut, c.shortcut);
        EXPECT_EQ(ours.shortcutNameMissing, c.nameMissing);
        EXPECT_EQ(ours.unknownOption, nullptr);
        EXPECT_EQ(ours.urls.size(), c.urls);
        EXPECT_EQ(ours.commands.size(), c.commands);
        EXPECT_EQ(ours.canHandOver(), c.shortcut || c.commands > 0);
        const App::LaunchRequest program = App::parseCommandLine(arguments);
        if (c.shortcut)
            EXPECT_EQ(program.shortcut, QString::fromUtf8(c.shortcut));
        else
            EXPECT_FALSE(program.shortcut.has_value());
        EXPECT_EQ(size_t(program.urls.size()), c.urls);
        EXPECT_EQ(program.asksForSomething(), c.shortcut || c.commands > 0);
    }
}

// What is left for the full program once a running instance has taken parts of a request.
TEST(LauncherCommandLine, WhatTheInstanceTookIsNotAskedForAgain) {
    char* argv[] = {const_cast<char*>("quillstack"),
                    const_cast<char*>("--show-history"),
                    const_cast<char*>("-name"),
                    const_cast<char*>("--quit"),
                    const_cast<char*>("quillstack://show"),
                    const_cast<char*>("--toggle-monitoring"),
                    const_cast<char*>("--quit"),
                    const_cast<char*>("--show-history"),
                    nullptr};
    const int argc = 8;
    const auto rest = [&](const Platform::HandOverReport& report) {
        std::vector<std::string> arguments;
        const std::vector<char*> left = Launcher::argumentsNotTaken(argc, argv, report);
        EXPECT_EQ(left.back(), nullptr) << "ends as execv wants it";
        for (auto it = left.begin(); it != left.end() - 1; ++it)
            arguments.emplace_back(*it);
        return arguments;
    };
    using Platform::InstanceCommand;
    Platform::HandOverReport nothing;
    EXPECT_EQ(rest(nothing), std::vector<std::string>(argv, argv + argc));

    Platform::HandOverReport partly;
    partly.showHistoryTaken = true;
    partly.commandsTaken = {InstanceCommand::Quit};
    // Qt's option keeps its value, though the value reads like the command taken.
    EXPECT_EQ(rest(partly), (std::vector<std::string>{"quillstack", "-name", "--quit", "quillstack://show",
                                                      "--toggle-monitoring"}));

    Platform::HandOverReport shortcut;
    shortcut.shortcutTaken = true;
    char* pressed[] = {const_cast<char*>("quillstack"), const_cast<char*>("--shortcut"),
                       const_cast<char*>("showHistory"), const_cast<char*>("--show-history"), nullptr};
    const std::vector<char*> left = Launcher::argumentsNotTaken(4, pressed, shortcut);
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.end() - 1),
              (std::vector<std::string>{"quillstack", "--show-history"}));

    Platform::HandOverReport urlsAndToggle;
    urlsAndToggle.urlsTaken = true;
    urlsAndToggle.commandsTaken = {InstanceCommand::ToggleMonitoring};
    EXPECT_EQ(rest(urlsAndToggle), (std::vector<std::string>{"quillstack", "--show-history", "-name",
                                                             "--quit", "--quit", "--show-history"}));
}

// The launcher binary against a running instance in this process.
class LauncherHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(QFile::exists(launcher)) << qPrintable(launcher);
        instance = std::make_unique<Platform::DBusSingleInstance>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("instance")));
        ASSERT_EQ(instance->claim(), Platform::SingleInstance::Claim::Primary);
        instance->observeOpenUrls([this](const QList<QUrl>& urls) {
            for (const QUrl& url : urls)
                journal << QStringLiteral("url ") + url.toString(QUrl::FullyEncoded);
        });
        instance->observeShowHistory([this] { journal << QStringLiteral("show"); });
    }
    void TearDown() override {
        instance.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("instance"));
    }

    // Runs `program` with `arguments` while this thread serves the bus; its exit code, or -1.
    int run(const QString& program, const QStringList& arguments) {
        return run(program, arguments, environment());
    }
    int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
            return -1;
        stderrText = QString::fromUtf8(process.readAllStandardError());
        stdoutText = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    // The launcher hands over only with a display set; it never connects to it, and the full
    // program, when it is started, hands over before it shows anything. Messages are in English:
    // no settings file, and an English locale.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = bus.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QString::fromLatin1(variable));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // Whether anybody owns the running instance's name.
    bool instanceRuns() {
        QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("observer"));
        const bool owned =
            observer.interface()->isServiceRegistered(QStringLiteral("dev.corvinel.quillstack"));
        QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
        return owned;
    }

    PrivateSessionBus bus;
    QTemporaryDir config;
    std::unique_ptr<Platform::DBusSingleInstance> instance;
    QProcess process;
    QString stderrText;
    QString stdoutText;
    QStringList journal;
};

// Each command once, in one order however the command line gives them; both readings agree.
TEST(LauncherCommandLine, CommandsAreTakenOnceInTheirOwnOrder) {
    const char* argv[] = {"quillstack",          "--quit",    "--settings", "--clear-history", "--quit",
                          "--toggle-monitoring", "--settings"};
    const Launcher::Request ours = Launcher::readCommandLine(7, argv);
    using Platform::InstanceCommand;
    const std::vector<InstanceCommand> expected{InstanceCommand::OpenSettings,
                                                InstanceCommand::ToggleMonitoring,
                                                InstanceCommand::ClearHistory, InstanceCommand::Quit};
    EXPECT_EQ(ours.commands, expected);
    QStringList arguments;
    for (const char* argument : argv)
        arguments << QString::fromLatin1(argument);
    EXPECT_EQ(App::parseCommandLine(arguments).commands,
              QList<InstanceCommand>(expected.begin(), expected.end()));
    ASSERT_NE(ours.commandNeedingAnInstance(), nullptr);
    EXPECT_EQ(*ours.commandNeedingAnInstance(), InstanceCommand::ToggleMonitoring);
    EXPECT_EQ(App::parseCommandLine(arguments).commandNeedingAnInstance(), InstanceCommand::ToggleMonitoring);

    const char* settingsOnly[] = {"quillstack", "--settings", "--show-history"};
    EXPECT_EQ(Launcher::readCommandLine(3, settingsOnly).commandNeedingAnInstance(), nullptr)
        << "opening the settings starts an instance when none runs";
}

TEST_F(LauncherHandOver, URLsArriveAsGivenAndBeforeTheShowRequest) {
    const QStringList arguments{"--show-history", "quillstack://show?q=a%20b#frag",
                                QString::fromUtf8("quillstack:\xc3\xbcn\xc3\xaf"), "not-a-url",
                                "https://example.org/?x=1"};
    EXPECT_EQ(run(launcher, arguments), 0) << qPrintable(stderrText);
    EXPECT_EQ(journal, (QStringList{"url quillstack://show?q=a%20b#frag", "url quillstack:%C3%BCn%C3%AF",
                                    "url https://example.org/?x=1", "show"}));
}

// A launcher whose full program is missing can still hand requests over; anything else it reports.
TEST_F(LauncherHandOver, WithoutTheFullProgramItHandsOverOrSaysWhatIsMissing) {
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
    const QString lonely = prefix.filePath("bin/quillstack");
    ASSERT_TRUE(QFile::copy(launcher, lonely));

    EXPECT_EQ(run(lonely, {"--show-history"}), 0) << qPrintable(stderrText);
    EXPECT_EQ(journal, QStringList{"show"});

    instance.reset();
    for (const QStringList& arguments : {QStringList{}, QStringList{"--show-history"}}) {
        EXPECT_EQ(run(lonely, arguments), 127) << qPrintable(arguments.join(' '));
        EXPECT_TRUE(stderrText.contains(QStringLiteral("cannot start the program")))
            << qPrintable(stderrText);
        EXPECT_TRUE(stderrText.contains(QDir::cleanPath(prefix.filePath("libexec/quillstack"))))
            << qPrintable(stderrText);
    }
}

TEST_F(LauncherHandOver, CommandsArriveAfterTheShowRequestAndTheirAnswersDoNotWaitForThem) {
    instance->observeCommands([this](Platform::InstanceCommand command) {
        journal << QString::fromLatin1(Platform::flagOf(command));
        // A command may hold the instance a long while (clearing asks the user first): the caller
        // has its answer before. The sleep stands for that while.
        if (command == Platform::InstanceCommand::ClearHistory)
            QTest::qWait(6000);
        return Platform::CommandAnswer{};
    });
    QElapsedTimer clock;
    qint64 finishedAfter = -1;
    QObject::connect(&process, &QProcess::finished, [&] { finishedAfter = clock.elapsed(); });
    clock.start();
    EXPECT_EQ(run(launcher, {"--quit", "--clear-history", "--show-history", "--settings",
                             "--toggle-monitoring", "quillstack://show"}),
              0)
        << qPrintable(stderrText);
    EXPECT_LT(finishedAfter, 5000) << "the launcher waited for a command to be carried out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal.size() == 6; }, 10000));
    EXPECT_EQ(journal.mid(0, 2), (QStringList{"url quillstack://show", "show"}));
    // Asked for in this order; the instant toggle is carried out as it is answered, the others after.
    const QStringList commands = journal.mid(2);
    EXPECT_EQ(QSet(commands.begin(), commands.end()),
              (QSet<QString>{"--settings", "--toggle-monitoring", "--clear-history", "--quit"}));
}

// A misspelt option starts nothing and asks nothing of a running instance, whether the command or the
// full program gets it.
TEST_F(LauncherHandOver, AnUnknownOptionIsRefusedBeforeAnythingIsAskedOrStarted) {
    instance->observeCommands([this](Platform::InstanceCommand command) {
        journal << QString::fromLatin1(Platform::flagOf(command));
        return Platform::CommandAnswer{};
    });
    for (const QString& program : {launcher, fullProgram}) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(run(program, {"--show-history", "--setings", "--toggle-monitoring"}), 2);
        EXPECT_EQ(stderrText, refusal);
        EXPECT_TRUE(stdoutText.isEmpty()) << qPrintable(stdoutText);
    }
    // That no request reaches the instance within a while is what is checked.
    QTest::qWait(200);
    EXPECT_TRUE(journal.isEmpty()) << qPrintable(journal.join(u'|'));

    // Without a running instance none is started: a started program would be running still.
    instance.reset();
    for (const QStringList& arguments : {QStringList{"--setings"}, QStringList{"--settings", "--setings"}}) {
        EXPECT_EQ(run(launcher, arguments), 2) << qPrintable(arguments.join(u' '));
        EXPECT_EQ(stderrText, refusal);
    }
    EXPECT_FALSE(instanceRuns());
}

// A GNOME custom shortcut of ours runs the command with the shortcut's name: the press reaches the
// running instance after the request to show the history, whether the command or the full program
// hands it over. Without a name, nothing is asked for.
TEST_F(LauncherHandOver, AShortcutsPressIsHandedOverByName) {
    instance->observeShortcutPresses(
        [this](const QString& name) { journal << QStringLiteral("press ") + name; });
    for (const QString& program : {launcher, fullProgram}) {
        SCOPED_TRACE(program.toStdString());
        journal.clear();
        EXPECT_EQ(run(program, {"--shortcut", "pastePlainText", "--show-history"}), 0)
            << qPrintable(stderrText);
        EXPECT_TRUE(QTest::qWaitFor([&] { return journal.size() == 2; }, 10000));
        EXPECT_EQ(journal, (QStringList{"show", "press pastePlainText"}));

        EXPECT_EQ(run(program, {"--show-history", "--shortcut"}), 2);
        EXPECT_EQ(stderrText, QStringLiteral("quillstack: --shortcut needs the name of a shortcut\n"
                                             "Try 'quillstack --help' for the options.\n"));
    }
    // That nothing more reaches the instance within a while is what is checked.
    QTest::qWait(200);
    EXPECT_EQ(journal.size(), 2);
}

// Without a tray the command's answer is the only place the new state shows.
TEST_F(LauncherHandOver, TheToggleSaysTheStateItLeft) {
    bool paused = false;
    instance->observeCommands([&](Platform::InstanceCommand command) {
        journal << QString::fromLatin1(Platform::flagOf(command));
        paused = !paused;
        return Platform::CommandAnswer{paused};
    });
    EXPECT_EQ(run(launcher, {"--toggle-monitoring"}), 0) << qPrintable(stderrText);
    EXPECT_EQ(stdoutText, QStringLiteral("Monitoring paused.\n"));
    EXPECT_EQ(run(launcher, {"--toggle-monitoring"}), 0) << qPrintable(stderrText);
    EXPECT_EQ(stdoutText, QStringLiteral("Monitoring resumed.\n"));
    // The full program's own hand-over says it the same way.
    EXPECT_EQ(run(fullProgram, {"--toggle-monitoring"}), 0) << qPrintable(stderrText);
    EXPECT_EQ(stdoutText, QStringLiteral("Monitoring paused.\n"));
    EXPECT_EQ(journal, QStringList(3, QStringLiteral("--toggle-monitoring")));
}

// The instance refuses one part of a request the first time: the launcher's hand-over takes the
// rest, and the full program it starts asks for that part alone, so nothing is done twice.
TEST_F(LauncherHandOver, APartRefusedAtFirstIsAskedForOnceMoreAndNothingElseIs) {
    instance.reset();
    struct Case {
        const char* refusedOnce;
        QStringList calls;
    };
    const QList<Case> cases = {
        {"ToggleMonitoring", {"OpenURLs quillstack://show", "ShowHistory", "Quit", "ToggleMonitoring"}},
        {"ShowHistory", {"OpenURLs quillstack://show", "ToggleMonitoring", "Quit", "ShowHistory"}},
        {"OpenURLs", {"ShowHistory", "ToggleMonitoring", "Quit", "OpenURLs quillstack://show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedOnce);
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in"));
        {
            StandInInstance standIn(connection, {QString::fromLatin1(c.refusedOnce)});
            ASSERT_TRUE(standIn.holdsTheName());
            EXPECT_EQ(run(launcher, {"--toggle-monitoring", "--show-history", "quillstack://show", "--quit"}),
                      0)
                << qPrintable(stderrText);
            EXPECT_EQ(standIn.calls(), c.calls);
            EXPECT_EQ(stdoutText, QStringLiteral("Monitoring paused.\n")) << "toggled once, and said so once";
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    }
}

// An instance that owns the name but does not answer in time (stopped, swapped out) has the
// request and carries it out when it wakes: the command says so and fails, sends nothing twice and
// starts no instance beside it, whether the command or the full program meets it, in the language
// the command speaks.
TEST_F(LauncherHandOver, ARequestLeftUnansweredIsNeitherSentAgainNorStartsAnInstance) {
    instance.reset();
    struct Case {
        const QString& program;
        const char* language;
        QString message;
    };
    const QList<Case> cases = {
        {launcher, "C.UTF-8",
         "Quillstack: the running instance did not answer in time; it may still carry out the request when "
         "it "
         "responds.\n"},
        {fullProgram, "pl_PL.UTF-8",
         "Quillstack: działająca instancja nie odpowiedziała na czas; może jeszcze wykonać żądanie, gdy "
         "zacznie "
         "odpowiadać.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in"));
        {
            StandInInstance standIn(connection, {}, {QStringLiteral("ShowHistory")});
            ASSERT_TRUE(standIn.holdsTheName());
            QProcessEnvironment env = environment();
            env.insert(QStringLiteral("LANG"), QLatin1String(c.language));
            EXPECT_EQ(run(c.program, {"--toggle-monitoring", "--show-history", "quillstack://show"}, env), 1);
            EXPECT_EQ(stderrText, c.message);
            EXPECT_TRUE(stdoutText.isEmpty()) << qPrintable(stdoutText);
            // The parts after the unanswered one went without waiting; the command has ended.
            EXPECT_TRUE(QTest::qWaitFor([&] { return standIn.calls().size() >= 3; }, 5000));
            EXPECT_EQ(standIn.calls(),
                      (QStringList{"OpenURLs quillstack://show", "ShowHistory", "ToggleMonitoring"}));
            EXPECT_EQ(connection.interface()->serviceOwner(QStringLiteral("dev.corvinel.quillstack")).value(),
                      connection.baseService())
                << "no instance took the name beside it";
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    }
}

TEST_F(LauncherHandOver, WithoutARunningInstanceACommandThatNeedsOneSaysSoAndFails) {
    instance.reset();
    for (const char* flag : {"--toggle-monitoring", "--clear-history", "--quit"}) {
        // Also with a request that would otherwise start the program, and without a display.
        for (const QStringList& arguments : {QStringList{flag}, QStringList{"--show-history", flag}}) {
            QProcessEnvironment env = environment();
            env.remove(QStringLiteral("DISPLAY"));
            process.setProcessEnvironment(env);
            process.start(launcher, arguments);
            ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
            EXPECT_EQ(process.exitCode(), 1) << qPrintable(arguments.join(' '));
            EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                      QStringLiteral("Quillstack is not running; %1 needs a running instance.\n").arg(flag));
            EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        }
    }
}

// The command line speaks the in-app language stored in the settings file, else the locale's, the
// launcher and the full program alike; neither touches the settings file.
TEST_F(LauncherHandOver, MessagesAreInTheInAppLanguageElseTheLocales) {
    instance->observeCommands([](Platform::InstanceCommand) { return Platform::CommandAnswer{true}; });
    struct Case {
        const char* name;
        std::optional<QByteArray> settings;
        QList<std::pair<QString, QString>> locale;
        bool polish;
    };
    const QList<Case> cases = {
        {"Polish chosen", R"({"appLanguage": "pl"})", {{"LANG", "en_US.UTF-8"}}, true},
        {"English chosen", R"({"appLanguage": "en"})", {{"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", "pl"}}, false},
        {"the system's, Polish", R"({"appLanguage": "system"})", {{"LANG", "pl_PL.UTF-8"}}, true},
        {"the system's, English", R"({"appLanguage": "system"})", {{"LANG", "en_GB.UTF-8"}}, false},
        {"LC_ALL=C over a Polish locale",
         R"({"appLanguage": "system"})",
         {{"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", "pl"}, {"LC_ALL", "C"}},
         false},
        {"LC_MESSAGES over LANG",
         std::nullopt,
         {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "pl_PL.UTF-8"}},
         true},
        {"LANGUAGE first", std::nullopt, {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pl:en"}}, true},
        {"malformed settings file", R"({"appLanguage": "en", )", {{"LANG", "pl_PL.UTF-8"}}, true},
        {"unknown choice", R"({"appLanguage": "de"})", {{"LANG", "pl_PL.UTF-8"}}, true},
    };
    const QString settingsPath = config.filePath(QStringLiteral("quillstack/settings.json"));
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("quillstack"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath);
        if (c.settings) {
            QFile file(settingsPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.settings);
        }
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("LANG"));
        for (const auto& [name, value] : c.locale)
            env.insert(name, value);

        for (const QString& program : {launcher, fullProgram}) {
            SCOPED_TRACE(program.toStdString());
            EXPECT_EQ(run(program, {"--settings", "--setings"}, env), 2);
            EXPECT_EQ(stderrText,
                      c.polish ? QStringLiteral("quillstack: nieznana opcja „--setings”\n"
                                                "Wpisz „quillstack --help”, aby zobaczyć dostępne opcje.\n")
                               : refusal);
            EXPECT_EQ(run(program, {"--toggle-monitoring"}, env), 0) << qPrintable(stderrText);
            EXPECT_EQ(stdoutText, c.polish ? QStringLiteral("Monitorowanie wstrzymane.\n")
                                           : QStringLiteral("Monitoring paused.\n"));
            EXPECT_EQ(run(program, {"--help"}, env), 0);
            EXPECT_TRUE(stdoutText.startsWith(c.polish ? QStringLiteral("Użycie: quillstack [OPCJA...]")
                                                       : QStringLiteral("Usage: quillstack [OPTION...]")))
                << qPrintable(stdoutText);
        }
        // The full program's own answer, once it finds the instance running.
        EXPECT_EQ(run(fullProgram, {}, env), 0);
        EXPECT_TRUE(stderrText.contains(c.polish ? QStringLiteral("Quillstack: już działa.\n")
                                                 : QStringLiteral("Quillstack: already running.\n")))
            << qPrintable(stderrText);

        EXPECT_EQ(QFile::exists(settingsPath), c.settings.has_value());
        if (c.settings) {
            QFile file(settingsPath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), *c.settings) << "the settings file is left as it was";
        }
        EXPECT_FALSE(QFile::exists(settingsPath + QStringLiteral(".corrupt")));
    }
}

// The full program started directly answers --help as the command does.
TEST_F(LauncherHandOver, HelpListsTheRequestsOnStandardOutputAndHandsNothingOver) {
    QStringList flags{"--show-history", "--help"};
    for (const Platform::InstanceCommandFlag& entry : Platform::instanceCommandFlags)
        flags << QString::fromLatin1(entry.flag);
    for (const QString& program : {launcher, fullProgram}) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(run(program, {"--help", "--quit", "--show-history"}), 0);
        EXPECT_TRUE(stderrText.isEmpty()) << qPrintable(stderrText);
        EXPECT_TRUE(stdoutText.startsWith(QStringLiteral("Usage: quillstack"))) << qPrintable(stdoutText);
        for (const QString& flag : flags)
            EXPECT_TRUE(stdoutText.contains(QStringLiteral("  ") + flag + u' ')) << qPrintable(flag);
    }
    // That no request reaches the instance within a while is what is checked.
    QTest::qWait(200);
    EXPECT_TRUE(journal.isEmpty()) << qPrintable(journal.join(u'|'));
}

} // namespace
