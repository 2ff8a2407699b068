// The virtual keyboard under a real wlroots compositor (headless sway): a paste typed into foot, a
// Wayland terminal running cat into a file, reaches the file. Run whole under
// scripts/with-wayland-session.sh sway.
#include <Platform/WaylandKeys/WaylandKeyboard.h>

#include <WaylandCompositor.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <memory>

using Platform::PasteKey;
using Platform::WaylandKeys::createWaylandKeyboard;
using Platform::WaylandKeys::WaylandKeyboard;

namespace {

constexpr int kDeadlineMs = 20000;

// The app id of the window with the focus, from sway's tree.
QString focusedAppId(const QJsonObject& node) {
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("app_id")).toString();
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            const QString found = focusedAppId(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

class VirtualKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "run under with-wayland-session.sh sway";
        ASSERT_FALSE(WaylandCompositor::swaySocket().isEmpty());
        display = wl_display_connect(nullptr);
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override {
        keyboard.reset();
        for (QProcess* process : {&terminal, &clipboardOwner}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kDeadlineMs);
            }
        }
        if (display)
            wl_display_disconnect(display);
    }

    // foot running cat into a file, with the focus.
    void openTerminal(const QString& output) {
        terminal.start(QStringLiteral("foot"),
                       {QStringLiteral("--app-id=quillstack-test-foot"), QStringLiteral("sh"),
                        QStringLiteral("-c"), QStringLiteral("exec cat > \"$0\""), output});
        ASSERT_TRUE(terminal.waitForStarted(kDeadlineMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return focusedAppId(
                           WaylandCompositor::swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})
                               .object()) == QLatin1String("quillstack-test-foot");
            },
            kDeadlineMs));
    }

    // The clipboard holds the text, offered by wl-copy until the test ends.
    void copy(const QByteArray& text) {
        clipboardOwner.start(QStringLiteral("wl-copy"),
                             {QStringLiteral("--foreground"), QString::fromUtf8(text)});
        ASSERT_TRUE(clipboardOwner.waitForStarted(kDeadlineMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QProcess paste;
                paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
                paste.waitForFinished(kDeadlineMs);
                return paste.readAllStandardOutput() == text;
            },
            kDeadlineMs));
    }

    wl_display* display = nullptr;
    std::unique_ptr<WaylandKeyboard> keyboard;
    QProcess terminal;
    QProcess clipboardOwner;
    QTemporaryDir dir;
};

// The keys are the seat's layout's, as the compositor announces it: with Dvorak, V is the key US
// calls the full stop, and a V typed on US's V key would be a K there, which foot does not paste with.
TEST_F(VirtualKeyboardTest, APasteTypedIntoATerminalReachesIt) {
    struct Case {
        const char* what;
        const char* variant;
        // What the layout puts on the key US calls V (its name in the keymap: AB04).
        QByteArray keyAB04;
        QByteArray text;
    };
    const Case cases[] = {
        {"US", "", "v", "typed with US\n"},
        {"Dvorak", "dvorak", "k", "typed with Dvorak\n"},
    };
    keyboard = createWaylandKeyboard(display);
    ASSERT_NE(keyboard, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WaylandCompositor::setKeyboardLayout(QStringLiteral("us"), QLatin1String(c.variant)));
        const QByteArray ab04 = "key <AB04>               {\t[               " + c.keyAB04 + ",";
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard->seatKeymap().contains(ab04); }, kDeadlineMs));
        const QString output = dir.filePath(QString::fromLatin1(c.what));
        openTerminal(output);
        copy(c.text);

        ASSERT_TRUE(keyboard->postPaste(PasteKey::controlShiftV));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(output);
                return file.open(QIODevice::ReadOnly) && file.readAll() == c.text;
            },
            kDeadlineMs));
        terminal.kill();
        terminal.waitForFinished(kDeadlineMs);
        clipboardOwner.kill();
        clipboardOwner.waitForFinished(kDeadlineMs);
    }
}

// A connection the compositor has closed (here after a protocol error of another object on it)
// pastes nothing, and says so at once instead of waiting on it.
TEST_F(VirtualKeyboardTest, AClosedConnectionPastesNothing) {
    keyboard = createWaylandKeyboard(display);
    ASSERT_NE(keyboard, nullptr);
    wl_registry* registry = wl_display_get_registry(display);
    // A global that does not exist: the compositor answers with an error and closes the connection.
    auto* missing = static_cast<wl_seat*>(wl_registry_bind(registry, 0xFFFFFF, &wl_seat_interface, 1));
    wl_display_roundtrip(display);
    ASSERT_NE(wl_display_get_error(display), 0);
    EXPECT_FALSE(keyboard->postPaste(PasteKey::controlV));
    wl_seat_destroy(missing);
    wl_registry_destroy(registry);
}

} // namespace
