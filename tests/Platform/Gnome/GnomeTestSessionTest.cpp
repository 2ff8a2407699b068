// The headless GNOME Shell session the GNOME tests run under (scripts/with-wayland-session.sh gnome):
// GNOME's applications open Wayland windows the Shell ties to their desktop files, come to the front
// and take what the user types on the keyboard the tests share, and what they then hold can be read;
// X11 programs run on the Shell's XWayland beside them; GNOME's custom shortcuts fire over any of
// them.
#include "EvdevKeys.h"
#include "GnomeSession.h"
#include "TestSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using GnomeSession::Application;

using namespace EvdevKeys;

class GnomeTestSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GnomeSession::isGnome()) << "run under scripts/with-wayland-session.sh gnome";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keyboard().isValid()) << qPrintable(keyboard().error());
    }

    static GnomeSession::UsersKeyboard& keyboard() { return GnomeSession::UsersKeyboard::instance(); }

    QTemporaryDir folder;
};

TEST_F(GnomeTestSession, EachApplicationTakesWhatTheUserTypesInIt) {
    const struct {
        const char* what;
        Application::Kind kind;
        // A terminal's cat writes each line once Return ends it.
        QString typed;
    } cases[] = {
        {"GNOME Text Editor (GTK 4)", Application::Kind::textEditor, QStringLiteral("typed in Text Editor")},
        {"GNOME Console", Application::Kind::console, QStringLiteral("typed in Console\n")},
        {"foot", Application::Kind::foot, QStringLiteral("typed in foot\n")},
        {"a GTK 3 window", Application::Kind::gtk3Field, QStringLiteral("typed in GTK 3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Application application(c.kind, folder.filePath(QStringLiteral("output-%1").arg(int(&c - cases))));
        const std::optional<GnomeSession::Window> window = application.window();
        ASSERT_TRUE(window.has_value()) << qPrintable(application.failure());
        EXPECT_TRUE(window->wayland);
        // The Shell ties it to its desktop file, as it names it to a user.
        EXPECT_EQ(window->app, application.desktopId() + QStringLiteral(".desktop"));
        ASSERT_TRUE(application.focus()) << qPrintable(application.failure());
        ASSERT_TRUE(keyboard().typeText(c.typed)) << qPrintable(keyboard().error());
        EXPECT_TRUE(application.waitForText(c.typed)) << qPrintable(application.failure());
    }
}

TEST_F(GnomeTestSession, AnX11WindowRunsOnXWaylandAndTakesTheUsersKeys) {
    TestSession::Child field(QStringLiteral(QS_TEST_WINDOW), {});
    const std::optional<QString> id = field.waitForLine(QStringLiteral("window "));
    ASSERT_TRUE(id.has_value() && id->toUInt() != 0) << qPrintable(field.lines());
    const qint64 pid = field.process().processId();
    const std::optional<GnomeSession::Window> window =
        GnomeSession::waitForWindow([pid](const GnomeSession::Window& w) { return w.pid == pid; });
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(window->wayland);
    ASSERT_TRUE(GnomeSession::focus(*window)) << GnomeSession::shellKeyFocus().toStdString();
    ASSERT_TRUE(keyboard().typeText(QStringLiteral("typed in X11")));
    EXPECT_TRUE(field.waitForLine(QStringLiteral("text typed in X11")).has_value())
        << qPrintable(field.lines());
}

// GNOME's custom shortcuts, carried out by the settings daemon, whatever window is in front.
TEST_F(GnomeTestSession, ACustomShortcutFiresOverAWaylandWindow) {
    const QString fired = folder.filePath(QStringLiteral("fired"));
    ASSERT_TRUE(GnomeSession::bindCustomShortcut(QStringLiteral("touch %1").arg(fired),
                                                 QStringLiteral("<Shift><Super>v")));

    Application editor(Application::Kind::textEditor);
    ASSERT_TRUE(editor.focus()) << qPrintable(editor.failure());
    // The daemon takes the new binding in a moment: the chord is typed until it has, and the chord
    // that fired it went to the daemon, not into the field.
    std::optional<QString> before;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            before = editor.text();
            keyboard().press({kLeftShift, kLeftSuper});
            keyboard().type({kV});
            keyboard().release({kLeftSuper, kLeftShift});
            return QTest::qWaitFor([&] { return QFile::exists(fired); }, 2000);
        },
        30000));
    ASSERT_TRUE(before.has_value()) << qPrintable(editor.failure());
    EXPECT_EQ(editor.text(), before);
}

} // namespace
