#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>

struct wl_callback;
struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;
class QSocketNotifier;
class QTimer;

namespace Platform::Wayland {

// A Wayland connection of our own, beside the X11 one Qt uses for the windows: the display, the
// globals the compositor announces, and the default seat. Its events are dispatched on the thread
// that made it (the GUI thread) from a socket notifier; requests are flushed before the event loop
// sleeps. No call waits on the compositor except `roundTrip`, which is bounded.
//
// A compositor ends the connection of a client that does not take its events in time (a program
// stopped, or busy for a few seconds while a terminal changes its title without pause). The
// connection then tells its users (`lost`), who let go of everything they made on it, and connects
// again in the background, at once and then at growing intervals, for as long as the program runs;
// once the compositor has answered, its users make their objects again (`restored`).
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    struct Global {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
    };

    // How long the compositor's first answer is awaited. Given up, the session goes without the
    // Wayland clipboard, so the bound is generous: KWin lists its restricted globals only once it has
    // read the connecting program's executable file through, on every connection, which takes 1.5 s
    // for a 100 MB build with its debugging information on an idle machine, and longer on a busy one
    // (a desktop starting up).
    static constexpr std::chrono::milliseconds kFirstAnswerBound{10000};
    // How long after a loss the compositor may take to be reached again before `unreachable` is said.
    static constexpr std::chrono::milliseconds kUnreachableAfter{15000};

    // Connects to WAYLAND_DISPLAY and learns the globals; nullptr without a compositor or when it
    // does not answer within `bound`.
    static std::unique_ptr<WaylandConnection> open(std::chrono::milliseconds bound = kFirstAnswerBound);
    ~WaylandConnection() override;

    // Whether the compositor of WAYLAND_DISPLAY takes connections now (no round trip).
    static bool compositorReachable();

    // The display of the connection in use; it changes when the connection is made again.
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
    // False from the moment the connection broke until it is restored.
    bool isAlive() const { return m_alive && m_ready; }

signals:
    // The connection broke. Emitted from the event loop, never from inside a call on the
    // connection; every object made on it is dead, and is to be destroyed in the handler, as the
    // display is disconnected right after.
    void lost();
    // Connected again after `lost`, with the globals and seat of the new connection: objects are
    // made again now.
    void restored();
    // Once per loss, when the compositor has not been reached again within kUnreachableAfter. The
    // attempts go on.
    void unreachable();

private:
    explicit WaylandConnection(wl_display* display);
    void attach(wl_display* display);
    void detach();
    void readEvents();
    void dispatchPending();
    void checkAlive();
    void handleLoss();
    void tryToReconnect();
    void reconnectLater();
    void firstAnswerCame();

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
    // The globals of the connection in use are known (false while a new one waits for them).
    bool m_ready = true;
    // The first answer a new connection waits for, and its bound.
    wl_callback* m_firstAnswer = nullptr;
    QTimer* m_answerBound = nullptr;
    // Attempts since the loss, and when the next one comes.
    int m_attempts = 0;
    QTimer* m_retry = nullptr;
    QTimer* m_unreachable = nullptr;
};

} // namespace Platform::Wayland
