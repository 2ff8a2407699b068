/*
 * Runs a kglobalaccel5 process for tests and queries it over D-Bus. start() launches it on a
 * private bus with a temporary home, then polls until its name is registered and its /kglobalaccel
 * object introspects as org.kde.KGlobalAccel. Every query goes through call(), a blocking method
 * call to serviceName bounded by kDeadlineMs, and reads the reply's first argument. stop()
 * terminates the process, falling back to kill, then waits for the name to leave the bus.
 */
#include "DesktopShortcutService.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

namespace {

// One deadline serves process start and finish, each blocking D-Bus call and each polling wait, so
// a step that chains several can take a multiple of it.
constexpr int kDeadlineMs = 15000;

// Builds the four-string action id the service's calls take by repeating the pair, so the same two
// names fill both halves.
QStringList actionId(const QString& component, const QString& action) {
    return {component, action, component, action};
}

} // namespace

// The bus is kept by pointer only, so it must outlive any start() call.
DesktopShortcutService::DesktopShortcutService(const PrivateSessionBus& bus, QDBusConnection connection)
    : DesktopShortcutService(std::move(connection)) {
    m_bus = &bus;
}

DesktopShortcutService::DesktopShortcutService(QDBusConnection connection)
    : m_connection(std::move(connection)) {
    // Registers QList<int> so the key lists in replies can be read with qdbus_cast.
    qDBusRegisterMetaType<QList<int>>();
}

DesktopShortcutService::~DesktopShortcutService() {
    // An object built without a bus never started a process, so stop() returns at once.
    stop();
}

bool DesktopShortcutService::start() {
    if (!m_bus)
        return false;
    QProcessEnvironment environment = m_bus->environment();
    // Pointing HOME and XDG_CONFIG_HOME into the temporary folder gives each object an empty
    // shortcut configuration of its own.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral("kglobalaccel5"));
    // Its complaint about having no keyboard platform is expected here.
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(kDeadlineMs))
        return false;
    // The name comes before the object that answers under it.
    return QTest::qWaitFor([this] { return isOnBus() && isAnswering(); }, kDeadlineMs);
}

// An error reply or a timeout counts as not answering.
bool DesktopShortcutService::isAnswering() {
    const QDBusMessage answer =
        call(QStringLiteral("/kglobalaccel"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
             QStringLiteral("Introspect"), {});
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().toString().contains(QLatin1String("org.kde.KGlobalAccel"));
}

bool DesktopShortcutService::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    // Kill follows only if terminate has not ended the process by the deadline.
    if (!m_process.waitForFinished(kDeadlineMs)) {
        m_process.kill();
        m_process.waitForFinished(kDeadlineMs);
    }
    // Success means the bus has dropped serviceName, so a later start() sees no leftover owner.
    return QTest::qWaitFor([this] { return !isOnBus(); }, kDeadlineMs);
}

bool DesktopShortcutService::isOnBus() {
    return m_connection.interface()->isServiceRegistered(serviceName).value();
}

QDBusMessage DesktopShortcutService::call(const QString& path, const QString& interface,
                                          const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    return m_connection.call(message, QDBus::Block, kDeadlineMs);
}

QDBusMessage DesktopShortcutService::callService(const QString& method, const QVariantList& arguments) {
    return call(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), method, arguments);
}

QList<int> DesktopShortcutService::keysOf(const QString& component, const QString& action) {
    // An error reply, or one without arguments, gives an empty list, the same as an action with no
    // keys.
    const QDBusMessage answer = callService(QStringLiteral("shortcut"), {actionId(component, action)});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    QList<int> keys = qdbus_cast<QList<int>>(answer.arguments().constFirst());
    // The service pads a cleared action's list with zeros.
    keys.removeAll(0);
    return keys;
}

bool DesktopShortcutService::waitForKeys(const QString& component, const QString& action,
                                         const QList<int>& keys) {
    // Compares order too, so waiting for {} succeeds once the action is cleared or unknown.
    return QTest::qWaitFor([&] { return keysOf(component, action) == keys; }, kDeadlineMs);
}

bool DesktopShortcutService::registerHeldKey(const QString& component, const QString& action, int keyCode) {
    const QStringList id = actionId(component, action);
    // The doRegister reply is not checked; the setShortcut answer shows whether the action holds
    // the key.
    callService(QStringLiteral("doRegister"), {id});
    // Present, and the keys given rather than remembered ones.
    const QDBusMessage answer =
        callService(QStringLiteral("setShortcut"), {id, QVariant::fromValue(QList<int>{keyCode}), 6u});
    // True only when the returned list is exactly {keyCode}.
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           qdbus_cast<QList<int>>(answer.arguments().constFirst()) == QList<int>{keyCode};
}

bool DesktopShortcutService::invoke(const QString& component, const QString& action) {
    // An unknown component comes back as an error, so the action is never tried.
    const QDBusMessage path = callService(QStringLiteral("getComponent"), {component});
    if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty())
        return false;
    const QString objectPath = qdbus_cast<QDBusObjectPath>(path.arguments().constFirst()).path();
    const QDBusMessage answer = call(objectPath, QStringLiteral("org.kde.kglobalaccel.Component"),
                                     QStringLiteral("invokeShortcut"), {action});
    // Only the reply type is checked; its arguments are ignored.
    return answer.type() == QDBusMessage::ReplyMessage;
}
