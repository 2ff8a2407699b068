/*
 * Tracks windows through Plasma window management, from version 13, where windows are announced by
 * uuid. create checks the advertised version before binding at exactly that version, then makes
 * two round trips: the first brings the announcements, the second the property events of the
 * window objects made while handling them. Each window gets a record and a listener. App id and
 * state events update the record at once and emit changed on each one. An unmapped window is
 * destroyed and its record dropped. activeAppId reads the records from first to last.
 */
#include "Platform/Wayland/PlasmaWindows.h"

#include "Platform/Wayland/WaylandConnection.h"

#include "plasma-window-management-client.h"

#include <wayland-client.h>

namespace Platform::Wayland {

namespace {

// Windows are announced by uuid from this version on; the earlier numeric ids are not used.
constexpr uint32_t uuidVersion = 13;
// The state flag of the active window.
constexpr uint32_t activeFlag = 1u << 0;

// These stubs fill listener slots whose events are not followed.
void ignoreUint(void*, org_kde_plasma_window_management*, uint32_t) {}
void ignoreArray(void*, org_kde_plasma_window_management*, wl_array*) {}
void ignoreString(void*, org_kde_plasma_window_management*, const char*) {}

void ignoreWindowString(void*, org_kde_plasma_window*, const char*) {}
void ignoreWindowInt(void*, org_kde_plasma_window*, int32_t) {}
void ignoreWindowUint(void*, org_kde_plasma_window*, uint32_t) {}
void ignoreWindow(void*, org_kde_plasma_window*) {}
void ignoreParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void ignoreGeometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
void ignoreMenu(void*, org_kde_plasma_window*, const char*, const char*) {}

} // namespace

std::unique_ptr<PlasmaWindows> PlasmaWindows::create(WaylandConnection& connection) {
    const WaylandConnection::Global* global =
        connection.global(org_kde_plasma_window_management_interface.name);
    // Binding at uuidVersion needs the compositor to offer at least that version, so an older one
    // yields nullptr here.
    if (!global || global->version < uuidVersion)
        return nullptr;
    auto* management = static_cast<org_kde_plasma_window_management*>(
        connection.bind(&org_kde_plasma_window_management_interface, uuidVersion));
    if (!management)
        return nullptr;
    std::unique_ptr<PlasmaWindows> windows(new PlasmaWindows(connection, management));
    // The windows that exist already are announced at once, then their properties.
    connection.roundTrip(std::chrono::seconds(2));
    // Window objects are only requested while the first round trip's events are handled, so their
    // app id and state come back only on this second one.
    connection.roundTrip(std::chrono::seconds(2));
    return windows;
}

PlasmaWindows::PlasmaWindows(WaylandConnection& connection, org_kde_plasma_window_management* management)
    : m_connection(connection), m_management(management) {
    // Only the last of the five events, a window announced by uuid, is handled.
    static const org_kde_plasma_window_management_listener listener{&ignoreUint, &ignoreUint, &ignoreArray,
                                                                    &ignoreString, &onWindowWithUuid};
    org_kde_plasma_window_management_add_listener(m_management, &listener, this);
}

PlasmaWindows::~PlasmaWindows() {
    for (const auto& window : std::as_const(m_windows))
        org_kde_plasma_window_destroy(window->handle);
    org_kde_plasma_window_management_destroy(m_management);
    m_connection.flush();
}

std::optional<QString> PlasmaWindows::activeAppId() const {
    // The first window in order of announcement that is active and has an app id; nullopt
    // otherwise.
    for (const auto& window : m_windows) {
        if (window->active && !window->appId.isEmpty())
            return window->appId;
    }
    return std::nullopt;
}

PlasmaWindows::Window* PlasmaWindows::find(org_kde_plasma_window* handle) {
    for (const auto& window : std::as_const(m_windows)) {
        if (window->handle == handle)
            return window.get();
    }
    return nullptr;
}

// The numeric id is ignored; the uuid alone names the window.
void PlasmaWindows::onWindowWithUuid(void* data, org_kde_plasma_window_management* management, uint32_t,
                                     const char* uuid) {
    auto* self = static_cast<PlasmaWindows*>(data);
    static const org_kde_plasma_window_listener listener{
        &ignoreWindowString, &onAppId,      &onState,          &ignoreWindowInt,
        &ignoreWindowString, &onUnmapped,   &ignoreWindow,     &ignoreParent,
        &ignoreGeometry,     &ignoreWindow, &ignoreWindowUint, &ignoreWindowString,
        &ignoreWindowString, &ignoreMenu};
    auto window = std::make_shared<Window>();
    // Creates a new window object on our side for the uuid; its handle is destroyed on unmap or in
    // the destructor.
    window->handle = org_kde_plasma_window_management_get_window_by_uuid(management, uuid);
    self->m_windows.append(window);
    // The record is appended before the listener is added, so any event for the handle finds it
    // through find.
    org_kde_plasma_window_add_listener(window->handle, &listener, self);
}

void PlasmaWindows::onAppId(void* data, org_kde_plasma_window* handle, const char* appId) {
    auto* self = static_cast<PlasmaWindows*>(data);
    if (Window* window = self->find(handle)) {
        window->appId = QString::fromUtf8(appId);
        // Emitted on every app id event, whether or not the value differs.
        emit self->changed();
    }
}

void PlasmaWindows::onState(void* data, org_kde_plasma_window* handle, uint32_t flags) {
    auto* self = static_cast<PlasmaWindows*>(data);
    if (Window* window = self->find(handle)) {
        // Only bit 0 counts: flags 0b101 make the window active, 0b100 make it inactive; each
        // event replaces the earlier value.
        window->active = (flags & activeFlag) != 0;
        emit self->changed();
    }
}

void PlasmaWindows::onUnmapped(void* data, org_kde_plasma_window* handle) {
    auto* self = static_cast<PlasmaWindows*>(data);
    // The proxy is destroyed first, then the record holding its pointer is removed by comparing
    // addresses.
    org_kde_plasma_window_destroy(handle);
    self->m_windows.removeIf([handle](const auto& window) { return window->handle == handle; });
    emit self->changed();
}

} // namespace Platform::Wayland
