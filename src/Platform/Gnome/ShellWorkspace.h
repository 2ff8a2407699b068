#pragma once

#include "Platform/X11/FrontWindowWorkspace.h"

#include <QObject>

namespace Platform::Gnome {

class ShellExtension;

// The workspace of a GNOME session whose Shell runs Quillstack's extension: the application in front
// is the focused window's, a Wayland window's named by the desktop file the Shell ties it to (else
// its application id, as on other compositors), an X11 window's by the X11 workspace, which knows
// it better. Without the extension, and for everything else, it is the X11 workspace.
//
// A Wayland application handed the focus back (activate(), as the panel does when it goes) cannot be
// activated through X11: the Shell gives it the focus once our window goes. Until the Shell says
// where the focus went, that application is in front, not our window the Shell last named.
class ShellWorkspace : public X11::FrontWindowWorkspace {
public:
    ShellWorkspace(Workspace& x11, ShellExtension& shell);

    std::optional<RunningApplication> frontmostApplication() override;
    bool activate(const RunningApplication& application) override;

private:
    ShellExtension& m_shell;
    std::optional<RunningApplication> m_handedBack;
    QObject m_lifetime;
};

} // namespace Platform::Gnome
