/*
 * Picks the compositor's keyboard for Wayland windows, trying its virtual keyboard before KWin's
 * fake input, and reads the seat's current keymap through the connection that keyboard owns.
 */
#include "Platform/WaylandKeys/WaylandKeyboard.h"

#include "Platform/WaylandKeys/FakeInputKeyboard.h"
#include "Platform/WaylandKeys/VirtualKeyboard.h"

namespace Platform::WaylandKeys {

QByteArray WaylandKeyboard::seatKeymap() const {
    return m_seat->currentKeymap();
}

std::unique_ptr<WaylandKeyboard> createWaylandKeyboard(wl_display* display) {
    std::unique_ptr<SeatConnection> seat = SeatConnection::open(display);
    if (!seat)
        return nullptr;
    // The virtual keyboard wins when both are offered; if it is refused, null is returned without
    // trying fake input.
    if (VirtualKeyboard::isOffered(*seat))
        return VirtualKeyboard::create(std::move(seat));
    if (FakeInputKeyboard::isOffered(*seat))
        return FakeInputKeyboard::create(std::move(seat));
    return nullptr;
}

} // namespace Platform::WaylandKeys
