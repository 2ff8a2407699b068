// The desktop-service backend against KDE's real shortcut service (kglobalaccel5) on a private
// session bus: what the service holds after each step, presses invoked by name, keys another
// program holds, and a restart of the service.
#include <Hotkeys/Hotkeys.h>
#include <Hotkeys/KGlobalAccel/KGlobalAccelBackend.h>

#include <DesktopShortcutService.h>
#include <PrivateSessionBus.h>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Hotkeys;

namespace {

const QString kComponent = QStringLiteral("quillstack-test");
const QString kOther = QStringLiteral("other-program");
const Shortcut kShiftSuperV(Key::v, ModifierFlag::Shift | ModifierFlag::Command);
const Shortcut kCtrlAltK(Key::k, ModifierFlag::Control | ModifierFlag::Option);
const int kShiftMetaVCode = (Qt::SHIFT | Qt::META | Qt::Key_V).toCombined();
const int kCtrlAltKCode = (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined();
const int kCtrlAltLCode = (Qt::CTRL | Qt::ALT | Qt::Key_L).toCombined();
const QString kConnectionName = QStringLiteral("kglobalaccel-test");
constexpr int kDeadlineMs = 15000;

class KGlobalAccelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardLayout::setCurrentOverride(KeyboardLayout::fromNames(QStringLiteral("us")));
        ASSERT_TRUE(bus.isRunning());
        connection =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), kConnectionName));
        ASSERT_TRUE(connection->isConnected());
        freshService();
    }

    void TearDown() override {
        GlobalHotkeys::setBackend(nullptr);
        service.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(kConnectionName);
        KeyboardLayout::setCurrentOverride(nullptr);
    }

    // A service of its own, which remembers nothing.
    void freshService() {
        service.reset();
        service = std::make_unique<DesktopShortcutService>(bus, *connection);
        ASSERT_TRUE(service->start());
    }

    std::unique_ptr<KGlobalAccelBackend> makeBackend() {
        return KGlobalAccelBackend::create({kComponent, QStringLiteral("Quillstack test")}, *connection);
    }

    bool waitForKeys(const QString& action, const QList<int>& keys) {
        return service->waitForKeys(kComponent, action, keys);
    }

    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<DesktopShortcutService> service;
};

TEST_F(KGlobalAccelTest, TheServiceIsUsedOnlyWhileItIsOnTheBus) {
    EXPECT_NE(makeBackend(), nullptr);
    ASSERT_TRUE(service->stop());
    EXPECT_EQ(makeBackend(), nullptr);
}

// Grabs and releases as the service sees them, each case with a fresh service.
TEST_F(KGlobalAccelTest, GrabsBecomeTheServiceActionsAndReleasesFreeTheirKeys) {
    struct Case {
        const char* what;
        Shortcut shortcut;
        bool otherHoldsKey;
        int status; // grab()'s immediate answer
        bool refusedLater;
    };
    const Case cases[] = {
        {"a free key becomes the action's", kShiftSuperV, false, 0, false},
        {"another program's key is refused once the service answers", kShiftSuperV, true, 0, true},
        {"a keypad key has no key code for the service", Shortcut(Key::keypad1, ModifierFlag::Command), false,
         KGlobalAccelBackend::kNoKeyCodeStatus, false},
        {"Fn is no modifier the service knows",
         Shortcut(Key::v, ModifierFlag::Function | ModifierFlag::Control), false,
         KGlobalAccelBackend::kNoKeyCodeStatus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshService();
        if (c.otherHoldsKey) {
            ASSERT_TRUE(service->registerHeldKey(kOther, QStringLiteral("act"), kShiftMetaVCode));
        }
        auto backend = makeBackend();
        ASSERT_NE(backend, nullptr);
        QSignalSpy refusals(backend.get(), &HotkeyBackend::grabRefused);
        EXPECT_EQ(backend->grab(7, c.shortcut, QStringLiteral("showHistory")), c.status);
        if (c.refusedLater) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return refusals.count() == 1; }, kDeadlineMs));
            EXPECT_EQ(refusals.at(0).at(0).toULongLong(), 7u);
            EXPECT_EQ(refusals.at(0).at(1).toInt(), KGlobalAccelBackend::kTakenStatus);
            EXPECT_TRUE(backend->isTakenElsewhere(c.shortcut));
            EXPECT_EQ(service->keysOf(kOther, QStringLiteral("act")), QList<int>{kShiftMetaVCode});
            continue;
        }
        if (c.status != 0) {
            EXPECT_TRUE(service->keysOf(kComponent, QStringLiteral("showHistory")).isEmpty());
            continue;
        }
        ASSERT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kShiftMetaVCode}));
        EXPECT_FALSE(backend->isTakenElsewhere(kCtrlAltK));
        backend->ungrab(7);
        ASSERT_TRUE(waitForKeys(QStringLiteral("showHistory"), {}));
        // Freed: another program may take it now.
        EXPECT_TRUE(service->registerHeldKey(kOther, QStringLiteral("act"), kShiftMetaVCode));
        EXPECT_TRUE(backend->isTakenElsewhere(c.shortcut));
        EXPECT_TRUE(refusals.isEmpty());
    }
}

TEST_F(KGlobalAccelTest, AnInvokedActionIsOnePressAndOneReleaseOfItsOwnHotKey) {
    auto backend = makeBackend();
    ASSERT_NE(backend, nullptr);
    QList<std::pair<QString, quint64>> events;
    QObject::connect(backend.get(), &HotkeyBackend::pressed, [&](quint64 id) {
        events.append({"press", id});
    });
    QObject::connect(backend.get(), &HotkeyBackend::released, [&](quint64 id) {
        events.append({"release", id});
    });
    ASSERT_EQ(backend->grab(1, kShiftSuperV, QStringLiteral("showHistory")), 0);
    ASSERT_EQ(backend->grab(2, kCtrlAltK, QStringLiteral("pastePlainText")), 0);
    ASSERT_TRUE(waitForKeys(QStringLiteral("pastePlainText"), {kCtrlAltKCode}));
    ASSERT_TRUE(service->registerHeldKey(kOther, QStringLiteral("act"), kCtrlAltLCode));

    // Another program's press comes first on the bus and must not count as ours.
    ASSERT_TRUE(service->invoke(kOther, QStringLiteral("act")));
    ASSERT_TRUE(service->invoke(kComponent, QStringLiteral("pastePlainText")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, kDeadlineMs));
    ASSERT_TRUE(service->invoke(kComponent, QStringLiteral("showHistory")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4; }, kDeadlineMs));
    const QList<std::pair<QString, quint64>> expected{
        {"press", 2}, {"release", 2}, {"press", 1}, {"release", 1}};
    EXPECT_EQ(events, expected);
}

// The library over the service: the registry's names are the service's actions, and the global
// switch, a changed shortcut and a conflict reach the service.
TEST_F(KGlobalAccelTest, TheRegistryDrivesTheService) {
    auto made = makeBackend();
    ASSERT_NE(made, nullptr);
    KGlobalAccelBackend* backend = made.get();
    GlobalHotkeys::setBackend(std::move(made));
    setStorage(std::make_shared<MemorySettingsStorage>());
    const Name showHistory(QStringLiteral("showHistory"), kShiftSuperV);
    int shown = 0;
    onKeyUp(showHistory, [&] { ++shown; });
    ASSERT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kShiftMetaVCode}));
    ASSERT_TRUE(service->invoke(kComponent, QStringLiteral("showHistory")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, kDeadlineMs));

    setEnabled(false);
    EXPECT_TRUE(waitForKeys(QStringLiteral("showHistory"), {}));
    setEnabled(true);
    EXPECT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kShiftMetaVCode}));

    setShortcut(kCtrlAltK, showHistory);
    EXPECT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kCtrlAltKCode}));
    EXPECT_FALSE(backend->isTakenElsewhere(kShiftSuperV)) << "the old key is free again";

    // A key another program holds: refused when the service answers, and shown as held elsewhere.
    ASSERT_TRUE(service->registerHeldKey(kOther, QStringLiteral("act"), kShiftMetaVCode));
    setShortcut(kShiftSuperV, showHistory);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isEnabled(showHistory); }, kDeadlineMs));
    EXPECT_TRUE(GlobalHotkeys::isUsedBySystem(kShiftSuperV));
    EXPECT_TRUE(service->keysOf(kComponent, QStringLiteral("showHistory")).isEmpty());

    removeHandler(showHistory);
    setStorage(std::make_shared<MemorySettingsStorage>());
}

// A stand-in for the service that does not know a registered action for its first answers, as the
// real one does when its name is on the bus before its object: what it does with the registration
// is all a test needs to decide.
class ForgetfulService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    explicit ForgetfulService(int forgottenAnswers) : m_forgotten(forgottenAnswers) {}
    int answers = 0;

public slots:
    void doRegister(const QStringList&) {}
    QList<int> setShortcut(const QStringList&, const QList<int>& keys, uint) {
        return ++answers <= m_forgotten ? QList<int>{} : keys;
    }

private:
    int m_forgotten;
};

// A registration the service did not take is sent again; one it never takes is refused as the
// service's failure, not as a key held elsewhere.
TEST_F(KGlobalAccelTest, ARegistrationTheServiceDidNotTakeIsSentAgain) {
    ASSERT_TRUE(service->stop());
    const struct {
        const char* what;
        int forgottenAnswers;
        bool refused;
    } cases[] = {
        {"taken at the third answer", 2, false},
        {"never taken", 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString connectionName = QStringLiteral("forgetful-service");
        {
            QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address(), connectionName);
            ForgetfulService forgetful(c.forgottenAnswers);
            ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/kglobalaccel"), &forgetful,
                                                  QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(serviceBus.registerService(KGlobalAccelBackend::serviceName));
            auto backend = makeBackend();
            ASSERT_NE(backend, nullptr);
            QSignalSpy refusals(backend.get(), &HotkeyBackend::grabRefused);
            ASSERT_EQ(backend->grab(3, kShiftSuperV, QStringLiteral("showHistory")), 0);
            if (c.refused) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return refusals.count() == 1; }, kDeadlineMs));
                EXPECT_EQ(refusals.at(0).at(1).toInt(), KGlobalAccelBackend::kServiceErrorStatus);
            } else {
                ASSERT_TRUE(QTest::qWaitFor([&] { return forgetful.answers == 3; }, kDeadlineMs));
                // The answer that took it ends the tries: no fourth registration, no refusal.
                EXPECT_FALSE(
                    QTest::qWaitFor([&] { return forgetful.answers > 3 || !refusals.isEmpty(); }, 1000));
            }
            serviceBus.unregisterService(KGlobalAccelBackend::serviceName);
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

TEST_F(KGlobalAccelTest, ARestartedServiceGetsTheLiveActionsBack) {
    auto backend = makeBackend();
    ASSERT_NE(backend, nullptr);
    int presses = 0;
    QObject::connect(backend.get(), &HotkeyBackend::pressed, [&](quint64) { ++presses; });
    ASSERT_EQ(backend->grab(1, kShiftSuperV, QStringLiteral("showHistory")), 0);
    ASSERT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kShiftMetaVCode}));

    // A new service remembers nothing of the old one's actions: the backend registers them again.
    freshService();
    ASSERT_TRUE(waitForKeys(QStringLiteral("showHistory"), {kShiftMetaVCode}));
    ASSERT_TRUE(service->invoke(kComponent, QStringLiteral("showHistory")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, kDeadlineMs));
}

} // namespace

#include "KGlobalAccelTest.moc"
