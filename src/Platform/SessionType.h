#pragma once

#include <QProcessEnvironment>

namespace Platform {

// Whether the desktop session is a Wayland one (XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY
// is set). There Quillstack still runs on X11 through XWayland, where a global key grab fires only
// while an X11 window has the focus and synthetic keys reach only X11 windows.
bool isWaylandSession(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace Platform
