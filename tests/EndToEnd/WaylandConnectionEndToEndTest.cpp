// The real quillstack binary in a Wayland session of a real compositor run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin), through what happens to its connections: other
// programs' virtual keyboards typing (wtype, as on-screen keyboards, autotype and dictation tools
// type) leave it no descriptors and no keymap without the paste key; the compositor ending its
// connection while it was stopped leaves Wayland capture and pasting working; XWayland crashing under
// KWin, which starts it again, leaves the program running again.
#include "EvdevKeys.h"
#include "HistoryPanelDriver.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <WaylandCompositor.h>

#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/WaylandConnection.h>

#include <QDir>
#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using TestSession::Child;

constexpr int kDeadlineMs = 20000;
constexpr int kBusyDeadlineMs = 60000;

using namespace EvdevKeys;

class WaylandConnectionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection) << "run under scripts/with-wayland-session.sh";
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        ASSERT_TRUE(windows) << "the compositor names no window to the test";
        if (WaylandCompositor::isKWin()) {
            // The panel's shortcut is KWin's, on the desktop's session bus.
            user = std::make_unique<WaylandCompositor::UsersKeyboard>(connection->display());
            ASSERT_TRUE(user->isValid());
            quillstack.useSessionBus();
        }
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true, "autoPaste": true})"))
            << qPrintable(quillstack.log());
    }

    // A Qt text field on Wayland, in front.
    void openWaylandField() {
        field.start(QStringLiteral(QS_TEST_WINDOW), {}, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
        ASSERT_EQ(field.waitForLine(QStringLiteral("window ")).value_or(QString()), QStringLiteral("0"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); }, kDeadlineMs));
    }

    // The field's text, as it printed it last.
    QString fieldText() {
        while (field.process().canReadLine()) {
            const QString line = QString::fromUtf8(field.process().readLine().chopped(1));
            if (line.startsWith(QStringLiteral("text ")))
                m_fieldText = line.mid(5);
        }
        return m_fieldText;
    }

    // Copies `text` in a Wayland program, and picks it in the panel with Return, as the user does:
    // the program pastes it into the field. True once the field shows it at its end. The deadlines
    // are long: XWayland, which shows the panel, compiles a keymap for each keyboard that types on
    // the seat, seconds of work under load after many.
    bool pickIntoField(const QString& text) {
        Child copy(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), text});
        if (!QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == text; }, kBusyDeadlineMs))
            return false;
        const bool shown = HistoryPanelDriver::showPanel(
            quillstack,
            [&] {
                if (!user)
                    return quillstack.launchAgain({QStringLiteral("--show-history")}).exitCode == 0;
                user->press({kLeftShift, kLeftSuper});
                user->type({kV});
                user->release({kLeftSuper, kLeftShift});
                return true;
            },
            kBusyDeadlineMs);
        if (!shown)
            return false;
        // Return on a Wayland keyboard, as the user's: XWayland takes the keymap of the keyboard that
        // typed last (after wtype, only the keys wtype typed), so an X11 Return from xdotool would
        // have to be mapped in and out around it, a race the panel loses under load.
        if (user)
            user->type({kEnter});
        else if (QProcess::execute(QStringLiteral("wtype"),
                                   {QStringLiteral("-k"), QStringLiteral("Return")}) != 0)
            return false;
        return QTest::qWaitFor([&] { return fieldText().endsWith(text); }, kBusyDeadlineMs);
    }

    int openDescriptors() {
        return int(QDir(QStringLiteral("/proc/%1/fd").arg(quillstack.process().processId()))
                       .entryList(QDir::System | QDir::NoDotAndDotDot)
                       .size());
    }

    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    std::unique_ptr<WaylandCompositor::UsersKeyboard> user;
    RunningQuillstack quillstack;
    Child field;
    QString m_fieldText;
};

// Each virtual keyboard that types brings its own keymap, which the compositor announces to every
// client holding a keyboard of the seat, with a descriptor. Before, the program held such a keyboard
// and read it only while pasting: two descriptors stayed open per run of wtype until the program
// aborted at the limit, and the keymap it read last (wtype's, holding only the keys it typed) had no
// V, so the next paste typed nothing and said nothing.
TEST_F(WaylandConnectionEndToEnd, OtherProgramsTypingLeaveNoDescriptorsAndThePasteKeyIsFound) {
    if (WaylandCompositor::isKWin())
        GTEST_SKIP() << "KWin offers other programs no virtual keyboard to type with";
    openWaylandField();
    ASSERT_TRUE(pickIntoField(QStringLiteral("first pick")))
        << qPrintable(fieldText()) << qPrintable(quillstack.log());
    const int descriptorsBefore = openDescriptors();
    const struct {
        const char* what;
        QStringList arguments;
    } typings[] = {
        {"a Latin letter", {QStringLiteral("x")}},
        {"letters of other alphabets", {QStringLiteral("żółw ж")}},
        {"a key by its name", {QStringLiteral("-k"), QStringLiteral("space")}},
    };
    for (const auto& typing : typings) {
        SCOPED_TRACE(typing.what);
        // Counted after each run: the program takes in what the compositor sends whenever its event
        // loop turns, and may lose the connection meanwhile (it is then made again).
        int most = 0;
        for (int run = 0; run < 20; ++run) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("wtype"), typing.arguments), 0);
            QTest::qWait(50);
            most = std::max(most, openDescriptors());
        }
        EXPECT_LE(most, descriptorsBefore + 3) << "before: " << descriptorsBefore;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fieldText().contains(QStringLiteral("xżółw ж")); }, kDeadlineMs))
        << qPrintable(fieldText());
    EXPECT_TRUE(pickIntoField(QStringLiteral("pick after other keyboards typed")))
        << qPrintable(fieldText()) << qPrintable(quillstack.log());
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("could not type the paste key")))
        << qPrintable(quillstack.log());
    EXPECT_LE(openDescriptors(), descriptorsBefore + 3) << "before: " << descriptorsBefore;
}

// A client that does not take its events in time loses its connection: the compositor ends it once
// its messages to the client fill the socket. Stopped for 3 s while a window changes its title
// without pause (as a busy terminal's does), the program had its connection ended and, before, never
// kept a Wayland copy again, and never pasted into a Wayland app again, without a word.
TEST_F(WaylandConnectionEndToEnd, AConnectionTheCompositorEndedIsMadeAgain) {
    Child titles(QStringLiteral(QS_TEST_WINDOW), {QStringLiteral("--retitle")},
                 {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    ASSERT_TRUE(titles.waitForLine(QStringLiteral("window ")).has_value());

    // Stalls of 3 s until the compositor has ended the connection in one (how much it sends while the
    // program is stopped depends on the machine's load).
    const qint64 pid = quillstack.process().processId();
    const QString ended = QStringLiteral("the Wayland compositor ended the connection");
    for (int stall = 0; stall < 10 && !quillstack.log().contains(ended); ++stall) {
        ASSERT_EQ(titles.process().state(), QProcess::Running) << qPrintable(titles.lines());
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        QTest::qWait(3000);
        ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
        if (QTest::qWaitFor([&] { return quillstack.log().contains(ended); }, 2000))
            break;
    }
    ASSERT_TRUE(quillstack.log().contains(ended)) << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return quillstack.log().contains(QStringLiteral("connected to the Wayland compositor again"));
        },
        kDeadlineMs))
        << qPrintable(quillstack.log());
    titles.stop();

    const struct {
        const char* what;
        std::function<bool()> works;
    } afterwards[] = {
        {"a Wayland copy is kept",
         [&] {
             Child copy(QStringLiteral("wl-copy"), {QStringLiteral("a Wayland copy after the loss")});
             return QTest::qWaitFor(
                 [&] {
                     return quillstack.storedTexts().value(0) ==
                            QStringLiteral("a Wayland copy after the loss");
                 },
                 kDeadlineMs);
         }},
        {"a pick is pasted into a Wayland app",
         [&] {
             openWaylandField();
             return pickIntoField(QStringLiteral("a pick after the loss"));
         }},
    };
    for (const auto& check : afterwards) {
        SCOPED_TRACE(check.what);
        EXPECT_TRUE(check.works()) << qPrintable(fieldText()) << qPrintable(quillstack.log());
    }
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
}

// KWin starts XWayland again after it crashed; every X11 program loses its connection, and Qt ends
// a program whose connection broke. Before, the program stayed gone for the rest of the session; now
// it starts again in the same process once the display is back.
TEST_F(WaylandConnectionEndToEnd, AfterXWaylandCrashedTheProgramRunsAgain) {
    if (!WaylandCompositor::isKWin())
        GTEST_SKIP() << "KWin is the compositor that starts XWayland again";
    ASSERT_TRUE(quillstack.copyIntoHistory("copied before the crash")) << qPrintable(quillstack.log());
    const qint64 pid = quillstack.process().processId();
    const qsizetype launches = quillstack.log().count(QStringLiteral("launch finished"));

    ASSERT_TRUE(WaylandCompositor::crashXWayland());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.log().count(QStringLiteral("launch finished")) > launches; }, 60000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
    EXPECT_EQ(quillstack.process().processId(), pid) << "the same process, as its session knows it";
    EXPECT_TRUE(quillstack.copyIntoHistory("copied after the crash")) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedTexts().mid(0, 2), (QStringList{QStringLiteral("copied after the crash"),
                                                               QStringLiteral("copied before the crash")}));
}

} // namespace
