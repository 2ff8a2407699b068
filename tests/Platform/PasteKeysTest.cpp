// The paste key of the window in front, from the table of terminal emulators, and which key
// releases end each paste key.
#include "Platform/PasteKeys.h"
#include "Platform/GlobalKeyMonitor.h"
#include "Platform/Workspace.h"

#include <gtest/gtest.h>

using Platform::KeyRelease;
using Platform::PasteKey;
using Platform::RunningApplication;

namespace {

TEST(PasteKeys, TerminalsByDesktopIdOrWindowClass) {
    struct Case {
        const char* desktopId;
        const char* windowClass;
        PasteKey key;
    };
    const Case cases[] = {
        // The xterm family, by Debian's desktop files, by its own names, and by class alone (no
        // desktop file: the class stands in for the id).
        {"debian-xterm", "XTerm", PasteKey::shiftInsert},
        {"debian-uxterm", "UXTerm", PasteKey::shiftInsert},
        {"XTerm", "XTerm", PasteKey::shiftInsert},
        {"rxvt-unicode", "URxvt", PasteKey::shiftInsert},
        {"", "URxvt", PasteKey::shiftInsert},
        {"st-256color", "st-256color", PasteKey::shiftInsert},
        {"St", "St", PasteKey::shiftInsert},
        // Terminal emulators, by desktop-file id whatever their class, and by class whatever the id
        // (a desktop file of the user's own that starts one).
        {"xfce4-terminal", "Xfce4-terminal", PasteKey::controlShiftV},
        {"org.gnome.Terminal", "Gnome-terminal", PasteKey::controlShiftV},
        {"org.gnome.Console", "", PasteKey::controlShiftV},
        {"org.gnome.Ptyxis", "", PasteKey::controlShiftV},
        {"org.kde.konsole", "konsole", PasteKey::controlShiftV},
        {"com.gexperts.Tilix", "Tilix", PasteKey::controlShiftV},
        {"my-own-kitty", "kitty", PasteKey::controlShiftV},
        {"Alacritty", "Alacritty", PasteKey::controlShiftV},
        {"org.wezfurlong.wezterm", "org.wezfurlong.wezterm", PasteKey::controlShiftV},
        {"footclient", "", PasteKey::controlShiftV},
        {"terminator", "Terminator", PasteKey::controlShiftV},
        {"mate-terminal", "Mate-terminal", PasteKey::controlShiftV},
        {"lxterminal", "Lxterminal", PasteKey::controlShiftV},
        {"qterminal", "qterminal", PasteKey::controlShiftV},
        {"org.freedesktop.weston.wayland-terminal", "", PasteKey::controlShiftV},
        // Everything else, near misses included: ids are compared exactly, names whole.
        {"org.gnome.TextEditor", "Gnome-text-editor", PasteKey::controlV},
        {"firefox-esr", "firefox-esr", PasteKey::controlV},
        {"", "", PasteKey::controlV},
        {"org.gnome.terminal", "", PasteKey::controlV},
        {"xfce4-terminal-settings", "Xfce4-terminal-settings", PasteKey::controlV},
        {"org.gnome.Terminal.Preferences", "", PasteKey::controlV},
        {"xterm-launcher", "", PasteKey::controlV},
        {"", "gnome-terminal-server", PasteKey::controlV},
        {"stterm", "", PasteKey::controlV},
        {"com.example.xterm", "", PasteKey::controlV},
    };
    for (const Case& c : cases) {
        RunningApplication application;
        application.desktopId = QString::fromLatin1(c.desktopId);
        application.windowClass = QString::fromLatin1(c.windowClass);
        EXPECT_EQ(Platform::pasteKeyOf(application), c.key) << c.desktopId << " / " << c.windowClass;
    }
}

// The id alone, as a clip's source application is stored.
TEST(PasteKeys, TerminalEmulatorsById) {
    const std::pair<const char*, bool> cases[] = {
        {"debian-xterm", true},
        {"xfce4-terminal", true},
        {"org.kde.konsole", true},
        {"footclient", true},
        {"XTerm", true},
        {"Xfce4-terminal", true},
        {"org.gnome.terminal", false},
        {"my-own-kitty", false},
        {"firefox-esr", false},
        {"", false},
    };
    for (const auto& [id, terminal] : cases)
        EXPECT_EQ(Platform::isTerminalEmulator(QString::fromLatin1(id)), terminal) << id;
}

TEST(PasteKeys, WhichReleasesEndWhichPasteKey) {
    using Key = KeyRelease::Key;
    struct Case {
        Key key;
        bool control;
        bool shift;
        bool controlV;
        bool controlShiftV;
        bool shiftInsert;
    };
    const Case cases[] = {
        {Key::v, true, false, true, false, false},
        // Extra modifiers do not matter: Ctrl+Shift+V ends a Ctrl+V too.
        {Key::v, true, true, true, true, false},
        {Key::v, false, true, false, false, false},
        {Key::v, false, false, false, false, false},
        {Key::insert, false, true, false, false, true},
        {Key::insert, true, true, false, false, true},
        {Key::insert, true, false, false, false, false},
        {Key::insert, false, false, false, false, false},
        {Key::other, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        KeyRelease release;
        release.key = c.key;
        release.controlHeld = c.control;
        release.shiftHeld = c.shift;
        SCOPED_TRACE(testing::Message() << int(c.key) << " ctrl " << c.control << " shift " << c.shift);
        EXPECT_EQ(release.completes(PasteKey::controlV), c.controlV);
        EXPECT_EQ(release.completes(PasteKey::controlShiftV), c.controlShiftV);
        EXPECT_EQ(release.completes(PasteKey::shiftInsert), c.shiftInsert);
    }
}

} // namespace
