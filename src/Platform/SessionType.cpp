/*
 * Reads the environment to tell Wayland from X11 and where command keys are bound, and keeps two
 * process-wide settings in function-local statics: the clipboard session chosen at start-up, and
 * whether pastes reach Wayland windows. Until a setter runs, its getter falls back to the
 * environment's guess or false.
 */
#include "SessionType.h"

#include <optional>

namespace Platform {

namespace {

std::optional<ClipboardSession>& chosenSession() {
    static std::optional<ClipboardSession> session;
    return session;
}

} // namespace

bool isWaylandSession(const QProcessEnvironment& environment) {
    // Either sign is enough, and "WAYLAND" in any case counts as well.
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(u"wayland", Qt::CaseInsensitive) ==
               0 ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

CommandKeys commandKeys(const QProcessEnvironment& environment) {
    // XDG_CURRENT_DESKTOP may hold several names joined by colons, such as "sway:wlroots", each
    // matched ignoring case.
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':');
    const bool sway = !environment.value(QStringLiteral("SWAYSOCK")).isEmpty() ||
                      desktops.contains(QStringLiteral("sway"), Qt::CaseInsensitive);
    return sway ? CommandKeys::swayConfiguration : CommandKeys::desktopSettings;
}

ClipboardSession clipboardSession() {
    if (chosenSession())
        return *chosenSession();
    ClipboardSession session;
    session.path = isWaylandSession() ? ClipboardPath::XWayland : ClipboardPath::X11;
    return session;
}

void setClipboardSession(const ClipboardSession& session) {
    chosenSession() = session;
}

namespace {
bool& waylandWindowsPasted() {
    static bool reached = false;
    return reached;
}
} // namespace

bool pastesIntoWaylandWindows() {
    return waylandWindowsPasted();
}

void setPastesIntoWaylandWindows(bool reached) {
    waylandWindowsPasted() = reached;
}

} // namespace Platform
