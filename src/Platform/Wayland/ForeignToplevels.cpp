/*
 * Tracks every toplevel window the compositor reports through wlr foreign toplevel management, so
 * that activeAppId can name the app of the focused one. create binds the manager at version 3 and
 * makes one round trip so the windows already open are announced. Each announced handle gets a
 * Toplevel record and a listener. App id and state events fill only the pending fields, and `done`
 * copies them into the fields activeAppId reads, then emits changed. A closed handle is destroyed
 * and its record dropped. A finished manager is destroyed and nulled, so the destructor destroys
 * only what is still held.
 */
#include "Platform/Wayland/ForeignToplevels.h"

#include "Platform/Wayland/WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <wayland-client.h>

namespace Platform::Wayland {

namespace {

// The listener needs a function in every slot; these take the title, output enter/leave and parent
// events, which are not followed.
void ignoreTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void ignoreOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void ignoreParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

} // namespace

std::unique_ptr<ForeignToplevels> ForeignToplevels::create(WaylandConnection& connection) {
    auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection.bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (!manager)
        return nullptr;
    std::unique_ptr<ForeignToplevels> toplevels(new ForeignToplevels(connection, manager));
    // The windows that exist already are announced at once.
    connection.roundTrip(std::chrono::seconds(2));
    return toplevels;
}

ForeignToplevels::ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager)
    : m_connection(connection), m_manager(manager) {
    // One static listener serves every instance; `this` goes along as the data pointer so the
    // static callbacks reach the object.
    static const zwlr_foreign_toplevel_manager_v1_listener listener{&onToplevel, &onManagerFinished};
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &listener, this);
}

ForeignToplevels::~ForeignToplevels() {
    // Every handle still listed is destroyed before the manager.
    for (const auto& toplevel : std::as_const(m_toplevels))
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    // Pushes the destroy requests out now instead of leaving them in the buffer until the next
    // dispatch.
    m_connection.flush();
}

std::optional<QString> ForeignToplevels::activeAppId() const {
    // The first window in order of announcement that is activated and has an app id; nullopt when
    // the focused window has none or no window is activated.
    for (const auto& toplevel : m_toplevels) {
        if (toplevel->activated && !toplevel->appId.isEmpty())
            return toplevel->appId;
    }
    return std::nullopt;
}

// Linear search; nullptr for a handle with no record.
ForeignToplevels::Toplevel* ForeignToplevels::find(zwlr_foreign_toplevel_handle_v1* handle) {
    for (const auto& toplevel : std::as_const(m_toplevels)) {
        if (toplevel->handle == handle)
            return toplevel.get();
    }
    return nullptr;
}

void ForeignToplevels::onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                  zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevels*>(data);
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        &ignoreTitle, &onAppId, &ignoreOutput, &ignoreOutput, &onState, &onDone, &onClosed, &ignoreParent};
    auto toplevel = std::make_shared<Toplevel>();
    toplevel->handle = handle;
    self->m_toplevels.append(toplevel);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
}

void ForeignToplevels::onManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* self = static_cast<ForeignToplevels*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->m_manager = nullptr;
}

void ForeignToplevels::onAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
    if (Toplevel* toplevel = static_cast<ForeignToplevels*>(data)->find(handle))
        toplevel->pendingAppId = QString::fromUtf8(appId);
}

void ForeignToplevels::onState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state) {
    Toplevel* toplevel = static_cast<ForeignToplevels*>(data)->find(handle);
    if (!toplevel)
        return;
    // The array holds every current state, so activated is cleared first: an array of [maximized]
    // leaves it false, [maximized, activated] sets it true.
    toplevel->pendingActivated = false;
    const auto* values = static_cast<const uint32_t*>(state->data);
    // The size is in bytes, each state a 32-bit value: 8 bytes give 2 entries.
    for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i) {
        if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            toplevel->pendingActivated = true;
    }
}

void ForeignToplevels::onDone(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevels*>(data);
    Toplevel* toplevel = self->find(handle);
    if (!toplevel)
        return;
    // Committing only at `done` keeps activeAppId from seeing an app id and state from different
    // moments.
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
    emit self->changed();
}

void ForeignToplevels::onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevels*>(data);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    self->m_toplevels.removeIf([handle](const auto& toplevel) { return toplevel->handle == handle; });
    emit self->changed();
}

} // namespace Platform::Wayland
