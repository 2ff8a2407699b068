#pragma once

#include "Platform/X11/FrontWindowWorkspace.h"

namespace Platform::Gnome {

class ShellExtension;

// The workspace of a GNOME session whose Shell runs Quillstack's extension: the application in front
// is the focused window's, a Wayland window's named by the desktop file the Shell ties it to (else
// its application id, as on other compositors), an X11 window's by the X11 workspace, which knows
// it better. Without the extension, and for everything else, it is the X11 workspace.
class ShellWorkspace : public X11::FrontWindowWorkspace {
public:
    ShellWorkspace(Workspace& x11, ShellExtension& shell) : FrontWindowWorkspace(x11), m_shell(shell) {}

    std::optional<RunningApplication> frontmostApplication() override;

private:
    ShellExtension& m_shell;
};

} // namespace Platform::Gnome
