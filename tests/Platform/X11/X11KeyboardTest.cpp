// Synthetic paste keys, the global key monitor and the trust check against the real server, with a
// test window of our own receiving the keys and xdotool typing like a user; and every facility
// without a server.
#include "Platform/X11/X11AccessibilityTrust.h"
#include "Platform/X11/X11FocusedElementLocator.h"
#include "Platform/X11/X11GlobalKeyMonitor.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/X11SyntheticKeyboard.h"
#include "Platform/X11/X11Workspace.h"
#include "TestSession.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

using Platform::KeyRelease;
using Platform::PasteKey;
using TestSession::Child;

namespace {

class X11KeyboardTest : public ::testing::Test {
protected:
    // A test window in front, with its text field focused.
    void openWindow() {
        window.start(QStringLiteral(QS_TEST_WINDOW), {"--class", "paste-target,PasteTarget"});
        const auto id = window.waitForLine(QStringLiteral("window "));
        ASSERT_TRUE(id.has_value());
        ASSERT_TRUE(TestSession::waitUntil([&] {
            const auto front = workspace.frontmostApplication();
            return front && front->window == id->toUInt();
        }));
        ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
    }

    static void xdotool(const QStringList& arguments) {
        Child tool(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForExit());
    }

    // Collects the releases the monitor reports until `count` arrived.
    std::vector<KeyRelease> releasesAfter(const QStringList& xdotoolArguments, std::size_t count) {
        releases.clear();
        xdotool(xdotoolArguments);
        TestSession::waitUntil([&] { return releases.size() >= count; });
        return releases;
    }

    Platform::X11::X11Workspace workspace;
    Platform::X11::X11GlobalKeyMonitor monitor;
    Child window;
    std::vector<KeyRelease> releases;
};

TEST_F(X11KeyboardTest, SyntheticPasteTypesCtrlVIntoTheFocusedWindow) {
    Platform::X11::X11Pasteboard pasteboard;
    ASSERT_NO_FATAL_FAILURE(openWindow());
    pasteboard.writeString(QStringLiteral("pasted once"));

    Platform::X11::X11SyntheticKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    ASSERT_TRUE(keyboard.postPaste(PasteKey::controlV));
    EXPECT_EQ(window.waitForLine(QStringLiteral("text ")), QStringLiteral("pasted once"));
}

TEST_F(X11KeyboardTest, SyntheticPasteReleasesModifiersStillHeld) {
    Platform::X11::X11Pasteboard pasteboard;
    ASSERT_NO_FATAL_FAILURE(openWindow());
    pasteboard.writeString(QStringLiteral("despite shift and alt"));
    // The user still holds the hot key's modifiers; Ctrl+Shift+Alt+V would not paste.
    xdotool({"keydown", "shift", "keydown", "alt"});

    Platform::X11::X11SyntheticKeyboard keyboard;
    ASSERT_TRUE(keyboard.postPaste(PasteKey::controlV));
    EXPECT_EQ(window.waitForLine(QStringLiteral("text ")), QStringLiteral("despite shift and alt"));
    xdotool({"keyup", "shift", "keyup", "alt"});
}

TEST_F(X11KeyboardTest, MonitorReportsThePasteKeysReleases) {
    ASSERT_TRUE(monitor.start([this](const KeyRelease& release) { releases.push_back(release); }));
    EXPECT_TRUE(monitor.isRunning());

    // Each paste key held as people type it (the key released while the modifiers are still held),
    // and tapped at once, as a quick hand or a tool types it: "xdotool key" lets go of the keys in
    // the order it pressed them, the modifier before the key. What counts is what was held when the
    // key went down. Every key of the chord is released once (xdotool may report the release of a
    // modifier twice).
    struct Case {
        QStringList typed;
        std::size_t releases;
        KeyRelease::Key key;
        bool control;
        bool shift;
    };
    const Case cases[] = {
        {{"keydown", "ctrl", "keydown", "v", "keyup", "v", "keyup", "ctrl"},
         2,
         KeyRelease::Key::v,
         true,
         false},
        {{"keydown", "ctrl", "keydown", "shift", "keydown", "v", "keyup", "v", "keyup", "shift", "keyup",
          "ctrl"},
         3,
         KeyRelease::Key::v,
         true,
         true},
        {{"keydown", "shift", "keydown", "Insert", "keyup", "Insert", "keyup", "shift"},
         2,
         KeyRelease::Key::insert,
         false,
         true},
        {{"key", "--delay", "0", "ctrl+v"}, 2, KeyRelease::Key::v, true, false},
        {{"key", "--delay", "0", "ctrl+shift+v"}, 3, KeyRelease::Key::v, true, true},
        {{"key", "--delay", "0", "shift+Insert"}, 2, KeyRelease::Key::insert, false, true},
        {{"keydown", "ctrl", "keydown", "v", "keyup", "ctrl", "keyup", "v"},
         2,
         KeyRelease::Key::v,
         true,
         false},
        // V pressed before Ctrl: the application saw a V, no paste.
        {{"keydown", "v", "keydown", "ctrl", "keyup", "v", "keyup", "ctrl"},
         2,
         KeyRelease::Key::v,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.join(u' ').toStdString());
        const auto seen = releasesAfter(c.typed, c.releases);
        ASSERT_GE(seen.size(), c.releases);
        const auto ending =
            std::find_if(seen.begin(), seen.end(), [&](const KeyRelease& r) { return r.key == c.key; });
        ASSERT_NE(ending, seen.end());
        EXPECT_EQ(ending->controlHeld, c.control);
        EXPECT_EQ(ending->shiftHeld, c.shift);
        EXPECT_EQ(ending->keysym,
                  static_cast<std::uint32_t>(c.key == KeyRelease::Key::v ? XKB_KEY_v : XKB_KEY_Insert));
        // The modifiers' own releases end no paste.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                [](const KeyRelease& r) { return r.key != KeyRelease::Key::other; }),
                  1);
    }

    // V alone is not a paste.
    const auto seen = releasesAfter({"key", "v"}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].keysym, static_cast<std::uint32_t>(XKB_KEY_v));
    EXPECT_FALSE(seen[0].completes(PasteKey::controlV));

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    releases.clear();
    xdotool({"key", "ctrl+v"});
    TestSession::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(releases.empty());
}

TEST_F(X11KeyboardTest, MonitorCountsACtrlHeldBeforeItStarted) {
    xdotool({"keydown", "ctrl"});
    ASSERT_TRUE(monitor.start([this](const KeyRelease& release) { releases.push_back(release); }));
    const auto seen = releasesAfter({"key", "v"}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].completes(PasteKey::controlV));
    xdotool({"keyup", "ctrl"});
}

// Each synthetic paste key arrives as that key: the monitor, which sees what the server delivers,
// reports the release that ends it, with no other modifier held.
TEST_F(X11KeyboardTest, SyntheticPasteKeysArriveAsTyped) {
    ASSERT_TRUE(monitor.start([this](const KeyRelease& release) { releases.push_back(release); }));
    Platform::X11::X11SyntheticKeyboard keyboard;
    const std::pair<PasteKey, KeyRelease::Key> cases[] = {
        {PasteKey::controlV, KeyRelease::Key::v},
        {PasteKey::controlShiftV, KeyRelease::Key::v},
        {PasteKey::shiftInsert, KeyRelease::Key::insert},
    };
    for (const auto& [paste, key] : cases) {
        SCOPED_TRACE(int(paste));
        releases.clear();
        ASSERT_TRUE(keyboard.postPaste(paste));
        ASSERT_TRUE(TestSession::waitUntil([&] {
            return std::any_of(releases.begin(), releases.end(),
                               [&](const KeyRelease& r) { return r.key == key; });
        }));
        const auto ending =
            std::find_if(releases.begin(), releases.end(), [&](const KeyRelease& r) { return r.key == key; });
        EXPECT_TRUE(ending->completes(paste));
        EXPECT_EQ(ending->controlHeld, paste != PasteKey::shiftInsert);
        EXPECT_EQ(ending->shiftHeld, paste != PasteKey::controlV);
    }
}

TEST_F(X11KeyboardTest, HandlerMayStopTheMonitor) {
    int calls = 0;
    ASSERT_TRUE(monitor.start([&](const KeyRelease&) {
        ++calls;
        monitor.stop();
    }));
    xdotool({"key", "a", "key", "b"});
    TestSession::waitUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 1);
}

TEST(X11AccessibilityTrust, AnX11SessionWithXTestIsTrusted) {
    EXPECT_TRUE(Platform::X11::X11AccessibilityTrust().isTrusted());
}

} // namespace

namespace {

// Every facility answers "no" without an X server (a pure Wayland session), and none blocks.
TEST(X11WithoutAServer, EveryFacilityDeclines) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":999");
    EXPECT_FALSE(Platform::X11::X11AccessibilityTrust().isTrusted());
    Platform::X11::X11SyntheticKeyboard keyboard;
    EXPECT_FALSE(keyboard.postPaste(PasteKey::controlV));
    Platform::X11::X11GlobalKeyMonitor monitor;
    EXPECT_FALSE(monitor.start([](const KeyRelease&) {}));
    EXPECT_FALSE(monitor.isRunning());
    Platform::X11::X11Workspace workspace;
    EXPECT_FALSE(workspace.frontmostApplication().has_value());
    EXPECT_TRUE(workspace.runningApplications().isEmpty());
    Platform::X11::X11Pasteboard pasteboard;
    EXPECT_FALSE(pasteboard.isValid());
    const QFuture<Platform::PasteboardClip> read = pasteboard.read();
    EXPECT_TRUE(read.isFinished());
    EXPECT_FALSE(read.result().string.has_value());
    EXPECT_FALSE(Platform::X11::X11FocusedElementLocator::locate(std::chrono::milliseconds(500)).has_value());
    qputenv("DISPLAY", display);
}

} // namespace
