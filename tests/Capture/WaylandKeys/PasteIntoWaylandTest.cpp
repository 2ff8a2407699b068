// Automatic paste in a Wayland session, against a real compositor run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin): an item picked by the real paste service arrives in the
// window in front with its paste key: a Wayland terminal running cat into a file and a Wayland Qt
// text field through the keyboard the compositor offers (sway's virtual keyboard, KWin's fake
// input), an X11 text field through XTest, or through the compositor's keyboard when XWayland's
// keymap (another program's keyboard's) has no V; with the V of the user's layout, and with
// modifiers the user still holds left out of the paste and not left stuck after it.
#include "EvdevKeys.h"
#include "Platform/X11/TestSession.h"

#include <WaylandCompositor.h>

#include <Capture/DefaultSettings.h>
#include <Capture/PasteService.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/WaylandKeys/FrontWindowKeyboard.h>
#include <Platform/WaylandKeys/WaylandKeyboard.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/ClipboardItem.h>
#include <Storage/ImageStore.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSession::Child;
using TestSession::waitUntil;

namespace {

constexpr int kDeadlineMs = 20000;

using namespace EvdevKeys;

// Plasma's shell on the session bus, as far as KWin calls it: a lone Super tapped opens its launcher.
class LauncherWatch : public QDBusVirtualObject {
public:
    LauncherWatch() {
        m_registered =
            QDBusConnection::sessionBus().registerService(QStringLiteral("org.kde.plasmashell")) &&
            QDBusConnection::sessionBus().registerVirtualObject(QStringLiteral("/PlasmaShell"), this);
    }
    ~LauncherWatch() override {
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/PlasmaShell"));
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.kde.plasmashell"));
    }
    bool isRegistered() const { return m_registered; }
    int opened() const { return m_opened; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("activateLauncherMenu"))
            ++m_opened;
        connection.send(message.createReply());
        return true;
    }

private:
    bool m_registered = false;
    int m_opened = 0;
};

class PasteIntoWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App::registerDefaultSettings(defaults);
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection) << "no Wayland compositor: run under scripts/with-wayland-session.sh";
        wayland = Platform::Wayland::DataControlPasteboard::create(*connection);
        ASSERT_TRUE(wayland);
        x11 = std::make_unique<Platform::X11::X11Pasteboard>();
        x11->ignoreWindowManagerOwner();
        pasteboard = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(*x11, *wayland);
        x11Workspace = std::make_unique<Platform::X11::X11Workspace>();
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        ASSERT_TRUE(windows);
        workspace = std::make_unique<Platform::Wayland::WaylandWorkspace>(*x11Workspace, *windows);
        auto waylandKeyboard = Platform::WaylandKeys::createWaylandKeyboard(connection->display());
        ASSERT_TRUE(waylandKeyboard);
        seatKeyboard = waylandKeyboard.get();
        keyboard = std::make_unique<Platform::WaylandKeys::FrontWindowKeyboard>(
            std::make_unique<Platform::X11::X11SyntheticKeyboard>(), std::move(waylandKeyboard), [this] {
                const auto front = workspace->frontmostApplication();
                return front && front->window == 0;
            });
        paste =
            std::make_unique<PasteService>(*pasteboard, *keyboard, *workspace, scheduler, defaults, images);
    }

    void pick(const QString& text) {
        NewClipboardItem item;
        item.type = ItemType::text;
        item.plainText = text;
        ASSERT_TRUE(paste->copyToPasteboard(*ClipboardItem::make(item), false));
        ASSERT_TRUE(paste->autoPasteIfEnabled());
    }

    // Sets the layouts and waits until the seat's keymap is theirs: `keyAB04` is what the first
    // layout puts on the key US calls V (named AB04 in the keymap).
    void useLayout(const QString& layouts, const QString& variants, const QByteArray& keyAB04) {
        ASSERT_TRUE(WaylandCompositor::setKeyboardLayout(layouts, variants));
        const auto firstSymbolOfAB04 = [](const QByteArray& keymap) {
            // "key <AB04> { [ v, V ] };" with one layout, "symbols[Group1]= [ ... ]" with several.
            const qsizetype key = keymap.indexOf("key <AB04>");
            const qsizetype symbols = keymap.indexOf("[ ", key);
            if (key < 0 || symbols < 0)
                return QByteArray();
            const qsizetype end = keymap.indexOf(',', symbols);
            return keymap.mid(symbols + 1, end - symbols - 1).trimmed();
        };
        ASSERT_TRUE(
            waitUntil([&] { return firstSymbolOfAB04(seatKeyboard->seatKeymap()) == keyAB04; }, kDeadlineMs))
            << qPrintable(layouts) << " " << qPrintable(variants);
    }

    QTemporaryDir dir;
    Platform::UserDefaults defaults;
    ImageStore images{dir.filePath(QStringLiteral("Images"))};
    Platform::QtScheduler scheduler;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> wayland;
    std::unique_ptr<Platform::X11::X11Pasteboard> x11;
    std::unique_ptr<Platform::Pasteboard> pasteboard;
    std::unique_ptr<Platform::X11::X11Workspace> x11Workspace;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    std::unique_ptr<Platform::Wayland::WaylandWorkspace> workspace;
    Platform::WaylandKeys::WaylandKeyboard* seatKeyboard = nullptr;
    std::unique_ptr<Platform::SyntheticKeyboard> keyboard;
    std::unique_ptr<PasteService> paste;
};

TEST_F(PasteIntoWaylandTest, APickIsPastedIntoTheWindowInFrontWithItsPasteKey) {
    enum class Window { waylandTerminal, waylandField, x11Field };
    struct Case {
        const char* what;
        Window window;
        QString text;
        // The user's layouts (the first in force) and what the first puts on the key US calls V.
        QString layouts = QStringLiteral("us");
        QString variants = {};
        QByteArray keyAB04 = "v";
        // Keys the user holds down while the paste is typed, on a keyboard that shares the seat's
        // state with ours (KWin): held in the chord, they would make Ctrl+V another key, which the
        // field does not paste with. Afterwards the user lets them go and types x.
        std::vector<std::uint32_t> held = {};
        // Another program's virtual keyboard (wtype, as on-screen keyboards and autotype tools type)
        // types this key first, on sway: XWayland then has that keyboard's keymap, which holds no V.
        QString typedFirst = {};
    };
    const Case cases[] = {
        {"a Wayland terminal: Ctrl+Shift+V", Window::waylandTerminal, QStringLiteral("into the terminal\n")},
        {"an X11 text field: Ctrl+V through XTest", Window::x11Field, QStringLiteral("into the X11 field")},
        {"a Wayland text field: Ctrl+V", Window::waylandField, QStringLiteral("into the Wayland field")},
        {"an X11 text field after another program's keyboard typed only Shift",
         Window::x11Field,
         QStringLiteral("into the X11 field after wtype"),
         QStringLiteral("us"),
         {},
         "v",
         {},
         QStringLiteral("Shift_L")},
        {"the Wayland terminal with Dvorak, whose V is where US has the full stop", Window::waylandTerminal,
         QStringLiteral("typed with Dvorak\n"), QStringLiteral("us"), QStringLiteral("dvorak"), "k"},
        {"a Wayland text field with Russian in force: the V of the Latin layout",
         Window::waylandField,
         QStringLiteral("typed with Russian"),
         QStringLiteral("ru,us"),
         {},
         "Cyrillic_em"},
        {"a Wayland text field while the user holds Alt and Shift",
         Window::waylandField,
         QStringLiteral("held Alt and Shift"),
         QStringLiteral("us"),
         {},
         "v",
         {kLeftAlt, kLeftShift}},
        {"a Wayland text field while the user holds Super alone",
         Window::waylandField,
         QStringLiteral("held Super"),
         QStringLiteral("us"),
         {},
         "v",
         {kLeftSuper}},
    };
    std::unique_ptr<WaylandCompositor::UsersKeyboard> user;
    std::unique_ptr<LauncherWatch> launcher;
    if (WaylandCompositor::isKWin()) {
        user = std::make_unique<WaylandCompositor::UsersKeyboard>(connection->display());
        ASSERT_TRUE(user->isValid()) << "KWin offers the test no fake input";
        launcher = std::make_unique<LauncherWatch>();
        ASSERT_TRUE(launcher->isRegistered());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // sway's virtual keyboard has a modifier state of its own: the user's keys never join it.
        if (!c.held.empty() && !user)
            continue;
        // KWin offers other programs no virtual keyboard.
        if (!c.typedFirst.isEmpty() && user)
            continue;
        // The last case's window has left the compositor's list too: the X11 test window carries the
        // Wayland one's application id (its class), and taken for it, it had the paste typed into
        // nothing while the new window was still mapping.
        ASSERT_TRUE(waitUntil([&] { return windows->activeAppId() != QStringLiteral("qs-test-window"); },
                              kDeadlineMs));
        useLayout(c.layouts, c.variants, c.keyAB04);
        const QString output = dir.filePath(QStringLiteral("terminal-%1").arg(&c - cases));
        std::unique_ptr<Child> window;
        std::optional<QString> id;
        switch (c.window) {
        case Window::waylandTerminal: {
            const WaylandCompositor::Terminal terminal = WaylandCompositor::catInto(output, dir.path());
            window = std::make_unique<Child>(terminal.program, terminal.arguments);
            ASSERT_TRUE(waitUntil([&] { return windows->activeAppId() == terminal.appId; }, kDeadlineMs))
                << qPrintable(windows->activeAppId().value_or(QStringLiteral("none")));
            break;
        }
        case Window::waylandField:
            window = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW), QStringList{},
                                             QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")});
            ASSERT_EQ(window->waitForLine(QStringLiteral("window ")), QStringLiteral("0"));
            ASSERT_TRUE(waitUntil([&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); },
                                  kDeadlineMs));
            break;
        case Window::x11Field:
            window = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW), QStringList{});
            id = window->waitForLine(QStringLiteral("window "));
            ASSERT_TRUE(id.has_value());
            ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
            break;
        }

        if (!c.held.empty())
            user->press(c.held);
        if (!c.typedFirst.isEmpty())
            ASSERT_EQ(QProcess::execute(QStringLiteral("wtype"), {QStringLiteral("-k"), c.typedFirst}), 0);
        pick(c.text);
        if (c.window == Window::waylandTerminal) {
            const bool arrived = waitUntil(
                [&] {
                    QFile file(output);
                    return file.open(QIODevice::ReadOnly) && file.readAll() == c.text.toUtf8();
                },
                kDeadlineMs);
            QFile file(output);
            file.open(QIODevice::ReadOnly);
            EXPECT_TRUE(arrived) << file.readAll().toStdString();
            continue;
        }
        const bool arrived = window->waitForLine(QStringLiteral("text ") + c.text, kDeadlineMs).has_value();
        EXPECT_TRUE(arrived) << window->lines().toStdString();
        if (!arrived || c.held.empty())
            continue;
        user->release(c.held);
        user->type({kX});
        // Nothing held, by the user or by us: a plain x.
        EXPECT_TRUE(window->waitForLine(QStringLiteral("text ") + c.text + u'x', kDeadlineMs).has_value())
            << window->lines().toStdString();
        EXPECT_EQ(launcher->opened(), 0) << "a modifier of the user's counted as tapped alone";
    }
}

} // namespace
