#pragma once

#include "Platform/WaylandKeys/PasteKeystrokes.h"
#include "Platform/WaylandKeys/WaylandKeyboard.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <memory>

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace Platform::WaylandKeys {

// Synthetic paste keys for Wayland windows, through the compositor's virtual keyboard
// (zwp_virtual_keyboard_manager_v1, offered by wlroots compositors such as sway). The keyboard types
// with the keymap the seat's keyboard has at the paste, uploaded when it differs from the one it
// carries (one that lacks the paste key, as another program's virtual keyboard may leave, is passed
// over for the one used before, else the session's default layout); its modifier state is its own,
// so modifiers the user still holds on the real keyboard do not join the paste.
class VirtualKeyboard final : public WaylandKeyboard {
public:
    static bool isOffered(const SeatConnection& seat);
    // Null when the compositor does not offer it or refuses the keyboard.
    static std::unique_ptr<VirtualKeyboard> create(std::unique_ptr<SeatConnection> seat);
    ~VirtualKeyboard() override;

    bool postPaste(PasteKey key) override;

private:
    explicit VirtualKeyboard(std::unique_ptr<SeatConnection> seat);

    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    // The keymap the virtual keyboard carries.
    QByteArray m_uploadedKeymap;
    RememberedKeystrokes m_keystrokes{pasteKeystrokes};
    QElapsedTimer m_clock;
};

} // namespace Platform::WaylandKeys
