/*
 * Checks `Platform::DesktopAppearance` against a `FakePortal` on a private session bus. The fake
 * is exported on a "portal" connection, while the object under test talks through a separate
 * "client" connection to the same bus. The color scheme and reduce-motion settings must come from
 * the portal's Settings interface when it answers. They must follow its `SettingChanged` signals.
 * Otherwise they fall back to the palette's window colour and to motion being on. The tests spin
 * this thread's event loop with `qWait` or `qWaitFor`, which is what lets both the fake's replies
 * and the client's answers be delivered.
 */
#include <Platform/Appearance/DesktopAppearance.h>
#include <PrivateSessionBus.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Platform::ColorScheme;

namespace {

// A desktop portal's settings interface serving values chosen by the test.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Keys are the namespace and the key joined by one space, exactly as `Read` builds its lookup.
    QMap<QString, QVariant> values; // "namespace key" -> value

public slots:
    // An unknown key gets an `org.freedesktop.portal.Error.NotFound` error reply. After
    // `sendErrorReply`, Qt ignores the empty value returned here.
    Q_SCRIPTABLE QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const auto found = values.constFind(nameSpace + ' ' + key);
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such key"));
            return {};
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

signals:
    // Never emitted by the fake itself. The tests emit it to stand in for a setting that changed
    // on the desktop.
    Q_SCRIPTABLE void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

class DesktopAppearanceTest : public ::testing::Test {
protected:
    // The connection names must match those disconnected in `TearDown`, or a later test would
    // reuse a stale connection.
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        portalConnection = QDBusConnection::connectToBus(bus.address(), "portal");
        clientConnection = QDBusConnection::connectToBus(bus.address(), "client");
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("client");
    }
    // Must run before a `DesktopAppearance` is built, so its first reads find the service.
    // `ExportScriptableContents` exports only the `Q_SCRIPTABLE` slot and signal.
    void servePortal() {
        ASSERT_TRUE(portalConnection.registerObject("/org/freedesktop/portal/desktop", &portal,
                                                    QDBusConnection::ExportScriptableContents));
        ASSERT_TRUE(portalConnection.registerService("org.freedesktop.portal.Desktop"));
    }

    // Only the Window role is set, since the fallback decides by that colour: (30,30,30) gives
    // Dark and (240,240,240) gives Light.
    static QPalette paletteWithWindow(QColor colour) {
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        return palette;
    }

    PrivateSessionBus bus;
    QDBusConnection portalConnection{QString()};
    QDBusConnection clientConnection{QString()};
    FakePortal portal;
};

// No portal is served, so every read fails and only the palettes decide. One dark and one light
// palette show that the fallback follows the colour.
TEST_F(DesktopAppearanceTest, WithoutAPortalThePaletteDecidesAndMotionIsOn) {
    Platform::DesktopAppearance dark(paletteWithWindow(QColor(30, 30, 30)), clientConnection);
    Platform::DesktopAppearance light(paletteWithWindow(QColor(240, 240, 240)), clientConnection);
    // A while for the unanswered portal questions to fail: that this changes nothing is the check.
    QTest::qWait(100);
    EXPECT_EQ(dark.systemColorScheme(), ColorScheme::Dark);
    EXPECT_EQ(light.systemColorScheme(), ColorScheme::Light);
    EXPECT_FALSE(light.reduceMotion());
}

TEST_F(DesktopAppearanceTest, PortalValuesAndTheirChangesWin) {
    // Value 1 is expected to give Dark, and false for enable-animations to give reduced motion,
    // against a light palette.
    portal.values["org.freedesktop.appearance color-scheme"] = 1u;
    portal.values["org.gnome.desktop.interface enable-animations"] = false;
    servePortal();
    Platform::DesktopAppearance appearance(paletteWithWindow(QColor(240, 240, 240)), clientConnection);
    QSignalSpy changed(&appearance, &Platform::AppearanceProvider::changed);
    // Two emissions of `changed` are awaited, one for each of the two keys the portal answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, 5000));
    EXPECT_EQ(appearance.systemColorScheme(), ColorScheme::Dark);
    EXPECT_TRUE(appearance.reduceMotion());

    struct Change {
        const char* nameSpace;
        const char* key;
        QVariant value;
        ColorScheme scheme;
        bool reduceMotion;
    };
    // Each row gives the state expected after applying its change on top of all earlier rows. For
    // example, the second row turns motion back on while the scheme stays Light from the first
    // row.
    const std::vector<Change> changes = {
        {"org.freedesktop.appearance", "color-scheme", 2u, ColorScheme::Light, true},
        {"org.gnome.desktop.interface", "enable-animations", true, ColorScheme::Light, false},
        {"org.freedesktop.appearance", "color-scheme", 1u, ColorScheme::Dark, false},
        // "No preference" falls back to the palette, which is light.
        {"org.freedesktop.appearance", "color-scheme", 0u, ColorScheme::Light, false},
    };
    for (const Change& c : changes) {
        // Counting from the current total makes each step wait for its own new emission rather
        // than an earlier one.
        const int before = changed.count();
        emit portal.SettingChanged(c.nameSpace, c.key, QDBusVariant(c.value));
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > before; }, 5000)) << c.key;
        EXPECT_EQ(appearance.systemColorScheme(), c.scheme) << c.key;
        EXPECT_EQ(appearance.reduceMotion(), c.reduceMotion) << c.key;
    }
}

// Only the color scheme is known to the portal. The enable-animations read gets NotFound, and
// reduce-motion must keep its fallback of false.
TEST_F(DesktopAppearanceTest, KeysThePortalDoesNotKnowLeaveTheFallbacks) {
    portal.values["org.freedesktop.appearance color-scheme"] = 1u;
    servePortal();
    Platform::DesktopAppearance appearance(paletteWithWindow(QColor(240, 240, 240)), clientConnection);
    QSignalSpy changed(&appearance, &Platform::AppearanceProvider::changed);
    // The first `changed` comes from the color-scheme answer. The failing read for the other key
    // may arrive later, hence the extra wait.
    ASSERT_TRUE(changed.wait(5000));
    // A while for the answers about the other keys: that they leave the fallbacks is the check.
    QTest::qWait(100);
    EXPECT_EQ(appearance.systemColorScheme(), ColorScheme::Dark);
    EXPECT_FALSE(appearance.reduceMotion());
}

} // namespace

#include "DesktopAppearanceTest.moc"
