#include "Platform/Wayland/WaylandWorkspace.h"

#include "Platform/Wayland/ActiveWindowWatcher.h"

namespace Platform::Wayland {

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() {
    const std::optional<QString> appId = m_windows.activeAppId();
    std::optional<RunningApplication> x11 = m_x11.frontmostApplication();
    if (!appId)
        return x11;
    // An X11 window in front is listed with its WM_CLASS as application id.
    if (x11 && (x11->windowClass.compare(*appId, Qt::CaseInsensitive) == 0 ||
                x11->desktopId.compare(*appId, Qt::CaseInsensitive) == 0))
        return x11;
    // A Wayland window: its application id names its desktop file (by file name, or as the class
    // an entry's StartupWMClass gives).
    RunningApplication application;
    std::optional<X11::DesktopEntry> entry = m_entries.byId(*appId);
    if (!entry)
        entry = m_entries.byWindowClass(*appId, *appId);
    if (entry) {
        application.desktopId = entry->id;
        application.name = entry->name;
        application.iconName = entry->icon;
    } else {
        application.desktopId = *appId;
        application.name = *appId;
    }
    return application;
}

} // namespace Platform::Wayland
