#include "Hotkeys/KGlobalAccel/KGlobalAccelBackend.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace Hotkeys {
namespace {

const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

// setShortcut's flags: make the action present (active), and take the keys given rather than the
// ones the service remembers from an earlier session.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

// The service's answer to isGlobalShortcutAvailable comes from its own memory; an unanswered
// question counts as "not taken" after this long, so the settings never hang on the service.
constexpr int kQuestionTimeoutMs = 250;

// A registration the service did not take is sent this many times in all, this far apart.
constexpr int kRegistrationAttempts = 6;
constexpr int kRegistrationRetryMs = 250;

std::optional<int> keyCodeFor(const Shortcut& shortcut) {
    const std::optional<QKeySequence> sequence = shortcut.keySequence();
    if (!sequence || sequence->isEmpty())
        return std::nullopt;
    return (*sequence)[0].toCombined();
}

} // namespace

std::unique_ptr<KGlobalAccelBackend> KGlobalAccelBackend::create(const Component& component,
                                                                 QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(serviceName))
        return nullptr;
    return std::make_unique<KGlobalAccelBackend>(component, bus);
}

KGlobalAccelBackend::KGlobalAccelBackend(const Component& component, QDBusConnection bus)
    : m_component(component), m_bus(std::move(bus)) {
    qDBusRegisterMetaType<QList<int>>();
    // Any sender and path: the component's object path is the service's to choose. The component
    // name in the signal tells ours from others'.
    m_bus.connect(QString(), QString(), kComponentInterface, QStringLiteral("globalShortcutPressed"), this,
                  SLOT(onShortcutPressed(QString, QString, qlonglong)));
    m_serviceWatcher =
        std::make_unique<QDBusServiceWatcher>(serviceName, m_bus, QDBusServiceWatcher::WatchForRegistration);
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // A restarted service has forgotten what was active: register every live action again.
        for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
            it->generation = m_nextGeneration++;
            it->attempts = 1;
            sendRegistration(it.key(), it.value());
        }
    });
}

KGlobalAccelBackend::~KGlobalAccelBackend() {
    m_bus.disconnect(QString(), QString(), kComponentInterface, QStringLiteral("globalShortcutPressed"), this,
                     SLOT(onShortcutPressed(QString, QString, qlonglong)));
    // The keys stay the application's in the service, inactive, so the desktop's settings keep
    // showing them and the next start gets them back.
    for (const Action& action : std::as_const(m_actions)) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(serviceName, kPath, kInterface, QStringLiteral("setInactive"));
        call << actionId(action.actionName);
        m_bus.send(call);
    }
}

QStringList KGlobalAccelBackend::actionId(const QString& actionName) const {
    // Component, action, and the names the desktop's settings show for them.
    return {m_component.uniqueName, actionName, m_component.friendlyName,
            m_component.actionFriendlyNames.value(actionName, actionName)};
}

int KGlobalAccelBackend::grab(quint64 id, const Shortcut& shortcut, const QString& name) {
    const std::optional<int> keyCode = keyCodeFor(shortcut);
    if (!keyCode)
        return kNoKeyCodeStatus;
    const Action action{name.isEmpty() ? QStringLiteral("hotkey-%1").arg(id) : name, *keyCode,
                        m_nextGeneration++};
    m_actions.insert(id, action);
    sendRegistration(id, action);
    return 0;
}

void KGlobalAccelBackend::sendRegistration(quint64 id, const Action& action) {
    QDBusMessage registration =
        QDBusMessage::createMethodCall(serviceName, kPath, kInterface, QStringLiteral("doRegister"));
    registration << actionId(action.actionName);
    m_bus.send(registration);

    QDBusMessage keys =
        QDBusMessage::createMethodCall(serviceName, kPath, kInterface, QStringLiteral("setShortcut"));
    keys << actionId(action.actionName) << QVariant::fromValue(QList<int>{action.keyCode})
         << uint(kSetPresent | kNoAutoloading);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(keys), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id, generation = action.generation, keyCode = action.keyCode](
                QDBusPendingCallWatcher* call) { handleAnswer(id, generation, keyCode, call); });
}

void KGlobalAccelBackend::handleAnswer(quint64 id, quint64 generation, int keyCode,
                                       QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const auto it = m_actions.constFind(id);
    if (it == m_actions.cend() || it->generation != generation)
        return;
    const QDBusPendingReply<QList<int>> reply = *watcher;
    if (!reply.isError() && reply.value().contains(keyCode))
        return;
    // Keys another component holds come back as a list without ours. An error, or no list at all
    // (the service does not know the action), means the registration did not reach a service ready
    // for it: one that has just taken its name answers before its object is there. Sent again a
    // little later; a service that keeps failing refuses the grab.
    const bool taken = !reply.isError() && !reply.value().isEmpty();
    if (!taken && it->attempts < kRegistrationAttempts) {
        QTimer::singleShot(kRegistrationRetryMs, this, [this, id, generation] {
            const auto again = m_actions.find(id);
            if (again == m_actions.end() || again->generation != generation)
                return;
            ++again->attempts;
            sendRegistration(id, *again);
        });
        return;
    }
    m_actions.erase(it);
    emit grabRefused(id, taken ? kTakenStatus : kServiceErrorStatus);
}

void KGlobalAccelBackend::ungrab(quint64 id) {
    const auto it = m_actions.constFind(id);
    if (it == m_actions.cend())
        return;
    const QString actionName = it->actionName;
    m_actions.erase(it);
    // Another live grab may already carry the same name (a changed shortcut registered first).
    for (const Action& other : std::as_const(m_actions)) {
        if (other.actionName == actionName)
            return;
    }
    // No keys: the key is free for others; the action stays listed with none.
    QDBusMessage keys =
        QDBusMessage::createMethodCall(serviceName, kPath, kInterface, QStringLiteral("setShortcut"));
    keys << actionId(actionName) << QVariant::fromValue(QList<int>{}) << uint(kNoAutoloading);
    m_bus.send(keys);
}

bool KGlobalAccelBackend::isTakenElsewhere(const Shortcut& shortcut) {
    const std::optional<int> keyCode = keyCodeFor(shortcut);
    if (!keyCode)
        return false;
    QDBusMessage question = QDBusMessage::createMethodCall(serviceName, kPath, kInterface,
                                                           QStringLiteral("isGlobalShortcutAvailable"));
    question << *keyCode << m_component.uniqueName;
    const QDBusMessage answer = m_bus.call(question, QDBus::Block, kQuestionTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    return !answer.arguments().constFirst().toBool();
}

void KGlobalAccelBackend::onShortcutPressed(const QString& componentUnique, const QString& shortcutUnique,
                                            qlonglong) {
    if (componentUnique != m_component.uniqueName)
        return;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it->actionName != shortcutUnique)
            continue;
        // As with a held X11 key, the release follows its press even when the press's action
        // withdrew the hot key.
        const quint64 id = it.key();
        emit pressed(id);
        emit released(id);
        return;
    }
}

} // namespace Hotkeys
