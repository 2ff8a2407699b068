#pragma once

#include <QProcessEnvironment>

namespace Platform {

// Whether the desktop session is a Wayland one (XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY
// is set). There Quillstack still runs on X11 through XWayland, where a global key grab fires only
// while an X11 window has the focus and synthetic keys reach only X11 windows.
bool isWaylandSession(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// How this session's clipboard is reached.
enum class ClipboardPath {
    // The X server's clipboard, in an X11 session.
    X11,
    // XWayland's clipboard, in a Wayland session whose compositor offers no data control: it holds
    // a Wayland app's copy when the compositor hands it over.
    XWayland,
    // The Wayland clipboard through the compositor's data control, beside XWayland's.
    DataControl,
};

struct ClipboardSession {
    ClipboardPath path = ClipboardPath::X11;
    // The compositor names the Wayland window in front, so a Wayland copy has a source app.
    bool namesWaylandApps = false;
};

// What start-up found; until it is set, what the environment suggests (no data control).
ClipboardSession clipboardSession();
void setClipboardSession(const ClipboardSession& session);

// Where the user binds keys of their own to a command, such as the one that opens the history from
// any window: in sway's configuration file, sway having no keyboard settings (its programs find its
// IPC socket in SWAYSOCK, and a display manager names it in XDG_CURRENT_DESKTOP); else in the
// desktop's keyboard settings.
enum class CommandKeys { desktopSettings, swayConfiguration };
CommandKeys commandKeys(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Whether automatic pasting reaches Wayland windows too (the compositor offers a keyboard for it and
// names the window in front), as start-up found; false until set.
bool pastesIntoWaylandWindows();
void setPastesIntoWaylandWindows(bool reached);

} // namespace Platform
