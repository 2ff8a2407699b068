#pragma once

#include "Platform/X11/FrontWindowWorkspace.h"

namespace Platform::Wayland {

class ActiveWindowWatcher;

// The workspace of a Wayland session whose compositor names the window with the focus: the
// application in front is that window's, identified by its desktop file as on X11, whether it is a
// Wayland window or an X11 one (then the X11 workspace knows it better). Everything else is the X11
// workspace's.
class WaylandWorkspace : public X11::FrontWindowWorkspace {
public:
    WaylandWorkspace(Workspace& x11, ActiveWindowWatcher& windows)
        : FrontWindowWorkspace(x11), m_windows(windows) {}

    std::optional<RunningApplication> frontmostApplication() override;

private:
    ActiveWindowWatcher& m_windows;
};

} // namespace Platform::Wayland
