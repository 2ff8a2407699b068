/*
 * Keeps a Wayland client connection on the GUI thread: it connects, learns the globals through the
 * registry, binds the first seat, and dispatches events from socket notifiers and just before the
 * event loop sleeps. After each flush or dispatch, checkAlive looks for a display error and queues
 * handleLoss once. handleLoss emits lost, disconnects and starts tryToReconnect, with a doubling
 * pause between failed attempts. A new connection becomes usable only when its first sync callback
 * arrives (firstAnswerCame), and restored then follows from the event loop. roundTrip is the one
 * blocking wait, bounded through poll.
 */
#include "Platform/Wayland/WaylandConnection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace Platform::Wayland {

namespace {

// The pause before the second attempt to connect again; it doubles up to the longest.
constexpr std::chrono::milliseconds kFirstRetry{250};
// Caps the pause from reconnectLater; with a 250 ms start it is reached at the eighth attempt,
// where 250 × 128 = 32000 ms is cut to 30000.
constexpr std::chrono::milliseconds kLongestRetry{30000};

// Readies a read of the socket, once the events read before are dispatched. False when the
// connection broke: its events can no longer be dispatched.
bool prepareRead(wl_display* display) {
    // A nonzero result means events are already queued; they must be dispatched before this thread
    // may read the socket.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(std::chrono::milliseconds bound) {
    // Without the variable there is no session compositor to try, so no connection is attempted.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // The constructor sends the registry request; m_ready starts true, so roundTrip below may run
    // at once.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // The globals arrive in answer to the registry request; the seat is bound among them.
    if (!connection->roundTrip(bound))
        return nullptr;
    return connection;
}

bool WaylandConnection::compositorReachable() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
}

WaylandConnection::WaylandConnection(wl_display* display) {
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &WaylandConnection::tryToReconnect);
    m_answerBound = new QTimer(this);
    m_answerBound->setSingleShot(true);
    // Fires only after tryToReconnect started it; m_ready stays false, so a later loss counts as
    // part of the same reconnection.
    connect(m_answerBound, &QTimer::timeout, this, [this] {
        // A compositor that takes the connection but never answers on it is tried again later.
        detach();
        reconnectLater();
    });
    m_unreachable = new QTimer(this);
    m_unreachable->setSingleShot(true);
    connect(m_unreachable, &QTimer::timeout, this, [this] {
        std::fputs("Quillstack: the Wayland compositor cannot be reached again; Wayland copies are not kept "
                   "meanwhile. Still trying.\n",
                   stderr);
        emit unreachable();
    });
    // Timers exist before attach because detach stops m_answerBound.
    attach(display);
    // Requests made anywhere on this thread go out before it sleeps, and events another wait has
    // already read are handled.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // aboutToBlock fires on every loop iteration, so requests made outside any call here still
        // reach the compositor.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_alive && m_display) {
                dispatchPending();
                flush();
            }
        });
    }
}

WaylandConnection::~WaylandConnection() {
    detach();
}

void WaylandConnection::attach(wl_display* display) {
    // Static, since libwayland keeps the listener's address for the registry's lifetime.
    static const wl_registry_listener listener{&WaylandConnection::announceGlobal,
                                               &WaylandConnection::removeGlobal};
    m_display = display;
    m_alive = true;
    m_globals.clear();
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);

    const int fd = wl_display_get_fd(m_display);
    m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    m_writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    // Enabled only while flush finds the socket full; otherwise a writable socket would wake the
    // loop constantly.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &WaylandConnection::flush);
}

void WaylandConnection::detach() {
    // A null display makes a second call (the destructor after a loss) do nothing.
    if (!m_display)
        return;
    // The notifiers watch the display's descriptor, which disconnect closes, so they go first.
    delete m_readable;
    m_readable = nullptr;
    delete m_writable;
    m_writable = nullptr;
    m_answerBound->stop();
    if (m_firstAnswer) {
        wl_callback_destroy(m_firstAnswer);
        m_firstAnswer = nullptr;
    }
    if (m_seat) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
        m_seat = nullptr;
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
        m_registry = nullptr;
    }
    m_globals.clear();
    // Sends the destroy requests above before the socket closes.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_display = nullptr;
    m_alive = false;
}

void WaylandConnection::announceGlobal(void* data, wl_registry* registry, uint32_t name,
                                       const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    self->m_globals.append(Global{name, QByteArray(interface), version});
    // Only the first seat is bound, capped at version 1; later seats are merely recorded.
    if (!self->m_seat && qstrcmp(interface, wl_seat_interface.name) == 0) {
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 1)));
    }
}

void WaylandConnection::removeGlobal(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    // Matches the registry name, which is unique per global within one connection.
    self->m_globals.removeIf([name](const Global& global) { return global.name == name; });
}

const WaylandConnection::Global* WaylandConnection::global(const char* interface) const {
    for (const Global& global : m_globals) {
        // QByteArray compares its content with the C string; the pointer returned is into
        // m_globals and stays valid only until the globals change.
        if (global.interface == interface)
            return &global;
    }
    return nullptr;
}

void* WaylandConnection::bind(const wl_interface* interface, uint32_t maxVersion, uint32_t* boundVersion) {
    const Global* found = global(interface->name);
    if (!found || !m_registry)
        return nullptr;
    // The lowest of the three wins, e.g. announced 3, maxVersion 2, header version 4 binds 2.
    const uint32_t version = std::min({found->version, maxVersion, uint32_t(interface->version)});
    if (boundVersion)
        *boundVersion = version;
    return wl_registry_bind(m_registry, found->name, interface, version);
}

void WaylandConnection::flush() {
    if (!m_alive || !m_display)
        return;
    const int sent = wl_display_flush(m_display);
    // A full socket takes the rest when it can.
    m_writable->setEnabled(sent < 0 && errno == EAGAIN);
    checkAlive();
}

void WaylandConnection::readEvents() {
    if (!m_alive || !m_display)
        return;
    if (!prepareRead(m_display)) {
        checkAlive();
        return;
    }
    // The socket is readable, so this takes what has arrived without waiting for more.
    if (wl_display_read_events(m_display) == 0)
        dispatchPending();
    flush();
}

void WaylandConnection::dispatchPending() {
    wl_display_dispatch_pending(m_display);
    checkAlive();
}

void WaylandConnection::checkAlive() {
    // The m_alive guard queues handleLoss once per connection, however many calls see the error.
    if (!m_alive || wl_display_get_error(m_display) == 0)
        return;
    m_alive = false;
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    // Its users may be inside a call on the connection: they let go of it from the event loop.
    QMetaObject::invokeMethod(this, &WaylandConnection::handleLoss, Qt::QueuedConnection);
}

void WaylandConnection::handleLoss() {
    // m_ready is false only between tryToReconnect and the first answer, so a loss then is another
    // failed attempt: no second lost, the attempt count and unreachable timer carry on.
    const bool whileReconnecting = !m_ready;
    m_ready = false;
    if (!whileReconnecting) {
        std::fputs("Quillstack: the Wayland compositor ended the connection; connecting again.\n", stderr);
        emit lost();
        m_attempts = 0;
        m_unreachable->start(kUnreachableAfter);
    }
    detach();
    // The first attempt after a loss is immediate; later ones wait.
    if (m_attempts == 0)
        tryToReconnect();
    else
        reconnectLater();
}

void WaylandConnection::tryToReconnect() {
    // Counts every attempt, also those failing inside wl_display_connect.
    ++m_attempts;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        reconnectLater();
        return;
    }
    attach(display);
    static const wl_callback_listener listener{
        [](void* data, wl_callback* callback, uint32_t) {
            auto* self = static_cast<WaylandConnection*>(data);
            wl_callback_destroy(callback);
            self->m_firstAnswer = nullptr;
            self->firstAnswerCame();
        },
    };
    // The compositor answers the sync after the registry request attach sent, so the globals and
    // seat are known when it arrives.
    m_firstAnswer = wl_display_sync(m_display);
    wl_callback_add_listener(m_firstAnswer, &listener, this);
    m_answerBound->start(kFirstAnswerBound);
    flush();
}

void WaylandConnection::reconnectLater() {
    // Attempt 1 waits 250 ms, attempt 2 500 ms, attempt 3 1000 ms; the clamp keeps the shift far
    // from overflowing.
    const int doublings = std::clamp(m_attempts - 1, 0, 16);
    m_retry->start(std::min(kFirstRetry * (1 << doublings), kLongestRetry));
}

void WaylandConnection::firstAnswerCame() {
    m_answerBound->stop();
    m_unreachable->stop();
    // From here isAlive is true again.
    m_ready = true;
    std::fputs("Quillstack: connected to the Wayland compositor again.\n", stderr);
    // Told from the event loop: this runs inside the dispatch of the connection's events.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isAlive())
                emit restored();
        },
        Qt::QueuedConnection);
}

bool WaylandConnection::roundTrip(std::chrono::milliseconds bound) {
    if (!isAlive())
        return false;
    bool done = false;
    static const wl_callback_listener listener{
        [](void* data, wl_callback* callback, uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const int fd = wl_display_get_fd(m_display);
    // Ends early once checkAlive has marked the connection lost.
    while (!done && m_alive) {
        if (!prepareRead(m_display)) {
            checkAlive();
            break;
        }
        // prepareRead may have dispatched the callback already; a prepared read must then be
        // cancelled.
        if (done) {
            wl_display_cancel_read(m_display);
            break;
        }
        // Flushed after preparing so the sync request is surely sent before waiting.
        wl_display_flush(m_display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(m_display);
            break;
        }
        pollfd p{fd, POLLIN, 0};
        // On timeout or interruption the loop goes round; the deadline check then stops it if time
        // is up.
        if (::poll(&p, 1, int(left.count())) <= 0) {
            wl_display_cancel_read(m_display);
            continue;
        }
        if (wl_display_read_events(m_display) == 0)
            wl_display_dispatch_pending(m_display);
        checkAlive();
    }
    if (!done) {
        // The answer may still come: it must then find nothing to write to.
        wl_callback_destroy(callback);
        return false;
    }
    // The answer may have come in the same read that revealed a broken connection.
    return m_alive;
}

} // namespace Platform::Wayland
