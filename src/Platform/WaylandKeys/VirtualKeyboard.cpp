#include "Platform/WaylandKeys/VirtualKeyboard.h"

#include "Platform/WaylandKeys/PasteKeystrokes.h"

#include "virtual-keyboard-unstable-v1-client.h"

#include <wayland-client.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform::WaylandKeys {
namespace {

// Hands the keymap to the virtual keyboard in a sealed memory file of its size.
bool uploadKeymap(zwp_virtual_keyboard_v1* keyboard, QByteArray keymap) {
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
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(keymap.size()));
    close(fd);
    return true;
}

} // namespace

bool VirtualKeyboard::isOffered(const SeatConnection& seat) {
    return seat.global(zwp_virtual_keyboard_manager_v1_interface.name).has_value();
}

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(std::unique_ptr<SeatConnection> seat) {
    const auto global = seat->global(zwp_virtual_keyboard_manager_v1_interface.name);
    if (!global)
        return nullptr;
    std::unique_ptr<VirtualKeyboard> keyboard(new VirtualKeyboard(std::move(seat)));
    keyboard->m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        keyboard->seat().bind(*global, &zwp_virtual_keyboard_manager_v1_interface, 1));
    keyboard->m_keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->m_manager, keyboard->seat().seat());
    // A compositor that refuses the keyboard ends the connection here.
    if (!keyboard->seat().roundTrip())
        return nullptr;
    keyboard->m_clock.start();
    return keyboard;
}

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<SeatConnection> seat) : WaylandKeyboard(std::move(seat)) {}

VirtualKeyboard::~VirtualKeyboard() {
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    if (m_manager)
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
}

bool VirtualKeyboard::postPaste(PasteKey key) {
    if (!seat().readPending())
        return false;
    // The virtual keyboard types with whichever keymap it carries. The seat's is the user's layout,
    // unless another program's virtual keyboard typed last, whose keymap may hold only the keys it
    // typed: then the keymap this keyboard used before, else the session's default layout.
    QByteArray keymap = seat().currentKeymap();
    auto events = m_keystrokes.of(keymap, key);
    if (!events) {
        keymap = m_uploadedKeymap;
        events = m_keystrokes.of(keymap, key);
    }
    if (!events) {
        keymap = defaultKeymap();
        events = m_keystrokes.of(keymap, key);
    }
    if (!events)
        return false;
    if (keymap != m_uploadedKeymap) {
        if (!uploadKeymap(m_keyboard, keymap))
            return false;
        m_uploadedKeymap = keymap;
    }
    const auto time = uint32_t(m_clock.elapsed());
    for (const KeyboardEvent& event : *events) {
        if (event.kind == KeyboardEvent::Kind::key) {
            zwp_virtual_keyboard_v1_key(m_keyboard, time, event.evdevKey,
                                        event.pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                      : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, event.depressedModifiers, 0, 0, event.layout);
        }
    }
    return seat().flush();
}

} // namespace Platform::WaylandKeys
