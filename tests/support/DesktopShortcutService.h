#pragma once

#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// KDE's shortcut service (kglobalaccel5, the service KWin runs inside itself) on a test's private
// bus, with its configuration in a home of its own. It runs on the offscreen platform: tests invoke
// shortcuts by name, as the desktop's settings do, so it needs no keyboard. The queries wait on the
// service, with a generous deadline; a failed one answers as an empty result.
class DesktopShortcutService {
public:
    static inline const QString serviceName = QStringLiteral("org.kde.kglobalaccel");

    // `connection` is the test's own connection to the same bus.
    DesktopShortcutService(const PrivateSessionBus& bus, QDBusConnection connection);
    // The service another program already runs on the bus of `connection` (KWin runs it inside
    // itself): queries only, it cannot be started or stopped here.
    explicit DesktopShortcutService(QDBusConnection connection);
    ~DesktopShortcutService();

    // Starts the service and waits until it owns its name. False when it did not get there, or the
    // service is another program's.
    bool start();
    // Stops it and waits until its name is gone.
    bool stop();

    // The keys (Qt key codes) the service holds for an action of a component.
    QList<int> keysOf(const QString& component, const QString& action);
    // Waits until the action holds exactly these keys.
    bool waitForKeys(const QString& component, const QString& action, const QList<int>& keys);
    // Registers an action of another component holding the key, as a KDE program does; false when
    // the service did not give it the key.
    bool registerHeldKey(const QString& component, const QString& action, int keyCode);
    // Invokes an action by name, as the desktop's settings and scripts can. False when the service
    // did not take the call.
    bool invoke(const QString& component, const QString& action);

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments);
    QDBusMessage callService(const QString& method, const QVariantList& arguments);
    bool isOnBus();
    // Its object answers (the name is taken first).
    bool isAnswering();

    const PrivateSessionBus* m_bus = nullptr;
    QDBusConnection m_connection;
    QTemporaryDir m_home;
    QProcess m_process;
};
