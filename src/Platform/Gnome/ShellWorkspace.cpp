#include "Platform/Gnome/ShellWorkspace.h"

#include "Platform/Gnome/ShellExtension.h"

#include <QCoreApplication>

namespace Platform::Gnome {
namespace {

// The Shell names a window of this program, or none: our panel has the focus, or has just gone.
bool namesNoOtherWindow(const std::optional<ShellWindow>& focused) {
    return !focused || focused->pid == QCoreApplication::applicationPid();
}

} // namespace

ShellWorkspace::ShellWorkspace(Workspace& x11, ShellExtension& shell)
    : FrontWindowWorkspace(x11), m_shell(shell) {
    QObject::connect(&m_shell, &ShellExtension::focusChanged, &m_lifetime, [this] {
        if (!namesNoOtherWindow(m_shell.focusedWindow()))
            m_handedBack.reset();
    });
}

std::optional<RunningApplication> ShellWorkspace::frontmostApplication() {
    if (m_shell.state() != ShellExtension::State::running)
        return x11().frontmostApplication();
    const std::optional<ShellWindow>& focused = m_shell.focusedWindow();
    if (m_handedBack && namesNoOtherWindow(focused))
        return m_handedBack;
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

bool ShellWorkspace::activate(const RunningApplication& application) {
    if (application.window != 0 || m_shell.state() != ShellExtension::State::running)
        return x11().activate(application);
    m_handedBack = application;
    return false;
}

} // namespace Platform::Gnome
