#include "Platform/Wayland/ActiveWindowWatcher.h"

#include "Platform/Wayland/ForeignToplevels.h"
#include "Platform/Wayland/PlasmaWindows.h"
#include "Platform/Wayland/WaylandConnection.h"

namespace Platform::Wayland {

namespace {

std::unique_ptr<ActiveWindowWatcher> offeredWatcher(WaylandConnection& connection) {
    if (auto toplevels = ForeignToplevels::create(connection))
        return toplevels;
    return PlasmaWindows::create(connection);
}

// The watcher the compositor offers, made again whenever the connection is, so that its users keep
// one object for the whole session. While the connection is away it names no window.
class LastingWatcher final : public ActiveWindowWatcher {
public:
    LastingWatcher(WaylandConnection& connection, std::unique_ptr<ActiveWindowWatcher> watcher)
        : m_connection(connection) {
        follow(std::move(watcher));
        connect(&connection, &WaylandConnection::lost, this, [this] {
            m_watcher.reset();
            emit changed();
        });
        connect(&connection, &WaylandConnection::restored, this, [this] {
            follow(offeredWatcher(m_connection));
            emit changed();
        });
    }

    std::optional<QString> activeAppId() const override {
        return m_watcher ? m_watcher->activeAppId() : std::nullopt;
    }

private:
    void follow(std::unique_ptr<ActiveWindowWatcher> watcher) {
        m_watcher = std::move(watcher);
        if (m_watcher)
            connect(m_watcher.get(), &ActiveWindowWatcher::changed, this, &ActiveWindowWatcher::changed);
    }

    WaylandConnection& m_connection;
    std::unique_ptr<ActiveWindowWatcher> m_watcher;
};

} // namespace

std::unique_ptr<ActiveWindowWatcher> ActiveWindowWatcher::create(WaylandConnection& connection) {
    std::unique_ptr<ActiveWindowWatcher> watcher = offeredWatcher(connection);
    if (!watcher)
        return nullptr;
    return std::make_unique<LastingWatcher>(connection, std::move(watcher));
}

} // namespace Platform::Wayland
