/*
 * Follows Quillstack's Shell extension on the session bus and keeps its state, its interface
 * version, the Shell's major version and the focused window. A service watcher starts check() when
 * the name appears and lost() when it goes. check() reads the Version property, and only a
 * matching version leads on to askFocus(), whose answer makes the state running. After that,
 * FocusChanged signals update the focused window. Each asynchronous answer carries the m_check
 * value it was sent under and is dropped once a later check or a loss has raised it.
 */
#include "Platform/Gnome/ShellExtension.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <cstdio>

namespace Platform::Gnome {
namespace {

// What the extension does, as the program sees it: for diagnosing, and for tests of the real program.
Q_LOGGING_CATEGORY(lcGnomeShell, "quillstack.gnome", QtInfoMsg)

// The extension's answers: the bus is local, the Shell answers at once unless it is stuck.
constexpr int kCallTimeoutMs = 5000;
// Typing waits in the Shell until the user lets go of the modifiers (3 s at most).
constexpr int kTypeTimeoutMs = 10000;

// A map without "id" (an empty one, say) means no window has the focus; other missing keys leave
// empty strings, 0 or false.
std::optional<ShellWindow> windowOf(const QVariantMap& properties) {
    if (!properties.contains(QStringLiteral("id")))
        return std::nullopt;
    ShellWindow window;
    window.id = properties.value(QStringLiteral("id")).toULongLong();
    window.desktopId = properties.value(QStringLiteral("desktopId")).toString();
    window.name = properties.value(QStringLiteral("name")).toString();
    window.windowClass = properties.value(QStringLiteral("windowClass")).toString();
    window.pid = properties.value(QStringLiteral("pid")).toLongLong();
    window.wayland = properties.value(QStringLiteral("wayland")).toBool();
    return window;
}

} // namespace

// Marshals a key as a D-Bus structure of the code, then the flag; the reading operator below must
// take the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const ShellKey& key) {
    argument.beginStructure();
    argument << key.code << key.pressed;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ShellKey& key) {
    argument.beginStructure();
    argument >> key.code >> key.pressed;
    argument.endStructure();
    return argument;
}

ShellExtension::ShellExtension(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    // Registering both types lets QVariant::fromValue(QList<ShellKey>) in typeKeys() go out as an
    // array of structures.
    qDBusRegisterMetaType<ShellKey>();
    qDBusRegisterMetaType<QList<ShellKey>>();
    const QString name = QString::fromLatin1(kBusName);
    m_watcher = new QDBusServiceWatcher(
        name, m_bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { check(); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { lost(); });
    // Sent to us alone, from whichever process owns the name.
    m_bus.connect(name, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                  QStringLiteral("FocusChanged"), this, SLOT(takeFocus(QVariantMap)));
    // The watcher only reports later changes of owner, so both questions are asked once here for a
    // Shell and extension already running.
    askShellVersion();
    check();
}

void ShellExtension::askShellVersion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.gnome.Shell"), QStringLiteral("ShellVersion")});
    // Each watcher is parented to this object and deletes itself later once finished, so an answer
    // arriving after destruction is dropped with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error, such as no Shell or a timeout after 5 s, m_shellMajor stays 0.
        if (reply.isError())
            return;
        // "43.9", "45.beta"
        m_shellMajor = reply.value().variant().toString().section(u'.', 0, 0).toInt();
        emit stateChanged();
    });
}

ShellExtension::~ShellExtension() {
    m_bus.disconnect(QString::fromLatin1(kBusName), QString::fromLatin1(kObjectPath),
                     QString::fromLatin1(kInterface), QStringLiteral("FocusChanged"), this,
                     SLOT(takeFocus(QVariantMap)));
}

void ShellExtension::setState(State state) {
    // A repeated state emits nothing, so stateChanged here marks real changes only.
    if (state == m_state)
        return;
    m_state = state;
    qCDebug(lcGnomeShell, "Shell extension: %s",
            state == State::running        ? "running"
            : state == State::checking     ? "checking"
            : state == State::otherVersion ? "another version"
                                           : "absent");
    emit stateChanged();
}

void ShellExtension::check() {
    // Every check takes a new number; answers of earlier checks, and of askFocus() calls made
    // under them, are ignored from here on.
    const quint64 check = ++m_check;
    setState(State::checking);
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusName), QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kInterface), QStringLiteral("Version")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, check](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (check != m_check)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            // Not there (yet): its appearance brings a new check.
            m_foundVersion = 0;
            setState(State::absent);
            return;
        }
        // toUInt gives 0 for a value that is no number, which then counts as another version.
        m_foundVersion = reply.value().variant().toUInt();
        if (m_foundVersion != kInterfaceVersion) {
            std::fprintf(
                stderr,
                "Quillstack: GNOME Shell runs Quillstack's extension of another version (interface %u, "
                "this program speaks %u); it is not used until GNOME loads the right one.\n",
                m_foundVersion, kInterfaceVersion);
            setState(State::otherVersion);
            return;
        }
        // The state stays checking until the focused window has been answered.
        askFocus();
    });
}

void ShellExtension::askFocus() {
    // Takes the current number without raising it: this call continues the check that led here,
    // and lost() or a new check still cancels it.
    const quint64 check = m_check;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("FocusedWindow"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, check](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (check != m_check)
            return;
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (reply.isError()) {
            // Refused: we do not own our name on this connection (yet), or the Shell went.
            qCDebug(lcGnomeShell, "Shell extension refused the focused window: %s",
                    qPrintable(reply.error().message()));
            setState(State::absent);
            return;
        }
        m_focused = windowOf(reply.value());
        setState(State::running);
        emit focusChanged();
    });
}

void ShellExtension::takeFocus(const QVariantMap& window) {
    // While checking or with another version, pushed windows are ignored; askFocus() supplies the
    // window once the check succeeds.
    if (m_state != State::running) {
        // The extension tells us as soon as it sees our name: a sign it answers now.
        if (m_state == State::absent)
            check();
        return;
    }
    m_focused = windowOf(window);
    qCDebug(lcGnomeShell, "in front: %s (%s, %s)",
            qPrintable(m_focused ? m_focused->desktopId : QStringLiteral("none")),
            qPrintable(m_focused ? m_focused->windowClass : QString()),
            m_focused && m_focused->wayland ? "Wayland" : "X11");
    emit focusChanged();
}

void ShellExtension::lost() {
    // Raising the number drops any answer still on its way from a check begun before the name
    // went.
    ++m_check;
    m_focused.reset();
    const bool wasRunning = m_state == State::running;
    setState(State::absent);
    // The message appears only when a running extension goes, and at most once per object.
    if (wasRunning && !m_toldLost) {
        m_toldLost = true;
        std::fprintf(stderr,
                     "Quillstack: GNOME Shell's Quillstack extension went away (the screen was locked, "
                     "the extension disabled, or the Shell restarted); until it is back, pastes into "
                     "Wayland applications are only copied.\n");
    }
}

// A true result only means the call was sent; a refusal or a 10 s timeout later emits
// keysNotTyped().
bool ShellExtension::typeKeys(const std::vector<std::pair<std::uint32_t, bool>>& keys) {
    if (m_state != State::running)
        return false;
    QList<ShellKey> events;
    // The pairs keep their order, so the Shell presses and releases the keys as given.
    for (const auto& [key, pressed] : keys)
        events.push_back({key, pressed});
    QDBusMessage type =
        QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("TypeKeys"));
    type.setArguments({QVariant::fromValue(events)});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(type, kTypeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError()) {
            std::fprintf(stderr, "Quillstack: GNOME Shell did not type the paste key: %s\n",
                         qPrintable(call->error().message()));
            emit keysNotTyped();
        }
    });
    return true;
}

} // namespace Platform::Gnome
