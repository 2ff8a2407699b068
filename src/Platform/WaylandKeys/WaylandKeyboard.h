#pragma once

#include "Platform/SyntheticKeyboard.h"
#include "Platform/WaylandKeys/SeatConnection.h"

#include <QByteArray>

#include <memory>

struct wl_display;

namespace Platform::WaylandKeys {

// Synthetic paste keys for Wayland windows, typed with the keys of the seat's keymap, so the paste
// key is the V of the user's layout.
class WaylandKeyboard : public SyntheticKeyboard {
public:
    // The keymap the seat's keyboard has now (SeatConnection::currentKeymap).
    QByteArray seatKeymap() const;

protected:
    explicit WaylandKeyboard(std::unique_ptr<SeatConnection> seat) : m_seat(std::move(seat)) {}

    SeatConnection& seat() const { return *m_seat; }

private:
    std::unique_ptr<SeatConnection> m_seat;
};

// The keyboard the compositor offers us for Wayland windows: its virtual keyboard
// (zwp_virtual_keyboard_manager_v1, wlroots compositors such as sway), else KWin's fake input
// (org_kde_kwin_fake_input, which KWin offers to a program its desktop entry grants it). Null when
// it offers neither, or no seat, or does not answer.
std::unique_ptr<WaylandKeyboard> createWaylandKeyboard(wl_display* display);

} // namespace Platform::WaylandKeys
