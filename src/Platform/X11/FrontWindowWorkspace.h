#pragma once

#include "Platform/Workspace.h"
#include "Platform/X11/DesktopEntries.h"

namespace Platform::X11 {

// The workspace of a Wayland session where someone names the window in front better than the X11
// server can (the compositor, or GNOME's Shell): the subclass says which application is in front,
// and everything else is the X11 workspace's.
class FrontWindowWorkspace : public Workspace {
public:
    explicit FrontWindowWorkspace(Workspace& x11) : m_x11(x11) {}

    QList<RunningApplication> runningApplications() override { return m_x11.runningApplications(); }
    bool activate(const RunningApplication& application) override { return m_x11.activate(application); }
    bool openUrl(const QUrl& url) override { return m_x11.openUrl(url); }
    bool openFiles(const QStringList& paths, const QString& desktopId) override {
        return m_x11.openFiles(paths, desktopId);
    }
    std::optional<DesktopApplication> application(const QString& desktopId) override {
        return m_x11.application(desktopId);
    }

protected:
    Workspace& x11() { return m_x11; }
    // A Wayland window's application, identified by its desktop file as on X11: the file of
    // `desktopId` where one is known, else the one its application id (`appId`) names, by file name
    // or as the class an entry's StartupWMClass gives. Without one, named by `desktopId` (else
    // `appId`) and `name` (else that id).
    RunningApplication waylandApplication(const QString& desktopId, const QString& appId,
                                          const QString& name = {});

private:
    Workspace& m_x11;
    DesktopEntryIndex m_entries;
};

} // namespace Platform::X11
