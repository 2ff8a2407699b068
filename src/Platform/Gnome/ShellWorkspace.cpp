#include "Platform/Gnome/ShellWorkspace.h"

#include "Platform/Gnome/ShellExtension.h"

namespace Platform::Gnome {

std::optional<RunningApplication> ShellWorkspace::frontmostApplication() {
    if (m_shell.state() != ShellExtension::State::running)
        return x11().frontmostApplication();
    const std::optional<ShellWindow>& focused = m_shell.focusedWindow();
    // No window has the focus (the Shell's overview or a menu of its own has the keys): what the X11
    // server last called active is not in front.
    if (!focused)
        return std::nullopt;
    if (!focused->wayland)
        return x11().frontmostApplication();
    RunningApplication application =
        waylandApplication(focused->desktopId, focused->windowClass, focused->name);
    application.pid = focused->pid;
    application.windowClass = focused->windowClass;
    return application;
}

} // namespace Platform::Gnome
