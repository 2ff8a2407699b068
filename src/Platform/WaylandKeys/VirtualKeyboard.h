#pragma once

#include "Platform/SyntheticKeyboard.h"

#include <QByteArray>

#include <memory>

struct wl_display;

namespace Platform::WaylandKeys {

// Synthetic paste keys for Wayland windows, through the compositor's virtual keyboard
// (zwp_virtual_keyboard_manager_v1, offered by wlroots compositors such as sway). It speaks on an
// event queue of its own on the application's Wayland connection, so it takes in the compositor's
// events whoever reads the connection. The keyboard types with the keymap of the seat's keyboard
// (the session's default layout while the seat has none), uploaded again whenever the compositor
// announces a new one, so the paste key is the V of the user's layout; its modifier state is its
// own, so modifiers the user still holds on the real keyboard do not join the paste.
class VirtualKeyboard final : public SyntheticKeyboard {
public:
    // Null when the compositor offers no virtual keyboard or no seat, or does not answer. Waits for
    // the compositor's answers to the binding (three round trips, each bounded).
    static std::unique_ptr<VirtualKeyboard> create(wl_display* display);
    ~VirtualKeyboard() override;

    bool postPaste(PasteKey key) override;

    // The keymap the seat's keyboard has now, as the compositor sent it.
    QByteArray seatKeymap() const;

    struct State;

private:
    explicit VirtualKeyboard(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

} // namespace Platform::WaylandKeys
