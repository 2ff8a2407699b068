// The launcher's hand-over over libdbus, part by part, against a stand-in instance on a private bus
// that takes, refuses or leaves unanswered each method as a case says: what was taken is reported,
// so that a second attempt asks for the rest only, and a part left unanswered is never sent again.
#include "StandInInstance.h"

#include <Platform/DBus/EarlyHandOver.h>
#include <PrivateSessionBus.h>

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Platform::HandOverResult;
using Platform::InstanceCommand;

struct Case {
    const char* name;
    QStringList refusedOnce{};
    QStringList unansweredOnce{};
    std::vector<InstanceCommand> commands{};
    HandOverResult result = HandOverResult::Failed;
    bool urlsTaken = true;
    bool showHistoryTaken = true;
    std::vector<InstanceCommand> commandsTaken{};
    std::optional<bool> monitoringPaused{};
    QStringList calls{};
    // Without a stand-in nothing runs.
    bool running = true;
};

// libdbus keeps the session bus address of its first connection for the process, so every case
// runs on one bus.
TEST(EarlyHandOver, ReportsPartByPartWhatTheRunningInstanceTook) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const QString url = QStringLiteral("quillstack://show");
    using enum InstanceCommand;
    const std::vector<Case> cases = {
        {.name = "everything taken",
         .commands = {ToggleMonitoring, Quit},
         .result = HandOverResult::Delivered,
         .commandsTaken = {ToggleMonitoring, Quit},
         .monitoringPaused = true,
         .calls = {"OpenURLs " + url, "ShowHistory", "ToggleMonitoring", "Quit"}},
        // A refused part does not keep the later ones from being asked for.
        {.name = "the show request refused",
         .refusedOnce = {"ShowHistory"},
         .commands = {ToggleMonitoring, Quit},
         .showHistoryTaken = false,
         .commandsTaken = {ToggleMonitoring, Quit},
         .monitoringPaused = true,
         .calls = {"OpenURLs " + url, "ToggleMonitoring", "Quit"}},
        {.name = "the toggle refused",
         .refusedOnce = {"ToggleMonitoring"},
         .commands = {OpenSettings, ToggleMonitoring},
         .commandsTaken = {OpenSettings},
         .calls = {"OpenURLs " + url, "ShowHistory", "OpenSettings"}},
        {.name = "the URLs refused",
         .refusedOnce = {"OpenURLs"},
         .urlsTaken = false,
         .calls = {"ShowHistory"}},
        // An instance that does not answer in time (stopped, swapped out) has the call: the later
        // parts follow it without waiting, each sent once, to be carried out when it wakes.
        {.name = "the show request left unanswered",
         .unansweredOnce = {"ShowHistory"},
         .commands = {ToggleMonitoring, Quit},
         .result = HandOverResult::NoAnswer,
         .showHistoryTaken = false,
         .calls = {"OpenURLs " + url, "ShowHistory", "ToggleMonitoring", "Quit"}},
        {.name = "nothing running",
         .commands = {ToggleMonitoring},
         .result = HandOverResult::NotRunning,
         .urlsTaken = false,
         .showHistoryTaken = false,
         .running = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in"));
        std::optional<StandInInstance> instance;
        if (c.running) {
            instance.emplace(connection, c.refusedOnce, c.unansweredOnce);
            ASSERT_TRUE(instance->holdsTheName());
        }
        // The hand-over waits for each answer while this thread serves the stand-in.
        const QByteArray urlText = url.toUtf8();
        const std::vector<const char*> urls{urlText.constData()};
        std::atomic<bool> done = false;
        Platform::HandOverReport report;
        std::thread launch([&] {
            report = Platform::handOverEarly(true, urls, c.commands);
            done = true;
        });
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 20000);
        launch.join();
        ASSERT_TRUE(ended);

        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.urlsTaken, c.urlsTaken);
        EXPECT_EQ(report.showHistoryTaken, c.showHistoryTaken);
        EXPECT_EQ(report.commandsTaken, c.commandsTaken);
        EXPECT_EQ(report.monitoringPaused, c.monitoringPaused);
        // What was sent without waiting may still be on its way.
        if (instance) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return instance->calls().size() >= c.calls.size(); }, 5000));
        }
        EXPECT_EQ(instance ? instance->calls() : QStringList(), c.calls);
        instance.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    }
}

} // namespace
