// A pick in the history panel of the real quillstack binary pastes into the window it came from with
// that window's own paste key: real xterm (Shift+Insert, from PRIMARY) and xfce4-terminal
// (Ctrl+Shift+V), whose shells write what they are given to a file, and a text field (Ctrl+V).
// Without automatic pasting, the user's own Shift+Insert in xterm pastes the pick. The hot key, the
// pick and the user's keys are real X input from xdotool.
#include "RunningQuillstack.h"
#include "TestSession.h"
#include "TestTerminal.h"

#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestSession::Child;
using TestSession::TestTerminal;

class TerminalPasteEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(quillstack.start(settings())) << qPrintable(quillstack.log()); }
    virtual QByteArray settings() const { return R"({"hasCompletedOnboarding": true, "autoPaste": true})"; }

    static void xdotool(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
    }

    // Shows the panel over `window` with the hot key and picks its first row with Return; the
    // focus goes back to `window`.
    void pickNewest(quint32 window) {
        const qsizetype shownBefore = quillstack.log().count(QStringLiteral("panel shown"));
        xdotool({"key", "--clearmodifiers", "shift+super+v"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.log().count(QStringLiteral("panel shown")) > shownBefore; }, 10000))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TestSession::hasInputFocus(window); }, 10000));
        xdotool({"key", "Return"});
        ASSERT_TRUE(TestSession::waitForInputFocus(window)) << qPrintable(quillstack.log());
    }

    RunningQuillstack quillstack;
};

TEST_F(TerminalPasteEndToEnd, APickPastesIntoTerminalsWithTheirOwnPasteKey) {
    const struct {
        const char* name;
        TestTerminal::Kind kind;
    } cases[] = {
        {"xterm", TestTerminal::Kind::xterm},
        {"xfce4-terminal", TestTerminal::Kind::xfce4Terminal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A command line, as developers paste them: quotes, a pipe, a dollar sign.
        const QByteArray command = "grep -rn 'paste key' src | sort -u # $HOME " + QByteArray(c.name);
        ASSERT_TRUE(quillstack.copyIntoHistory(command)) << qPrintable(quillstack.log());
        TestTerminal terminal;
        ASSERT_TRUE(terminal.start(c.kind));
        ASSERT_NO_FATAL_FAILURE(pickNewest(terminal.window));
        EXPECT_TRUE(terminal.receives(command)) << qPrintable(quillstack.log());
        // Exactly once: nothing else arrives later.
        QTest::qWait(500);
        EXPECT_TRUE(terminal.receives(command, 0));
    }
}

TEST_F(TerminalPasteEndToEnd, APickStillPastesIntoATextFieldWithCtrlV) {
    ASSERT_TRUE(quillstack.copyIntoHistory("into the field")) << qPrintable(quillstack.log());
    Child window(QStringLiteral(QS_TEST_WINDOW), {"--class", "qs-e2e,QsFieldTarget"});
    const quint32 windowId = window.waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
    ASSERT_NE(windowId, 0u);
    ASSERT_TRUE(TestSession::waitForInputFocus(windowId));
    ASSERT_NO_FATAL_FAILURE(pickNewest(windowId));
    EXPECT_EQ(window.waitForLine(QStringLiteral("text ")), QStringLiteral("into the field"))
        << qPrintable(window.lines()) << qPrintable(quillstack.log());
}

// Without automatic pasting the pick only copies; the user pastes with the terminal's own key. xterm
// pastes PRIMARY with it, so the item must be there too, not what the user selected last.
class TerminalPasteByHandEndToEnd : public TerminalPasteEndToEnd {
protected:
    QByteArray settings() const override { return R"({"hasCompletedOnboarding": true, "autoPaste": false})"; }
};

TEST_F(TerminalPasteByHandEndToEnd, ShiftInsertInXtermPastesThePick) {
    ASSERT_TRUE(quillstack.copyIntoHistory("picked, then pasted by hand")) << qPrintable(quillstack.log());
    TestTerminal terminal;
    ASSERT_TRUE(terminal.start(TestTerminal::Kind::xterm));
    // The user's last selection, which Shift+Insert would paste otherwise.
    QProcess select;
    select.start(QStringLiteral("xclip"), {"-selection", "primary"});
    select.write("selected earlier");
    select.closeWriteChannel();
    ASSERT_TRUE(select.waitForFinished(5000));
    ASSERT_NO_FATAL_FAILURE(pickNewest(terminal.window));
    // That nothing arrives within a while is what is checked.
    QTest::qWait(500);
    EXPECT_TRUE(terminal.receives("", 0)) << "nothing is pasted without automatic pasting";
    xdotool({"key", "shift+Insert"});
    EXPECT_TRUE(terminal.receives("picked, then pasted by hand")) << qPrintable(quillstack.log());
}

} // namespace
