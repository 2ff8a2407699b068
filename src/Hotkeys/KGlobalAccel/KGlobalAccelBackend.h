#pragma once

#include "Hotkeys/HotkeyBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace Hotkeys {

// Global hot keys through KDE's shortcut service (org.kde.kglobalaccel on the session bus). Each
// hot key is an action of the application's component, named as the application named it, so it
// fires whichever window has the focus, Wayland or X11, is listed in the desktop's shortcut
// settings, and can be invoked there by name.
//
// Grabs never wait on the service: the action is registered and given its key asynchronously,
// grab() answers 0 at once, and a key the service gives to nobody (another component holds it)
// comes back as grabRefused(), and so does a grab the service fails to take after a few tries
// (a registration sent while the service is still starting is sent again). A key that has no Qt key code in
// the current layout is refused at once. Releasing a grab clears the action's key, which frees it for others.
// The service reports presses only (its invocation by name has no release either), so each press is delivered
// as a press followed by its release. When the service restarts, every live grab is made again.
class KGlobalAccelBackend : public HotkeyBackend {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.kde.kglobalaccel");

    // Answered by a grab whose key another component holds (the X11 code for the same refusal).
    static constexpr int kTakenStatus = 10;
    // Answered by a grab whose key has no Qt key code (keypad keys, Fn, a key the layout leaves empty).
    static constexpr int kNoKeyCodeStatus = 2;
    // Answered when the service gave an error instead of an answer.
    static constexpr int kServiceErrorStatus = -2;

    struct Component {
        // The component's name in the service: the application's desktop-file name.
        QString uniqueName;
        QString friendlyName;
        // What the desktop's settings show for each action, by the name the application registered
        // it under; an action missing here shows its name.
        QHash<QString, QString> actionFriendlyNames{};
    };

    // Null unless the service has an owner on the bus now (one only activatable is not running a
    // desktop that would deliver its keys).
    static std::unique_ptr<KGlobalAccelBackend> create(const Component& component,
                                                       QDBusConnection bus = QDBusConnection::sessionBus());

    KGlobalAccelBackend(const Component& component, QDBusConnection bus);
    ~KGlobalAccelBackend() override;

    int grab(quint64 id, const Shortcut& shortcut, const QString& name) override;
    void ungrab(quint64 id) override;
    // Asks the service, waiting a short bounded time for its answer (the recorder and the settings
    // ask while the user records or looks, never for a shortcut this process holds).
    bool isTakenElsewhere(const Shortcut& shortcut) override;

private slots:
    void onShortcutPressed(const QString& componentUnique, const QString& shortcutUnique,
                           qlonglong timestamp);

private:
    struct Action {
        QString actionName;
        int keyCode;
        // Tells a late answer for an earlier grab of the same id from the answer for this one.
        quint64 generation;
        // Registrations of this grab the service has not taken yet.
        int attempts = 1;
    };

    QStringList actionId(const QString& actionName) const;
    void sendRegistration(quint64 id, const Action& action);
    void handleAnswer(quint64 id, quint64 generation, int keyCode, QDBusPendingCallWatcher* watcher);

    Component m_component;
    QDBusConnection m_bus;
    std::unique_ptr<QDBusServiceWatcher> m_serviceWatcher;
    QHash<quint64, Action> m_actions;
    quint64 m_nextGeneration = 1;
};

} // namespace Hotkeys
