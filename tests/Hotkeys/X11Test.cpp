/*
 * Drives the global hotkey layer against a live X server: each test registers a name through the
 * X11 backend, presses keys with the xdotool program and counts the key-down and key-up callbacks
 * the library delivers. The fixture installs in-memory settings storage and the backend before
 * each test. Afterwards it removes handlers, disables every name it declared and clears the
 * backend, so no registration carries into the next test. Helpers also toggle lock keys, hold a
 * competing grab from a separate helper process, and reload layouts with setxkbmap to check
 * reported conflicts, retries and layout-dependent key names.
 */
#include <Hotkeys/Hotkeys.h>
#include <Hotkeys/X11/X11HotkeyBackend.h>
#include <Hotkeys/X11/X11Keyboard.h>

#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Hotkeys;
using ::testing::HasSubstr;

namespace {

// The shortcut most tests register; kXKeyV and kShiftSuper are the same combination in X terms, a
// keycode plus a core modifier mask, for the competing grab.
const Shortcut kShowHistory(Key::v, ModifierFlag::Shift | ModifierFlag::Command);
constexpr quint32 kXKeyV = 55;
constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// A failing ASSERT inside a void helper returns only from the helper, so the calling test goes on
// and usually then fails on its own wait as well.
void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

// The exit code must be 0; the joined arguments in the message tell which layout change failed.
void setxkbmap(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), arguments), 0)
        << arguments.join(' ').toStdString();
}

// The lock modifiers currently on (Lock, and Num Lock's Mod2 on the default map).
uint16_t lockState() {
    xcb_connection_t* connection = X11Keyboard::connection();
    // The pointer query on the first screen's root window is used only for its mask, which carries
    // the modifier state the server currently holds.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    // A failed query gives a null reply, counted as no lock on; free() on null does nothing.
    const uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    // Keeps only the two lock bits: Lock|Shift|Mod2 becomes Lock|Mod2, and plain Shift gives 0.
    return mask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
}

// Turns a lock key on for the scope and off again, whatever the test does.
class LockKeyOn {
public:
    LockKeyOn(const char* keysym, uint16_t mask) : m_keysym(keysym) {
        xdotool({"key", m_keysym});
        // Waits until the server reports the given bit, so the following key press does not race
        // the toggle.
        EXPECT_TRUE(QTest::qWaitFor([mask] { return (lockState() & mask) != 0; }));
    }
    // A second press toggles the lock off again; this runs on every exit from the scope, including
    // an ASSERT that returns early, and its exit code is not checked.
    ~LockKeyOn() { QProcess::execute(QStringLiteral("xdotool"), {"key", m_keysym}); }

private:
    QString m_keysym;
};

// Another program holding a key grab on the root window.
class OtherGrabber {
public:
    // The helper takes the keycode and modifier mask as decimal arguments; only output starting
    // with "grabbed" within 5 s counts, and any other output, or none, leaves grabbed() false.
    OtherGrabber(xcb_keycode_t keycode, uint16_t modifiers) {
        m_process.start(QStringLiteral(QS_GRAB_HELPER),
                        {QString::number(keycode), QString::number(modifiers)});
        m_process.waitForReadyRead(5000);
        m_grabbed = m_process.readAllStandardOutput().startsWith("grabbed");
    }
    ~OtherGrabber() { quit(); }
    bool grabbed() const { return m_grabbed; }
    // Closes the helper's standard input and waits up to 5 s for it to exit, which ends its grab;
    // once it has stopped, later calls, including the destructor's, return at once.
    void quit() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    bool m_grabbed = false;
};

class HotkeysX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a connection there is no X server, and the assert stops the test before anything
        // is registered.
        ASSERT_TRUE(X11Keyboard::connection()) << "needs the X11 test session";
        setStorage(std::make_shared<MemorySettingsStorage>());
        GlobalHotkeys::setBackend(X11HotkeyBackend::create());
    }

    // The order is handlers first, then the declared names, then the backend, so the names are
    // disabled while the X11 backend is still installed.
    void TearDown() override {
        removeAllHandlers();
        disable(used);
        GlobalHotkeys::setBackend(nullptr);
    }

    Name name(const QString& rawValue, std::optional<Shortcut> defaultShortcut) {
        Name declared(rawValue, defaultShortcut);
        // Remembered so TearDown can disable every name the test declared.
        used.append(declared);
        return declared;
    }

    // Counts the presses and releases of a name.
    void count(const Name& counted) {
        // Both handlers capture the fixture, which is why TearDown removes them before the fixture
        // goes away.
        onKeyDown(counted, [this] { ++downs; });
        onKeyUp(counted, [this] { ++ups; });
    }

    bool waitForUps(int expected) {
        // Waits up to 3 s for at least the expected count, then requires it exactly, so a surplus
        // already counted when the wait ends fails: expecting 1 with ups at 2 gives false.
        return QTest::qWaitFor([&] { return ups >= expected; }, 3000) && ups == expected;
    }

    QList<Name> used;
    int downs = 0;
    int ups = 0;
};

} // namespace

// Two full press-and-release cycles must give exactly one down and one up each.
TEST_F(HotkeysX11Test, ShortcutFiresOncePerPress) {
    const Name showHistory = name("showHistory", kShowHistory);
    count(showHistory);
    EXPECT_TRUE(isEnabled(showHistory));
    xdotool({"key", "shift+super+v"});
    ASSERT_TRUE(waitForUps(1));
    EXPECT_EQ(downs, 1);
    xdotool({"key", "shift+super+v"});
    ASSERT_TRUE(waitForUps(2));
    EXPECT_EQ(downs, 2);
}

TEST_F(HotkeysX11Test, LockKeysDoNotDisableTheShortcut) {
    const Name showHistory = name("showHistory", kShowHistory);
    count(showHistory);
    {
        // Num Lock adds Mod2 to the key event's state; the shortcut must still fire.
        LockKeyOn numLock("Num_Lock", XCB_MOD_MASK_2);
        xdotool({"key", "shift+super+v"});
        ASSERT_TRUE(waitForUps(1));
        // Declared after the first press, so the second press happens with both Num Lock and Caps
        // Lock on.
        LockKeyOn capsLock("Caps_Lock", XCB_MOD_MASK_LOCK);
        xdotool({"key", "shift+super+v"});
        ASSERT_TRUE(waitForUps(2));
    }
    EXPECT_EQ(downs, 2);
    // Both guards have left scope, so both locks were toggled back off and the mask returns to 0.
    EXPECT_TRUE(QTest::qWaitFor([] { return lockState() == 0; }));
}

TEST_F(HotkeysX11Test, HoldingTheKeyGivesOneKeyUp) {
    const Name showHistory = name("showHistory", kShowHistory);
    count(showHistory);
    xdotool({"keydown", "shift+super+v"});
    // Held past the delay, the server repeats the key, yet the counts below expect a single down
    // and up.
    QTest::qWait(1200); // past the auto-repeat delay
    // Modifiers are let go first: the release still ends the press.
    xdotool({"keyup", "shift+super+v"});
    ASSERT_TRUE(waitForUps(1));
    // A while for a wrong second key-up to arrive: that none does is the check.
    QTest::qWait(100);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 1);
}

TEST_F(HotkeysX11Test, ShortcutHeldByAnotherProgramIsReportedAndRetried) {
    OtherGrabber other(kXKeyV, kShiftSuper);
    // The helper holds the same key and mask first, so the probe must report the shortcut as
    // taken.
    ASSERT_TRUE(other.grabbed());
    EXPECT_TRUE(GlobalHotkeys::isUsedBySystem(kShowHistory));

    // The refusal is printed to standard output, captured here to check its message.
    testing::internal::CaptureStdout();
    const Name showHistory = name("showHistory", kShowHistory);
    count(showHistory); // each new registration retries, and is refused again
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Error registering hotkey ⇧⌘V: 10\n"));
    EXPECT_FALSE(isEnabled(showHistory));

    other.quit();
    // The keyboard mapping changes (here: the same layout loaded again): the grab is retried.
    setxkbmap({"-layout", "us"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return isEnabled(showHistory); }, 3000));
    EXPECT_FALSE(GlobalHotkeys::isUsedBySystem(kShowHistory)); // ours now, and never probed
    xdotool({"key", "shift+super+v"});
    EXPECT_TRUE(waitForUps(1));
}

TEST_F(HotkeysX11Test, ProbingAFreeShortcutLeavesItFree) {
    const Shortcut free(Key::k, ModifierFlag::Control | ModifierFlag::Option | ModifierFlag::Command);
    // Probing must not leave a grab behind: the helper's grab of keycode 45 with Control, Mod1 and
    // Mod4 succeeding afterwards is the check.
    EXPECT_FALSE(GlobalHotkeys::isUsedBySystem(free));
    OtherGrabber other(45, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    EXPECT_TRUE(other.grabbed());
}

TEST_F(HotkeysX11Test, KeyNamesFollowTheServerLayout) {
    const Shortcut commandY(Key::y, ModifierFlag::Command);
    EXPECT_EQ(commandY.presentableDescription(), QStringLiteral("⌘Y"));
    setxkbmap({"-layout", "de"});
    // Each description reflects the layout set just before it.
    EXPECT_EQ(commandY.presentableDescription(), QStringLiteral("⌘Z"));
    setxkbmap({"-layout", "ru,us"});
    EXPECT_EQ(commandY.presentableDescription(), QStringLiteral("⌘Y"));
    // Restores the us layout for the tests that follow.
    setxkbmap({"-layout", "us"});
}

TEST_F(HotkeysX11Test, OpenMenuTakesTheShortcutItself) {
    const Name showHistory = name("showHistory", kShowHistory);
    count(showHistory);
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([] { return isMenuOpen(); }));
    // While the menu is open the name reports disabled, yet the press made while the menu holds
    // the keyboard still reaches the handler once.
    EXPECT_FALSE(isEnabled(showHistory));
    QTest::qWait(200); // the menu grabs the keyboard once mapped
    xdotool({"key", "shift+super+v"});
    ASSERT_TRUE(waitForUps(1));
    EXPECT_EQ(downs, 1);
    menu.hide();
    // Hiding the menu enables the name again.
    EXPECT_TRUE(isEnabled(showHistory));
}

TEST_F(HotkeysX11Test, RecorderTakesRealKeyPressesAndRegistersAtOnce) {
    const Name recorded = name("recorded", std::nullopt);
    QWidget window;
    // The layout created on window takes the recorder as a child, so it is deleted with window.
    auto* recorder = new RecorderControl(recorded);
    (new QVBoxLayout(&window))->addWidget(recorder);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The click starts recording; the combination typed next is stored for the name, shown in the
    // recorder, ends recording and is registered at once.
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());

    xdotool({"key", "ctrl+alt+k"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return getShortcut(recorded).has_value(); }, 3000));
    const Shortcut controlOptionK(Key::k, ModifierFlag::Control | ModifierFlag::Option);
    EXPECT_EQ(getShortcut(recorded), controlOptionK);
    EXPECT_EQ(recorder->text(), QStringLiteral("⌃⌥K"));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(isEnabled(recorded));

    count(recorded);
    xdotool({"key", "ctrl+alt+k"});
    // The second press firing the handler shows the recorded shortcut is already live.
    EXPECT_TRUE(waitForUps(1));
}

TEST_F(HotkeysX11Test, ShortcutsX11CannotExpressAreRefused) {
    testing::internal::CaptureStdout();
    const Name withFn = name("withFn", Shortcut(Key::f1, ModifierFlag::Function | ModifierFlag::Command));
    const Name unknownKey = name("unknownKey", Shortcut(500, CarbonModifier::command));
    const std::string output = testing::internal::GetCapturedStdout();
    // Both refusals print the shortcut's description followed by the same code, and neither name
    // is enabled.
    EXPECT_THAT(output, HasSubstr("Error registering hotkey ⌘\U0001F310\uFE0EF1: 2\n"));
    EXPECT_THAT(output, HasSubstr("Error registering hotkey ⌘\uFFFD: 2\n"));
    EXPECT_FALSE(isEnabled(withFn));
    EXPECT_FALSE(isEnabled(unknownKey));
}
