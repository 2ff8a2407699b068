/*
 * Names a Wayland window's application from a desktop entry, looked up by desktop id first, then
 * by application id.
 */
#include "Platform/X11/FrontWindowWorkspace.h"

namespace Platform::X11 {

RunningApplication FrontWindowWorkspace::waylandApplication(const QString& desktopId, const QString& appId,
                                                            const QString& name) {
    std::optional<DesktopEntry> entry;
    if (!desktopId.isEmpty())
        entry = m_entries.byId(desktopId);
    // The application id serves as both arguments of the window-class lookup.
    if (!entry && !appId.isEmpty())
        entry = m_entries.byWindowClass(appId, appId);
    RunningApplication application;
    if (entry) {
        application.desktopId = entry->id;
        application.name = entry->name;
        application.iconName = entry->icon;
    } else {
        // Without an entry the icon stays empty; e.g. desktopId "" and appId "foot" with no name
        // give both id and name "foot".
        application.desktopId = desktopId.isEmpty() ? appId : desktopId;
        application.name = name.isEmpty() ? application.desktopId : name;
    }
    return application;
}

} // namespace Platform::X11
