#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Platform::Wayland {

class WaylandConnection;

// Follows which window has the focus and the application id it carries, through whichever protocol
// the compositor offers for it. Follows the compositor's events on the connection's thread.
class ActiveWindowWatcher : public QObject {
    Q_OBJECT
public:
    // The watcher for what this compositor offers (foreign toplevel management, else KWin's Plasma
    // window management); nothing when it offers neither to us. It lasts through losses of the
    // connection: made again on the new one, it names no window meanwhile.
    static std::unique_ptr<ActiveWindowWatcher> create(WaylandConnection& connection);

    // The application id of the window with the focus; nothing when none has it or it has no id.
    virtual std::optional<QString> activeAppId() const = 0;

signals:
    // A window's properties or state changed.
    void changed();
};

} // namespace Platform::Wayland
