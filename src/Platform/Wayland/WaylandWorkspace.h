#pragma once

#include "Platform/Workspace.h"
#include "Platform/X11/DesktopEntries.h"

namespace Platform::Wayland {

class ActiveWindowWatcher;

// The workspace of a Wayland session whose compositor names the window with the focus: the
// application in front is that window's, identified by its desktop file as on X11, whether it is a
// Wayland window or an X11 one (then the X11 workspace knows it better). Everything else is the X11
// workspace's.
class WaylandWorkspace : public Workspace {
public:
    WaylandWorkspace(Workspace& x11, ActiveWindowWatcher& windows) : m_x11(x11), m_windows(windows) {}

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override { return m_x11.runningApplications(); }
    bool activate(const RunningApplication& application) override { return m_x11.activate(application); }
    bool openUrl(const QUrl& url) override { return m_x11.openUrl(url); }
    bool openFiles(const QStringList& paths, const QString& desktopId) override {
        return m_x11.openFiles(paths, desktopId);
    }
    std::optional<DesktopApplication> application(const QString& desktopId) override {
        return m_x11.application(desktopId);
    }

private:
    Workspace& m_x11;
    ActiveWindowWatcher& m_windows;
    X11::DesktopEntryIndex m_entries;
};

} // namespace Platform::Wayland
