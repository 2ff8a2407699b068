#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;
class QSocketNotifier;

namespace Platform::Wayland {

// A Wayland connection of our own, beside the X11 one Qt uses for the windows: the display, the
// globals the compositor announces, and the default seat. Its events are dispatched on the thread
// that made it (the GUI thread) from a socket notifier; requests are flushed before the event loop
// sleeps. No call waits on the compositor except `roundTrip`, which is bounded.
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    struct Global {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
    };

    // Connects to WAYLAND_DISPLAY and learns the globals; nullptr without a compositor or when it
    // does not answer within `bound`. Given up, the session goes without the Wayland clipboard, so the
    // bound is generous: KWin lists its restricted globals only once it has read the connecting
    // program's executable file through, on every connection, which takes 1.5 s for a 100 MB build
    // with its debugging information on an idle machine, and longer on a busy one (a desktop starting
    // up).
    static std::unique_ptr<WaylandConnection>
    open(std::chrono::milliseconds bound = std::chrono::seconds(10));
    ~WaylandConnection() override;

    wl_display* display() const { return m_display; }
    // The first seat the compositor announced; nullptr without one.
    wl_seat* seat() const { return m_seat; }

    // The announced global of this interface name, if any.
    const Global* global(const char* interface) const;
    // Binds the global of `interface` at the lower of its announced version and `maxVersion`;
    // nullptr when the compositor offers none.
    void* bind(const wl_interface* interface, uint32_t maxVersion, uint32_t* boundVersion = nullptr);

    // Sends the requests made so far without waiting (the rest goes once the socket takes it).
    void flush();
    // Sends the requests and dispatches events until the compositor has answered them all, or until
    // `bound` passed; false then, or when the connection broke.
    bool roundTrip(std::chrono::milliseconds bound);
    // False once the compositor closed the connection or reported a protocol error.
    bool isAlive() const { return m_alive; }

signals:
    // The connection broke: every object made on it is dead.
    void lost();

private:
    explicit WaylandConnection(wl_display* display);
    void readEvents();
    void dispatchPending();
    void checkAlive();

    static void announceGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version);
    static void removeGlobal(void* data, wl_registry* registry, uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    QList<Global> m_globals;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_writable = nullptr;
    bool m_alive = true;
};

} // namespace Platform::Wayland
