#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

struct wl_display;
struct wl_interface;
struct wl_seat;

namespace Platform::WaylandKeys {

// What a keyboard for Wayland windows needs of the compositor, on an event queue of its own on the
// application's Wayland connection (so it takes in the compositor's events whoever reads the
// connection): the globals offered to us, the seat, and the keymap in force on the seat's keyboard,
// asked for when a paste needs it.
class SeatConnection {
public:
    struct Global {
        std::uint32_t name;
        std::uint32_t version;
    };

    // Null when the compositor offers no seat or does not answer. Waits for the compositor's
    // answers (three round trips, each bounded).
    static std::unique_ptr<SeatConnection> open(wl_display* display);
    ~SeatConnection();

    // The global of `interface`, when the compositor offers it to us.
    std::optional<Global> global(const char* interface) const;
    // Binds a global; what it makes answers on this connection's queue.
    void* bind(const Global& global, const wl_interface* interface, std::uint32_t version);
    wl_seat* seat() const;
    wl_display* display() const;

    // Waits until the compositor has answered every request sent so far (bounded). False when it
    // did not answer in time or the connection is closed (a protocol error on any object of it
    // ends it).
    bool roundTrip();
    // Takes in what the compositor has sent, without waiting for more. False once the connection
    // is closed.
    bool readPending();
    // Sends what was asked; false when the connection is closed.
    bool flush();

    // The keymap the seat's keyboard has now: that of the keyboard that typed last (the user's, or
    // another program's virtual keyboard). Empty while the seat has no keyboard, or when the
    // compositor does not answer. Waits for the compositor's answer (one bounded round trip).
    QByteArray currentKeymap();

    struct State;

private:
    explicit SeatConnection(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

// The keymap of the session's default layout (XKB_DEFAULT_LAYOUT and its kin, as a compositor
// reads them), for a seat without a keyboard of its own.
QByteArray defaultKeymap();

} // namespace Platform::WaylandKeys
