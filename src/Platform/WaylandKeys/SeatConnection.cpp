#include "Platform/WaylandKeys/SeatConnection.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Platform::WaylandKeys {

struct SeatConnection::State {
    struct Offered {
        std::string interface;
        Global global;
    };

    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    // The display as a proxy on our queue: what is made from it answers there.
    wl_display* displayOnQueue = nullptr;
    wl_registry* registry = nullptr;
    std::vector<Offered> globals;
    wl_seat* seat = nullptr;
    bool hasKeyboard = false;

    ~State() {
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (displayOnQueue)
            wl_proxy_wrapper_destroy(displayOnQueue);
        if (display)
            wl_display_flush(display);
        if (queue)
            wl_event_queue_destroy(queue);
    }
};

namespace {

using State = SeatConnection::State;

// Keymaps larger than this are not read (a usual one is 60 KB).
constexpr uint32_t kMaxKeymapSize = 4 * 1024 * 1024;
// How long each answer of the compositor is awaited.
constexpr int kAnswerBoundMs = 2000;

// The whole of a keymap file, read without moving its offset (the compositor may hand the same open
// file to every client). Not mapped: unmapping makes the kernel flush the mapping from every core
// our threads ran on, which took 0.7 ms a paste on a loaded machine, more than the rest of asking.
QByteArray readKeymap(int fd, uint32_t size) {
    QByteArray keymap(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < keymap.size()) {
        const ssize_t count = pread(fd, keymap.data() + done, size_t(keymap.size() - done), off_t(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return {};
        done += count;
    }
    return keymap;
}

// Each keymap is read at once and its descriptor closed.
void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* keymap = static_cast<QByteArray*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kMaxKeymapSize)
        *keymap = readKeymap(fd, size);
    close(fd);
}
void onEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{onKeymap, onEnter, onLeave, onKey, onModifiers, onRepeatInfo};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<State*>(data)->hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{onCapabilities, onSeatName};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* state = static_cast<State*>(data);
    state->globals.push_back({interface, {name, version}});
    if (!state->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        state->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(state->seat, &kSeatListener, state);
    }
}
void onGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* state = static_cast<State*>(data);
    std::erase_if(state->globals,
                  [name](const State::Offered& offered) { return offered.global.name == name; });
}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

void onSyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener{onSyncDone};

} // namespace

std::unique_ptr<SeatConnection> SeatConnection::open(wl_display* display) {
    if (!display)
        return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    state->queue = wl_display_create_queue(display);
    state->displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!state->queue || !state->displayOnQueue)
        return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state->displayOnQueue), state->queue);
    state->registry = wl_display_get_registry(state->displayOnQueue);
    wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
    std::unique_ptr<SeatConnection> connection(new SeatConnection(std::move(state)));
    // The globals, then the seat's capabilities.
    if (!connection->roundTrip() || !connection->seat() || !connection->roundTrip())
        return nullptr;
    return connection;
}

SeatConnection::SeatConnection(std::unique_ptr<State> state) : m_state(std::move(state)) {}

SeatConnection::~SeatConnection() = default;

std::optional<SeatConnection::Global> SeatConnection::global(const char* interface) const {
    for (const State::Offered& offered : m_state->globals) {
        if (offered.interface == interface)
            return offered.global;
    }
    return std::nullopt;
}

void* SeatConnection::bind(const Global& global, const wl_interface* interface, std::uint32_t version) {
    return wl_registry_bind(m_state->registry, global.name, interface, version);
}

wl_seat* SeatConnection::seat() const {
    return m_state->seat;
}

wl_display* SeatConnection::display() const {
    return m_state->display;
}

bool SeatConnection::roundTrip() {
    State& state = *m_state;
    bool done = false;
    wl_callback* callback = wl_display_sync(state.displayOnQueue);
    wl_callback_add_listener(callback, &kSyncListener, &done);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done) {
        if (wl_display_prepare_read_queue(state.display, state.queue) != 0) {
            // Events are waiting on our queue (or the connection is closed, when they cannot go).
            if (wl_display_dispatch_queue_pending(state.display, state.queue) < 0)
                break;
            continue;
        }
        if (wl_display_flush(state.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(state.display);
            break;
        }
        const int left = kAnswerBoundMs - int(elapsed.elapsed());
        pollfd descriptor{wl_display_get_fd(state.display), POLLIN, 0};
        if (left <= 0 || poll(&descriptor, 1, left) <= 0) {
            wl_display_cancel_read(state.display);
            break;
        }
        if (wl_display_read_events(state.display) < 0 ||
            wl_display_dispatch_queue_pending(state.display, state.queue) < 0)
            break;
    }
    wl_callback_destroy(callback);
    return done;
}

bool SeatConnection::readPending() {
    State& state = *m_state;
    while (wl_display_prepare_read_queue(state.display, state.queue) != 0) {
        if (wl_display_dispatch_queue_pending(state.display, state.queue) < 0)
            return false;
    }
    wl_display_flush(state.display);
    pollfd descriptor{wl_display_get_fd(state.display), POLLIN, 0};
    if (poll(&descriptor, 1, 0) > 0)
        wl_display_read_events(state.display);
    else
        wl_display_cancel_read(state.display);
    return wl_display_dispatch_queue_pending(state.display, state.queue) >= 0;
}

bool SeatConnection::flush() {
    return wl_display_flush(m_state->display) >= 0 || errno == EAGAIN;
}

QByteArray SeatConnection::currentKeymap() {
    State& state = *m_state;
    if (!readPending() || !state.seat || !state.hasKeyboard)
        return {};
    // A keyboard of the seat is told the keymap in force at once; it is let go of right after, so
    // that the keymaps every other keyboard brings (each program's virtual keyboard brings its own)
    // are not sent to us, each with a descriptor, while no paste needs them.
    QByteArray keymap;
    wl_keyboard* keyboard = wl_seat_get_keyboard(state.seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, &keymap);
    const bool answered = roundTrip();
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
    flush();
    return answered ? keymap : QByteArray();
}

QByteArray defaultKeymap() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return {};
    QByteArray text;
    if (xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        if (char* string = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = QByteArray(string, qsizetype(std::strlen(string) + 1));
            std::free(string);
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

} // namespace Platform::WaylandKeys
