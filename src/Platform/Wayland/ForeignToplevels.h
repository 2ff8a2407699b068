#pragma once

#include "Platform/Wayland/ActiveWindowWatcher.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct wl_array;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace Platform::Wayland {

// The toplevel windows of every Wayland client and which of them has the focus, where the compositor
// tells (wlroots compositors, through foreign toplevel management). Follows the compositor's events
// on the connection's thread.
class ForeignToplevels : public ActiveWindowWatcher {
public:
    // Nothing when the compositor does not offer the protocol.
    static std::unique_ptr<ForeignToplevels> create(WaylandConnection& connection);
    ~ForeignToplevels() override;

    std::optional<QString> activeAppId() const override;

private:
    struct Toplevel {
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        // As of the last `done`, and as announced since.
        QString appId;
        bool activated = false;
        QString pendingAppId;
        bool pendingActivated = false;
    };

    ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager);
    Toplevel* find(zwlr_foreign_toplevel_handle_v1* handle);

    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle);
    static void onManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1*);
    static void onAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId);
    static void onState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state);
    static void onDone(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

    WaylandConnection& m_connection;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    QList<std::shared_ptr<Toplevel>> m_toplevels;
};

} // namespace Platform::Wayland
