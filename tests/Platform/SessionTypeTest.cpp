// Which sessions count as Wayland ones, and where keys are bound to a command, from the variables
// the desktop sets.
#include <Platform/SessionType.h>

#include <gtest/gtest.h>

namespace {

TEST(SessionType, AWaylandSessionIsKnownByItsTypeOrItsDisplay) {
    struct Case {
        const char* sessionType; // null: not set
        const char* waylandDisplay;
        bool wayland;
    };
    const Case cases[] = {
        {"wayland", nullptr, true}, {"Wayland", nullptr, true}, {nullptr, "wayland-0", true},
        {"x11", "wayland-0", true}, {"x11", nullptr, false},    {"tty", nullptr, false},
        {nullptr, nullptr, false},  {"x11", "", false},         {"", nullptr, false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        if (c.sessionType)
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.sessionType));
        if (c.waylandDisplay)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.waylandDisplay));
        EXPECT_EQ(Platform::isWaylandSession(environment), c.wayland)
            << (c.sessionType ? c.sessionType : "(unset)") << " / "
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)");
    }
}

// sway has no keyboard settings: its configuration file binds keys to commands. Its programs have
// its IPC socket; programs a display manager or a user's service manager starts may have only the
// desktop's name.
TEST(SessionType, KeysAreBoundToCommandsInSwaysConfigurationUnderSwayOnly) {
    using Platform::CommandKeys;
    struct Case {
        const char* swaySocket; // null: not set
        const char* currentDesktop;
        CommandKeys expected;
    };
    const Case cases[] = {
        {"/run/user/1000/sway-ipc.1000.42.sock", nullptr, CommandKeys::swayConfiguration},
        {nullptr, "sway", CommandKeys::swayConfiguration},
        {nullptr, "Sway", CommandKeys::swayConfiguration},
        {nullptr, "sway:wlroots", CommandKeys::swayConfiguration},
        {"", "KDE", CommandKeys::desktopSettings},
        {nullptr, "GNOME", CommandKeys::desktopSettings},
        {nullptr, "swaywm-like", CommandKeys::desktopSettings},
        {nullptr, nullptr, CommandKeys::desktopSettings},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
        if (c.swaySocket)
            environment.insert(QStringLiteral("SWAYSOCK"), QString::fromLatin1(c.swaySocket));
        if (c.currentDesktop)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(c.currentDesktop));
        EXPECT_EQ(Platform::commandKeys(environment), c.expected)
            << (c.swaySocket ? c.swaySocket : "(unset)") << " / "
            << (c.currentDesktop ? c.currentDesktop : "(unset)");
    }
}

} // namespace
