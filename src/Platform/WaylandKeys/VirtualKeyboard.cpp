#include "Platform/WaylandKeys/VirtualKeyboard.h"

#include "Platform/WaylandKeys/PasteKeystrokes.h"

#include "virtual-keyboard-unstable-v1-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform::WaylandKeys {

struct VirtualKeyboard::State {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    // The display as a proxy on our queue: what is made from it answers there.
    wl_display* displayOnQueue = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatCapabilities = 0;
    wl_keyboard* seatKeyboard = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    // The seat keyboard's keymap as last announced, and the one the virtual keyboard carries.
    QByteArray seatKeymap;
    QByteArray uploadedKeymap;
    QElapsedTimer clock;

    ~State() {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (seatKeyboard)
            wl_keyboard_destroy(seatKeyboard);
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

using State = VirtualKeyboard::State;

// Keymaps larger than this are not read (a usual one is 60 KB).
constexpr uint32_t kMaxKeymapSize = 4 * 1024 * 1024;
// How long each answer of the compositor is awaited while binding.
constexpr int kBindBoundMs = 2000;

void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* state = static_cast<State*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kMaxKeymapSize) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            state->seatKeymap = QByteArray(static_cast<const char*>(mapped), qsizetype(size));
            munmap(mapped, size);
        }
    }
    close(fd);
}
void onEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{onKeymap, onEnter, onLeave, onKey, onModifiers, onRepeatInfo};

void onCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* state = static_cast<State*>(data);
    state->seatCapabilities = capabilities;
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !state->seatKeyboard) {
        state->seatKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(state->seatKeyboard, &kKeyboardListener, state);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && state->seatKeyboard) {
        wl_keyboard_destroy(state->seatKeyboard);
        state->seatKeyboard = nullptr;
    }
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{onCapabilities, onSeatName};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* state = static_cast<State*>(data);
    if (!state->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        state->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(state->seat, &kSeatListener, state);
    } else if (!state->manager &&
               std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        state->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// The keymap of the session's default layout (XKB_DEFAULT_LAYOUT and its kin, as the compositor
// reads them), for a seat without a keyboard of its own.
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

// Takes in what the compositor has sent, without waiting for more. False once the connection is
// closed (a protocol error on any object of it ends it).
bool readPending(State& state) {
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

void onSyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener{onSyncDone};

// Waits until the compositor has answered every request sent so far, for at most `boundMs`.
bool roundTrip(State& state, int boundMs) {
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
        const int left = boundMs - int(elapsed.elapsed());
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

// Hands the keymap to the virtual keyboard in a sealed memory file of its size.
bool uploadKeymap(State& state, QByteArray keymap) {
    if (!keymap.endsWith('\0'))
        keymap.append('\0');
    const int fd = memfd_create("quillstack-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < keymap.size()) {
        const ssize_t count = write(fd, keymap.constData() + written, size_t(keymap.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            close(fd);
            return false;
        }
        written += count;
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    zwp_virtual_keyboard_v1_keymap(state.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   uint32_t(keymap.size()));
    close(fd);
    return true;
}

} // namespace

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(wl_display* display) {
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
    // The globals, then the seat's capabilities and its keyboard's keymap.
    if (!roundTrip(*state, kBindBoundMs) || !state->manager || !state->seat ||
        !roundTrip(*state, kBindBoundMs))
        return nullptr;
    state->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state->manager, state->seat);
    // A compositor that refuses the keyboard ends the connection here.
    if (!roundTrip(*state, kBindBoundMs))
        return nullptr;
    state->clock.start();
    return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(std::move(state)));
}

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<State> state) : m_state(std::move(state)) {}

VirtualKeyboard::~VirtualKeyboard() = default;

QByteArray VirtualKeyboard::seatKeymap() const {
    readPending(*m_state);
    return m_state->seatKeymap;
}

bool VirtualKeyboard::postPaste(PasteKey key) {
    State& state = *m_state;
    if (!readPending(state))
        return false;
    // Once typed on, the virtual keyboard is the seat's keyboard and its keymap the seat's: keep
    // the one uploaded until the compositor announces another.
    QByteArray keymap = state.seatKeymap.isEmpty() ? state.uploadedKeymap : state.seatKeymap;
    if (keymap.isEmpty())
        keymap = defaultKeymap();
    const auto events = pasteKeystrokes(keymap, key);
    if (!events)
        return false;
    if (keymap != state.uploadedKeymap) {
        if (!uploadKeymap(state, keymap))
            return false;
        state.uploadedKeymap = keymap;
    }
    const auto time = uint32_t(state.clock.elapsed());
    for (const KeyboardEvent& event : *events) {
        if (event.kind == KeyboardEvent::Kind::key) {
            zwp_virtual_keyboard_v1_key(state.keyboard, time, event.evdevKey,
                                        event.pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                      : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            zwp_virtual_keyboard_v1_modifiers(state.keyboard, event.depressedModifiers, 0, 0, event.layout);
        }
    }
    return wl_display_flush(state.display) >= 0 || errno == EAGAIN;
}

} // namespace Platform::WaylandKeys
