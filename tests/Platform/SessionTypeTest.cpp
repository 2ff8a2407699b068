// Which sessions count as Wayland ones, from the variables the desktop sets.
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

} // namespace
