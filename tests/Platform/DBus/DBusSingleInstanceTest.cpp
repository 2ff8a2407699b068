/*
 * Exercises `DBusSingleInstance` on a private session bus. It covers claiming the well-known name
 * and handing show requests, URLs, menu commands and shortcut presses to the primary. It also
 * covers serving the same methods to `gdbus` as an outside program, reacting to a broadcast
 * signal, and a replacement that waits for the old holder to go. A second instance always runs on
 * another thread with its own connection. Its calls block on replies that only this thread's event
 * loop can dispatch, so `fromOtherThread` and `runClient` keep that loop spinning while they wait.
 * Every named connection made through `connect` is recorded and dropped in `TearDown`.
 */
#include <Platform/DBus/DBusSingleInstance.h>
#include <PrivateSessionBus.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Platform::DBusSingleInstance;
using Claim = Platform::SingleInstance::Claim;
using Delivery = Platform::SingleInstance::Delivery;
using namespace std::chrono_literals;

namespace {

class DBusSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start"; }

    // Recording the name lets `TearDown` disconnect it. Connections made directly inside worker
    // threads are disconnected by their own lambdas instead.
    QDBusConnection connect(const QString& name) {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
        connections.append(name);
        return connection;
    }
    void TearDown() override {
        for (const QString& name : connections)
            QDBusConnection::disconnectFromBus(name);
    }

    // Runs `work` on another thread, as a second process would, while this thread serves the bus.
    template <typename Work> auto fromOtherThread(Work work) {
        // `done` is atomic because the worker writes it while this thread polls it. `result` is
        // read only after `join`, which orders it after the worker's write.
        std::atomic<bool> done = false;
        // Value-initialised so that a timeout still returns a defined value. The work's result
        // type must therefore be default-constructible.
        decltype(work()) result{};
        std::thread thread([&] {
            result = work();
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
        thread.join();
        return result;
    }

    // Runs a command-line D-Bus client against the private bus; what it prints is kept in
    // `clientOutput`.
    int runClient(const QStringList& arguments) {
        // The bus environment points `gdbus` at the private bus. While it waits, this thread's
        // event loop answers the call. Output is appended, so consecutive calls build up one
        // transcript in `clientOutput`.
        QProcess process;
        process.setProcessEnvironment(bus.environment());
        process.start(QStringLiteral("gdbus"), arguments);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        clientOutput += QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }

    PrivateSessionBus bus;
    QStringList connections;
    QString clientOutput;
};

// Claiming twice keeps Primary. Destroying the holder frees the name, so the waiting instance can
// then take it.
TEST_F(DBusSingleInstanceTest, FirstClaimWinsAndTheNameIsReleasedOnDestruction) {
    auto first = std::make_unique<DBusSingleInstance>(connect("first"));
    DBusSingleInstance second(connect("second"));
    EXPECT_EQ(first->claim(), Claim::Primary);
    EXPECT_EQ(first->claim(), Claim::Primary) << "claiming again keeps the name";
    EXPECT_EQ(second.claim(), Claim::AlreadyRunning);
    first.reset();
    EXPECT_EQ(second.claim(), Claim::Primary);
}

TEST_F(DBusSingleInstanceTest, SecondInstanceHandsRequestsToTheFirst) {
    DBusSingleInstance first(connect("first"));
    ASSERT_EQ(first.claim(), Claim::Primary);
    int showRequests = 0;
    QList<QUrl> received;
    first.observeShowHistory([&] { ++showRequests; });
    first.observeOpenUrls([&](const QList<QUrl>& urls) { received.append(urls); });

    const QString address = bus.address();
    const bool delivered = fromOtherThread([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "other-thread");
        bool ok;
        {
            DBusSingleInstance second(connection);
            // The `&&` chain stops at the first failure, so later sends are skipped once one part
            // fails.
            ok = second.claim() == Claim::AlreadyRunning && second.sendShowHistory() == Delivery::Taken &&
                 second.sendUrls({QUrl("quillstack://show"), QUrl("quillstack:history?a=%20b")}) ==
                     Delivery::Taken;
        }
        QDBusConnection::disconnectFromBus("other-thread");
        return ok;
    });
    EXPECT_TRUE(delivered);
    EXPECT_EQ(showRequests, 1);
    // URLs must arrive in order and unchanged, the percent-encoded query included.
    EXPECT_EQ(received, (QList<QUrl>{QUrl("quillstack://show"), QUrl("quillstack:history?a=%20b")}));
}

// `lonely` never claims and nobody else holds the name, so every send reports NotTaken.
TEST_F(DBusSingleInstanceTest, SendingWithoutARunningInstanceFails) {
    DBusSingleInstance lonely(connect("lonely"));
    EXPECT_EQ(lonely.sendShowHistory(), Delivery::NotTaken);
    EXPECT_EQ(lonely.sendUrls({QUrl("quillstack://show")}), Delivery::NotTaken);
    EXPECT_EQ(lonely.sendCommand(Platform::InstanceCommand::Quit).delivery, Delivery::NotTaken);
}

// The status menu's commands, by their method names, from a second instance and from any program.
// The toggle of monitoring is carried out before its answer, which says the state it left; the
// others are answered first and say nothing.
TEST_F(DBusSingleInstanceTest, StatusMenuCommandsAreServedByName) {
    using Platform::InstanceCommand;
    DBusSingleInstance first(connect("first"));
    ASSERT_EQ(first.claim(), Claim::Primary);
    QList<InstanceCommand> received;
    bool paused = false;
    // Only the toggle carries a state. It flips `paused` before answering, so the first toggle
    // answers true and the second false.
    first.observeCommands([&](InstanceCommand command) {
        received.append(command);
        if (command != InstanceCommand::ToggleMonitoring)
            return Platform::CommandAnswer{};
        paused = !paused;
        return Platform::CommandAnswer{paused};
    });

    const QList<InstanceCommand> all{InstanceCommand::OpenSettings, InstanceCommand::ToggleMonitoring,
                                     InstanceCommand::ClearHistory, InstanceCommand::Quit};
    const QString address = bus.address();
    using Answers = QList<std::optional<bool>>;
    const Answers answers = fromOtherThread([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "other-thread");
        Answers states;
        {
            DBusSingleInstance second(connection);
            for (const InstanceCommand command : all) {
                const Platform::SingleInstance::CommandDelivery answer = second.sendCommand(command);
                states.append(answer.answer.monitoringPaused);
                if (answer.delivery != Delivery::Taken)
                    ADD_FAILURE() << Platform::flagOf(command) << " was not taken";
            }
        }
        QDBusConnection::disconnectFromBus("other-thread");
        return states;
    });
    // Compared as sets, so the order of arrival is not checked. Together with the size of 4, the
    // check means each command arrived once.
    EXPECT_EQ(answers, (Answers{std::nullopt, true, std::nullopt, std::nullopt}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 4; }, 5000));
    EXPECT_EQ(QSet(received.begin(), received.end()), QSet(all.begin(), all.end()));

    // Calls each method by name from `gdbus`. The toggle, now the second one, answers false,
    // printed as "(false,)". The others print "()".
    for (const char* method : {"OpenSettings", "ToggleMonitoring", "ClearHistory", "Quit"}) {
        EXPECT_EQ(runClient({"call", "--session", "--dest", "dev.corvinel.quillstack", "--object-path",
                             "/dev/corvinel/quillstack", "--method",
                             QStringLiteral("dev.corvinel.quillstack.") + QString::fromLatin1(method)}),
                  0)
            << method;
    }
    EXPECT_EQ(clientOutput, QStringLiteral("()\n(false,)\n()\n()\n")) << "the toggle resumed monitoring";
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 8; }, 5000));
    // The second four commands are checked separately from the first four.
    EXPECT_EQ(QSet(received.begin() + 4, received.end()), QSet(all.begin(), all.end()));
}

// A shortcut's press by its name, from a second instance and from any program (GNOME runs the
// command whose launch hands it over). A name longer than any shortcut's names none.
TEST_F(DBusSingleInstanceTest, ShortcutPressesAreServedByName) {
    DBusSingleInstance first(connect("first"));
    ASSERT_EQ(first.claim(), Claim::Primary);
    QStringList pressed;
    first.observeShortcutPresses([&](const QString& name) { pressed << name; });

    const QString address = bus.address();
    const Delivery delivery = fromOtherThread([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "other-thread");
        Delivery sent;
        {
            DBusSingleInstance second(connection);
            sent = second.sendShortcutPress(QStringLiteral("pastePlainText"));
        }
        QDBusConnection::disconnectFromBus("other-thread");
        return sent;
    });
    EXPECT_EQ(delivery, Delivery::Taken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }, 5000));

    // The 300-character name is expected to be answered without error but never passed to the
    // observer.
    for (const QString& name : {QStringLiteral("showHistory"), QString(300, u'x')}) {
        EXPECT_EQ(runClient({"call", "--session", "--dest", "dev.corvinel.quillstack", "--object-path",
                             "/dev/corvinel/quillstack", "--method", "dev.corvinel.quillstack.PressShortcut",
                             name}),
                  0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 5000));
    // That the over-long name does not come within a while is what is checked.
    QTest::qWait(200);
    // Only the two valid names arrive, in the order they were sent.
    EXPECT_EQ(pressed, (QStringList{"pastePlainText", "showHistory"}));
    // `lonely` is created before `release()` and never claims. Once `first` lets go, no one holds
    // the name and the press is NotTaken.
    DBusSingleInstance lonely(connect("lonely"));
    first.release();
    EXPECT_EQ(lonely.sendShortcutPress(QStringLiteral("showHistory")), Delivery::NotTaken);
}

TEST_F(DBusSingleInstanceTest, BroadcastSignalFromAnyObjectReachesTheRunningInstance) {
    DBusSingleInstance first(connect("first"));
    ASSERT_EQ(first.claim(), Claim::Primary);
    int showRequests = 0;
    first.observeShowHistory([&] { ++showRequests; });

    // The signal is accepted from any object path, and each emission must add exactly one request.
    for (const char* path : {"/dev/corvinel/quillstack", "/some/other/sender"}) {
        const int before = showRequests;
        EXPECT_EQ(runClient({"emit", "--session", "--object-path", path, "--signal",
                             "dev.corvinel.quillstack.showHistory"}),
                  0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return showRequests == before + 1; }, 5000)) << path;
    }
    // Another interface's signal of the same name is not the request.
    EXPECT_EQ(
        runClient({"emit", "--session", "--object-path", "/x", "--signal", "org.example.Other.showHistory"}),
        0);
    // That no request comes of it within a while is what is checked.
    QTest::qWait(200);
    // Two requests means the other interface's signal was ignored.
    EXPECT_EQ(showRequests, 2);
}

TEST_F(DBusSingleInstanceTest, MethodCallsFromOtherProgramsAreServed) {
    DBusSingleInstance first(connect("first"));
    ASSERT_EQ(first.claim(), Claim::Primary);
    int showRequests = 0;
    QList<QUrl> received;
    first.observeShowHistory([&] { ++showRequests; });
    first.observeOpenUrls([&](const QList<QUrl>& urls) { received.append(urls); });

    QProcess call;
    call.setProcessEnvironment(bus.environment());
    // Two strings are passed, one of them not a URL, and both are expected to reach the observer.
    // Opening URLs must not count as a show request.
    call.start("gdbus", {"call", "--session", "--dest", "dev.corvinel.quillstack", "--object-path",
                         "/dev/corvinel/quillstack", "--method", "dev.corvinel.quillstack.OpenURLs",
                         "['quillstack://show', 'not a url at all']"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().constData();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QUrl("quillstack://show"));
    EXPECT_EQ(showRequests, 0);
}

TEST_F(DBusSingleInstanceTest, ReplacementWaitsUntilTheOldInstanceHasGone) {
    auto old = std::make_unique<DBusSingleInstance>(connect("old"));
    ASSERT_EQ(old->claim(), Claim::Primary);

    const QString address = bus.address();
    // The old instance stays: the wait is bounded.
    const Claim refused = fromOtherThread([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "replacement-1");
        Claim claim;
        {
            DBusSingleInstance replacement(connection);
            claim = replacement.claimWhenReleased(300ms);
        }
        QDBusConnection::disconnectFromBus("replacement-1");
        return claim;
    });
    EXPECT_EQ(refused, Claim::AlreadyRunning);

    // The old instance goes while the replacement waits.
    std::atomic<bool> waiting = false;
    std::atomic<bool> done = false;
    Claim result = Claim::Unavailable;
    // A plain thread is used here rather than `fromOtherThread`, so this thread stays free to
    // destroy `old` partway through the wait.
    std::thread thread([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "replacement-2");
        {
            DBusSingleInstance replacement(connection);
            waiting = true;
            result = replacement.claimWhenReleased(10s);
        }
        QDBusConnection::disconnectFromBus("replacement-2");
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }, 5000));
    // Time for the replacement to find the name taken and start waiting; on a machine too busy for
    // that, the case only gets easier.
    QTest::qWait(150);
    // Destroying the old instance releases the name, which the waiting replacement then claims.
    old.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    thread.join();
    // `result` is read only after `join`, so the worker's write is visible.
    EXPECT_EQ(result, Claim::Primary);
}

// No fixture runs here, so no private bus exists. The connection to a path that does not exist
// fails, so claiming reports Unavailable and sending reports NotTaken.
TEST(DBusSingleInstanceWithoutBus, ReportsTheBusUnavailable) {
    DBusSingleInstance instance(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_EQ(instance.claim(), Claim::Unavailable);
    EXPECT_EQ(instance.sendShowHistory(), Delivery::NotTaken);
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
