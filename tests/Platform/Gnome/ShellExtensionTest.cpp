// Quillstack's GNOME Shell extension in a real headless GNOME Shell, loaded as at a login after it was
// enabled (scripts/with-wayland-session.sh gnome, QS_GNOME_EXTENSIONS), and the program's side of it:
// the window in front as the Shell names it, for Wayland and X11 windows of GNOME's own apps; the
// paste keys the Shell types, with the V of the seat's keymap, once the user has let go of the
// modifiers; only Quillstack is answered; the extension followed when GNOME disables it and back.
// This test program plays Quillstack: it owns the program's bus name.
#include "EvdevKeys.h"
#include "GnomeSession.h"
#include "TestSession.h"

#include <Platform/Gnome/ShellExtension.h>
#include <Platform/Gnome/ShellKeyboard.h>
#include <Platform/Gnome/ShellWorkspace.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/WaylandKeys/SeatConnection.h>
#include <Platform/X11/X11Workspace.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using GnomeSession::Application;
using Platform::Gnome::ShellExtension;
using Platform::Gnome::ShellKey;

using namespace EvdevKeys;

constexpr int kDeadlineMs = 20000;

const QString kUuid = QStringLiteral("quillstack@corvinel.dev");

bool gnomeExtensions(const QString& command) {
    return GnomeSession::run(QStringLiteral("gnome-extensions"), {command, kUuid});
}

// Offers `text` on the clipboard from an X11 program, which mutter hands to Wayland programs.
bool offerOnTheClipboard(TestSession::Child& owner, const QString& text, const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) != text.toUtf8().size())
        return false;
    out.close();
    owner.stop();
    owner.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i", file});
    return QTest::qWaitFor(
        [&] {
            QProcess reader;
            reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
            return reader.waitForFinished(kDeadlineMs) && reader.readAllStandardOutput() == text.toUtf8();
        },
        kDeadlineMs);
}

class ShellExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GnomeSession::isGnome()) << "run under scripts/with-wayland-session.sh gnome";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keyboard().isValid()) << qPrintable(keyboard().error());
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("dev.corvinel.quillstack")));
        extension = std::make_unique<ShellExtension>(QDBusConnection::sessionBus());
        ASSERT_TRUE(waitForState(ShellExtension::State::running));
        EXPECT_EQ(extension->foundVersion(), ShellExtension::kInterfaceVersion);
    }

    void TearDown() override {
        // The keyboard types through the extension: it goes first.
        shellKeyboard.reset();
        connection.reset();
        extension.reset();
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("dev.corvinel.quillstack"));
    }

    static GnomeSession::UsersKeyboard& keyboard() { return GnomeSession::UsersKeyboard::instance(); }

    bool waitForState(ShellExtension::State state) {
        return QTest::qWaitFor([&] { return extension->state() == state; }, kDeadlineMs);
    }

    // Until the extension names the window of `pid` as the one in front.
    bool waitForFocusOf(qint64 pid) {
        return QTest::qWaitFor(
            [&] { return extension->focusedWindow() && extension->focusedWindow()->pid == pid; },
            kDeadlineMs);
    }

    // The program's keyboard for Wayland windows, on a connection to the compositor of its own.
    void openShellKeyboard() {
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection);
        auto seat = Platform::WaylandKeys::SeatConnection::open(connection->display());
        ASSERT_TRUE(seat);
        shellKeyboard = std::make_unique<Platform::Gnome::ShellKeyboard>(std::move(seat), *extension);
    }

    QTemporaryDir folder;
    std::unique_ptr<ShellExtension> extension;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Gnome::ShellKeyboard> shellKeyboard;
};

TEST_F(ShellExtensionTest, TellsTheWindowInFrontAsTheShellNamesIt) {
    Platform::X11::X11Workspace x11;
    Platform::Gnome::ShellWorkspace workspace(x11, *extension);
    const struct {
        const char* what;
        Application::Kind kind;
        QString name;
    } cases[] = {
        {"GNOME Text Editor (GTK 4)", Application::Kind::textEditor, QStringLiteral("Text Editor")},
        {"a GTK 3 window", Application::Kind::gtk3Field, QStringLiteral("Quillstack Test Field")},
        {"foot", Application::Kind::foot, QStringLiteral("Foot")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Application application(c.kind, folder.filePath(QStringLiteral("output")));
        ASSERT_TRUE(application.focus()) << qPrintable(application.failure());
        ASSERT_TRUE(waitForFocusOf(application.process().processId()));
        const Platform::Gnome::ShellWindow& window = *extension->focusedWindow();
        EXPECT_TRUE(window.wayland);
        EXPECT_EQ(window.desktopId, application.desktopId());
        EXPECT_EQ(window.name, c.name);
        const std::optional<Platform::RunningApplication> front = workspace.frontmostApplication();
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->desktopId, application.desktopId());
        EXPECT_EQ(front->name, c.name);
        EXPECT_EQ(front->pid, application.process().processId());
        EXPECT_EQ(front->window, 0u) << "a Wayland window has no X11 window";
    }

    // An X11 window: named by the X11 workspace, which knows its window.
    TestSession::Child x11Field(QStringLiteral(QS_TEST_WINDOW), {});
    const std::optional<QString> id = x11Field.waitForLine(QStringLiteral("window "));
    ASSERT_TRUE(id.has_value());
    const qint64 pid = x11Field.process().processId();
    const auto window =
        GnomeSession::waitForWindow([pid](const GnomeSession::Window& w) { return w.pid == pid; });
    ASSERT_TRUE(window && GnomeSession::focus(*window));
    ASSERT_TRUE(waitForFocusOf(pid));
    EXPECT_FALSE(extension->focusedWindow()->wayland);
    ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
    const std::optional<Platform::RunningApplication> front = workspace.frontmostApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->window, id->toUInt());
}

// The panel hands the focus back to the Wayland application it was shown over as it goes (which
// only the Shell can do): until the Shell says where the focus went, that application is in front,
// not the window of ours the Shell last named, so its paste key and keyboard are chosen.
TEST_F(ShellExtensionTest, AnApplicationHandedTheFocusBackIsInFrontUntilTheShellSaysWhereTheFocusWent) {
    Platform::X11::X11Workspace x11;
    Platform::Gnome::ShellWorkspace workspace(x11, *extension);
    Application terminal(Application::Kind::foot, folder.filePath(QStringLiteral("output")));
    ASSERT_TRUE(terminal.focus()) << qPrintable(terminal.failure());
    ASSERT_TRUE(waitForFocusOf(terminal.process().processId()));
    const std::optional<Platform::RunningApplication> handedBack = workspace.frontmostApplication();
    ASSERT_TRUE(handedBack && handedBack->desktopId == QStringLiteral("foot"));

    // A window of ours (this program plays Quillstack) takes the focus, as the panel does.
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("Quillstack"));
    panel.resize(300, 200);
    panel.show();
    const qint64 self = QCoreApplication::applicationPid();
    const auto ours =
        GnomeSession::waitForWindow([self](const GnomeSession::Window& w) { return w.pid == self; });
    ASSERT_TRUE(ours && GnomeSession::focus(*ours));
    ASSERT_TRUE(waitForFocusOf(self));
    EXPECT_FALSE(extension->focusedWindow()->wayland);

    workspace.activate(*handedBack);
    EXPECT_EQ(workspace.frontmostApplication(), handedBack) << "while the Shell still names our window";
    panel.hide();
    ASSERT_TRUE(waitForFocusOf(terminal.process().processId()));
    EXPECT_EQ(workspace.frontmostApplication()->desktopId, QStringLiteral("foot"));

    // The Shell has said where the focus went: a window of ours in front again is ours.
    panel.show();
    const auto again =
        GnomeSession::waitForWindow([self](const GnomeSession::Window& w) { return w.pid == self; });
    ASSERT_TRUE(again && GnomeSession::focus(*again));
    ASSERT_TRUE(waitForFocusOf(self));
    const std::optional<Platform::RunningApplication> front = workspace.frontmostApplication();
    EXPECT_TRUE(!front || front->desktopId != QStringLiteral("foot"));
}

// The Shell types the chord once the modifiers the user holds (from the shortcut that led to the
// paste) are up: a key of another keyboard cannot be released on the Shell's.
TEST_F(ShellExtensionTest, TypesThePasteKeyIntoTheWaylandWindowOnceTheUserLetsGoOfTheModifiers) {
    ASSERT_NO_FATAL_FAILURE(openShellKeyboard());
    const struct {
        const char* what;
        Application::Kind kind;
        Platform::PasteKey key;
        std::vector<std::uint32_t> held;
        QString expected;
    } cases[] = {
        {"Ctrl+V into a GTK 3 field, nothing held",
         Application::Kind::gtk3Field,
         Platform::PasteKey::controlV,
         {},
         QStringLiteral("pasted")},
        // Not Super alone: let go with no key typed meanwhile, it opens the Shell's overview.
        {"Ctrl+V into a GTK 3 field, Alt+Shift still held",
         Application::Kind::gtk3Field,
         Platform::PasteKey::controlV,
         {kLeftAlt, kLeftShift},
         QStringLiteral("pasted")},
        {"Ctrl+Shift+V into foot, Ctrl still held",
         Application::Kind::foot,
         Platform::PasteKey::controlShiftV,
         {kLeftCtrl},
         QStringLiteral("pasted\n")},
    };
    TestSession::Child owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        ASSERT_TRUE(
            offerOnTheClipboard(owner, c.expected, folder.filePath(QStringLiteral("offer-%1").arg(number))));
        Application application(c.kind, folder.filePath(QStringLiteral("output-%1").arg(number)));
        ASSERT_TRUE(application.focus()) << qPrintable(application.failure());
        ASSERT_TRUE(waitForFocusOf(application.process().processId()));
        ASSERT_TRUE(keyboard().press(c.held));
        ASSERT_TRUE(GnomeSession::waitForModifiersHeld(!c.held.empty()));
        ASSERT_TRUE(shellKeyboard->postPaste(c.key));
        if (!c.held.empty()) {
            // Nothing while the user holds them.
            QTest::qWait(500);
            EXPECT_NE(application.text().value_or(QString()), c.expected);
            ASSERT_TRUE(keyboard().release({c.held.rbegin(), c.held.rend()}));
        }
        EXPECT_TRUE(application.waitForText(c.expected)) << qPrintable(application.failure());
    }
}

// A user who holds a modifier for seconds is not typed into when they let go: the paste is given up,
// and the program hears of it, as it took the keys before the Shell knew.
TEST_F(ShellExtensionTest, APasteKeyTheUserHeldBackForSecondsIsToldAsNotTyped) {
    ASSERT_NO_FATAL_FAILURE(openShellKeyboard());
    TestSession::Child owner;
    const QString offered = QStringLiteral("held back");
    ASSERT_TRUE(offerOnTheClipboard(owner, offered, folder.filePath(QStringLiteral("offer"))));
    Application field(Application::Kind::gtk3Field, folder.filePath(QStringLiteral("output")));
    ASSERT_TRUE(field.focus()) << qPrintable(field.failure());
    ASSERT_TRUE(waitForFocusOf(field.process().processId()));
    QSignalSpy notTyped(extension.get(), &ShellExtension::keysNotTyped);
    ASSERT_TRUE(keyboard().press({kLeftCtrl}));
    ASSERT_TRUE(GnomeSession::waitForModifiersHeld(true));
    ASSERT_TRUE(shellKeyboard->postPaste(Platform::PasteKey::controlV));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notTyped.count() == 1; }, kDeadlineMs));
    ASSERT_TRUE(keyboard().release({kLeftCtrl}));
    QTest::qWait(500);
    EXPECT_NE(field.text().value_or(QString()), offered);
}

// Only the owner of Quillstack's bus name is told what is in front or may type, and only a paste key.
TEST_F(ShellExtensionTest, AnswersQuillstackAloneAndTypesOnlyAPasteKey) {
    const auto call = [](QDBusConnection bus, const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(ShellExtension::kBusName), QLatin1String(ShellExtension::kObjectPath),
            QLatin1String(ShellExtension::kInterface), method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, kDeadlineMs);
    };
    const QString other = QStringLiteral("another program");
    const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    const QList<ShellKey> tap{{kLeftShift, true}, {kLeftShift, false}};
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, other);
        ASSERT_TRUE(bus.isConnected());
        EXPECT_EQ(call(bus, QStringLiteral("FocusedWindow"), {}).errorName(), accessDenied);
        EXPECT_EQ(call(bus, QStringLiteral("TypeKeys"), {QVariant::fromValue(tap)}).errorName(),
                  accessDenied);
    }
    QDBusConnection::disconnectFromBus(other);
    EXPECT_EQ(call(QDBusConnection::sessionBus(), QStringLiteral("FocusedWindow"), {}).type(),
              QDBusMessage::ReplyMessage);

    const struct {
        const char* what;
        QList<ShellKey> keys;
        bool typed;
    } cases[] = {
        {"a paste key", {{kLeftCtrl, true}, {kV, true}, {kV, false}, {kLeftCtrl, false}}, true},
        {"a key left pressed", {{kLeftCtrl, true}, {kV, true}, {kV, false}}, false},
        {"more keys than a chord",
         {{kLeftCtrl, true},
          {kLeftShift, true},
          {kLeftSuper, true},
          {kV, true},
          {kV, false},
          {kLeftSuper, false},
          {kLeftShift, false},
          {kLeftCtrl, false}},
         false},
    };
    // Typed into a field of the test's own.
    Application field(Application::Kind::gtk3Field);
    ASSERT_TRUE(field.focus()) << qPrintable(field.failure());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply =
            call(QDBusConnection::sessionBus(), QStringLiteral("TypeKeys"), {QVariant::fromValue(c.keys)});
        EXPECT_EQ(reply.type() == QDBusMessage::ReplyMessage, c.typed) << qPrintable(reply.errorMessage());
        if (!c.typed) {
            EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        }
    }
}

// GNOME disables extensions for the lock screen and when the user turns them off: the program
// follows the extension away and back.
TEST_F(ShellExtensionTest, FollowsTheExtensionAwayAndBack) {
    Application field(Application::Kind::gtk3Field);
    ASSERT_TRUE(field.focus()) << qPrintable(field.failure());
    ASSERT_TRUE(waitForFocusOf(field.process().processId()));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(gnomeExtensions(QStringLiteral("disable")));
        EXPECT_TRUE(waitForState(ShellExtension::State::absent));
        EXPECT_FALSE(extension->focusedWindow().has_value());
        EXPECT_FALSE(extension->typeKeys({{kLeftCtrl, true}, {kLeftCtrl, false}}));
        ASSERT_TRUE(gnomeExtensions(QStringLiteral("enable")));
        EXPECT_TRUE(waitForState(ShellExtension::State::running));
        EXPECT_TRUE(waitForFocusOf(field.process().processId()));
    }
}

} // namespace
