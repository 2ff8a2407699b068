#pragma once

#include "Platform/Wayland/ActiveWindowWatcher.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct org_kde_plasma_window;
struct org_kde_plasma_window_management;

namespace Platform::Wayland {

// Every window and which of them is active, as KWin tells through its Plasma window management. KWin
// offers the protocol only to a program whose installed desktop entry lists it in
// X-KDE-Wayland-Interfaces and whose executable the entry's Exec names.
class PlasmaWindows : public ActiveWindowWatcher {
public:
    // Nothing when the compositor does not offer the protocol to us, or too old a version of it.
    static std::unique_ptr<PlasmaWindows> create(WaylandConnection& connection);
    ~PlasmaWindows() override;

    std::optional<QString> activeAppId() const override;

private:
    struct Window {
        org_kde_plasma_window* handle = nullptr;
        QString appId;
        bool active = false;
    };

    PlasmaWindows(WaylandConnection& connection, org_kde_plasma_window_management* management);
    Window* find(org_kde_plasma_window* handle);

    static void onWindowWithUuid(void* data, org_kde_plasma_window_management*, uint32_t id,
                                 const char* uuid);
    static void onAppId(void* data, org_kde_plasma_window* handle, const char* appId);
    static void onState(void* data, org_kde_plasma_window* handle, uint32_t flags);
    static void onUnmapped(void* data, org_kde_plasma_window* handle);

    WaylandConnection& m_connection;
    org_kde_plasma_window_management* m_management = nullptr;
    QList<std::shared_ptr<Window>> m_windows;
};

} // namespace Platform::Wayland
