#include "Platform/Wayland/WaylandWorkspace.h"

#include "Platform/Wayland/ActiveWindowWatcher.h"

namespace Platform::Wayland {

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() {
    const std::optional<QString> appId = m_windows.activeAppId();
    std::optional<RunningApplication> front = x11().frontmostApplication();
    if (!appId)
        return front;
    // An X11 window in front is listed with its WM_CLASS as application id.
    if (front && (front->windowClass.compare(*appId, Qt::CaseInsensitive) == 0 ||
                  front->desktopId.compare(*appId, Qt::CaseInsensitive) == 0))
        return front;
    // A Wayland window: its application id names its desktop file.
    return waylandApplication(*appId, *appId);
}

} // namespace Platform::Wayland
