#include "DBusSingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace Platform {

namespace {
// A running instance answers at once; this only bounds a hung one.
constexpr int callTimeoutMs = 5000;
// What a request to open URLs is read of: a launch hands over the few URLs of its command line, and
// the request may come from any program on the bus.
constexpr qsizetype kMostUrls = 16;
constexpr qsizetype kLongestUrl = 8192;
// A shortcut's name is a short word of the application's; a longer one names none.
constexpr qsizetype kLongestShortcutName = 256;
constexpr auto claimRetryInterval = std::chrono::milliseconds(50);

struct Method {
    const char* name;
    // The D-Bus signature of its arguments.
    const char* arguments;
};
constexpr Method methods[] = {
    {BusNames::showHistoryMethod, ""},
    {BusNames::openUrlsMethod, "as"},
    {BusNames::pressShortcutMethod, "s"},
    {"OpenSettings", ""},
    {"ToggleMonitoring", ""},
    {"ClearHistory", ""},
    {"Quit", ""},
};
} // namespace

// The object other programs call. Its arguments come from any program on the bus: a call is
// matched against its method's signature before anything is read from it.
class DBusSingleInstance::RequestObject final : public QDBusVirtualObject {
public:
    explicit RequestObject(DBusSingleInstance& owner) : m_owner(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(R"xml(<interface name="dev.corvinel.quillstack">
  <method name="ShowHistory"/>
  <method name="OpenURLs"><arg name="urls" type="as" direction="in"/></method>
  <method name="PressShortcut"><arg name="name" type="s" direction="in"/></method>
  <method name="OpenSettings"/>
  <method name="ToggleMonitoring"><arg name="paused" type="b" direction="out"/></method>
  <method name="ClearHistory"/>
  <method name="Quit"/>
  <signal name="showHistory"/>
</interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
            return answerProperties(message, connection);
        const bool ours = message.interface() == QLatin1String(interfaceName);
        // Without an interface the call may be meant for one Qt answers (Introspect).
        if (!ours && !message.interface().isEmpty())
            return false;
        const Method* method = find(methods, message.member());
        if (!method && !ours)
            return false;
        if (!accepts(message, connection, method))
            return true;
        const QString member = message.member();
        if (member == QLatin1String(BusNames::showHistoryMethod)) {
            m_owner.showHistory();
            answer(message, connection, message.createReply());
        } else if (member == QLatin1String(BusNames::openUrlsMethod)) {
            m_owner.openUrls(message.arguments().value(0).toStringList());
            answer(message, connection, message.createReply());
        } else if (member == QLatin1String(BusNames::pressShortcutMethod)) {
            // Answered first, as the commands are: the shortcut's action may ask the user or quit.
            answer(message, connection, message.createReply());
            m_owner.pressAfterAnswering(message.arguments().value(0).toString());
        } else if (member == QLatin1String(BusNames::methodOf(InstanceCommand::ToggleMonitoring))) {
            // Instant, unlike the other commands: carried out before the answer, which says what it
            // did.
            answer(message, connection, message.createReply(m_owner.toggleMonitoring()));
        } else {
            // The answer goes first. The caller waits for it, so the command must not run before:
            // clearing asks the user first, and quitting would leave the caller without one.
            answer(message, connection, message.createReply());
            for (const InstanceCommandFlag& entry : instanceCommandFlags) {
                if (member == QLatin1String(BusNames::methodOf(entry.command)))
                    m_owner.runAfterAnswering(entry.command);
            }
        }
        return true;
    }

private:
    static void answer(const QDBusMessage& call, const QDBusConnection& connection,
                       const QDBusMessage& reply) {
        if (call.isReplyRequired())
            connection.send(reply);
    }

    template <std::size_t N> static const Method* find(const Method (&table)[N], const QString& member) {
        const auto found = std::find_if(std::begin(table), std::end(table),
                                        [&](const Method& m) { return member == QLatin1String(m.name); });
        return found == std::end(table) ? nullptr : found;
    }

    // Whether the call may be carried out: `method` is known and the arguments are of its
    // signature. Otherwise the caller has been answered with UnknownMethod or InvalidArgs.
    static bool accepts(const QDBusMessage& message, const QDBusConnection& connection,
                        const Method* method) {
        if (!method) {
            answer(message, connection,
                   message.createErrorReply(
                       QDBusError::UnknownMethod,
                       QStringLiteral("No method %1 in %2").arg(message.member(), message.interface())));
            return false;
        }
        if (message.signature() == QLatin1String(method->arguments))
            return true;
        answer(message, connection,
               message.createErrorReply(
                   QDBusError::InvalidArgs,
                   QStringLiteral("%1 takes arguments \"%2\", not \"%3\"")
                       .arg(message.member(), QLatin1String(method->arguments), message.signature())));
        return false;
    }

    // The interface has no properties; the calls are answered all the same.
    static bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        static constexpr Method properties[] = {{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}};
        const Method* method = find(properties, message.member());
        if (!accepts(message, connection, method))
            return true;
        const QList<QVariant> arguments = message.arguments();
        const QString interface = arguments.value(0).toString();
        if (interface != QLatin1String(interfaceName))
            answer(message, connection, message.createErrorReply(QDBusError::UnknownInterface, interface));
        else if (method == &properties[1])
            answer(message, connection, message.createReply(QVariantMap()));
        else
            answer(message, connection,
                   message.createErrorReply(QDBusError::UnknownProperty, arguments.value(1).toString()));
        return true;
    }

    DBusSingleInstance& m_owner;
};

DBusSingleInstance::DBusSingleInstance(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_object(std::make_unique<RequestObject>(*this)) {
}

DBusSingleInstance::~DBusSingleInstance() {
    release();
}

SingleInstance::Claim DBusSingleInstance::claim() {
    if (m_ownsName)
        return Claim::Primary;
    if (!m_connection.isConnected())
        return Claim::Unavailable;
    // The object is served before the name is taken, so a second launch that sees the name can
    // call it at once.
    if (!m_registered) {
        m_registered = m_connection.registerVirtualObject(QString::fromLatin1(objectPath), m_object.get());
        if (!m_registered)
            return Claim::Unavailable;
        m_connection.connect(QString(), QString(), QString::fromLatin1(interfaceName),
                             QString::fromLatin1(showHistorySignal), this, SLOT(onShowHistorySignal()));
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_connection.interface()->registerService(QString::fromLatin1(serviceName),
                                                  QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::Unavailable;
    m_ownsName = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_ownsName ? Claim::Primary : Claim::AlreadyRunning;
}

SingleInstance::Claim DBusSingleInstance::claimWhenReleased(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        const Claim result = claim();
        if (result != Claim::AlreadyRunning || deadline.hasExpired())
            return result;
        QThread::msleep(static_cast<unsigned long>(claimRetryInterval.count()));
    }
}

SingleInstance::Delivery DBusSingleInstance::sendShowHistory() {
    return callRunningInstance(QString::fromLatin1(BusNames::showHistoryMethod), {}).delivery;
}

SingleInstance::Delivery DBusSingleInstance::sendUrls(const QList<QUrl>& urls) {
    QStringList strings;
    for (const QUrl& url : urls)
        strings.append(url.toString(QUrl::FullyEncoded));
    return callRunningInstance(QString::fromLatin1(BusNames::openUrlsMethod), {strings}).delivery;
}

SingleInstance::CommandDelivery DBusSingleInstance::sendCommand(InstanceCommand command) {
    const CallResult result = callRunningInstance(QString::fromLatin1(BusNames::methodOf(command)), {});
    CommandDelivery delivery{result.delivery, {}};
    if (const QVariant state = result.reply.arguments().value(0);
        result.delivery == Delivery::Taken && state.typeId() == QMetaType::Bool)
        delivery.answer.monitoringPaused = state.toBool();
    return delivery;
}

SingleInstance::Delivery DBusSingleInstance::sendShortcutPress(const QString& name) {
    return callRunningInstance(QString::fromLatin1(BusNames::pressShortcutMethod), {name}).delivery;
}

void DBusSingleInstance::observeShowHistory(std::function<void()> handler) {
    m_showHistory = std::move(handler);
}

void DBusSingleInstance::observeOpenUrls(std::function<void(const QList<QUrl>&)> handler) {
    m_openUrls = std::move(handler);
}

void DBusSingleInstance::observeCommands(std::function<CommandAnswer(InstanceCommand)> handler) {
    m_commands = std::move(handler);
}

void DBusSingleInstance::observeShortcutPresses(std::function<void(const QString&)> handler) {
    m_shortcutPresses = std::move(handler);
}

void DBusSingleInstance::release() {
    if (m_ownsName) {
        m_connection.interface()->unregisterService(QString::fromLatin1(serviceName));
        m_ownsName = false;
    }
    if (m_registered) {
        m_connection.disconnect(QString(), QString(), QString::fromLatin1(interfaceName),
                                QString::fromLatin1(showHistorySignal), this, SLOT(onShowHistorySignal()));
        m_connection.unregisterObject(QString::fromLatin1(objectPath));
        m_registered = false;
    }
}

void DBusSingleInstance::showHistory() {
    if (m_showHistory)
        m_showHistory();
}

void DBusSingleInstance::openUrls(const QStringList& urls) {
    QList<QUrl> parsed;
    for (const QString& url : urls.mid(0, kMostUrls)) {
        if (url.size() <= kLongestUrl)
            parsed.append(QUrl(url, QUrl::StrictMode));
    }
    if (m_openUrls)
        m_openUrls(parsed);
}

bool DBusSingleInstance::toggleMonitoring() {
    const CommandAnswer answer = m_commands ? m_commands(InstanceCommand::ToggleMonitoring) : CommandAnswer{};
    return answer.monitoringPaused.value_or(false);
}

void DBusSingleInstance::runAfterAnswering(InstanceCommand command) {
    QTimer::singleShot(0, this, [this, command] {
        if (m_commands)
            m_commands(command);
    });
}

void DBusSingleInstance::pressAfterAnswering(const QString& name) {
    if (name.size() > kLongestShortcutName)
        return;
    QTimer::singleShot(0, this, [this, name] {
        if (m_shortcutPresses)
            m_shortcutPresses(name);
    });
}

void DBusSingleInstance::onShowHistorySignal() {
    if (m_showHistory)
        m_showHistory();
}

DBusSingleInstance::CallResult DBusSingleInstance::callRunningInstance(const QString& method,
                                                                       const QVariantList& arguments) {
    if (!m_connection.isConnected())
        return {};
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), method);
    call.setArguments(arguments);
    // Each request is sent once: after one the instance left unanswered, the others follow it
    // without waiting, to be carried out with it when the instance wakes.
    if (m_leftUnanswered) {
        m_connection.send(call);
        return {Delivery::Unanswered, {}};
    }
    QDBusMessage reply = m_connection.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Delivery::Taken, reply};
    // No answer in time, or the owner left without one. An instance that still owns the name has
    // the call and may yet carry it out; one that has gone has not.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if ((error == QDBusError::NoReply || error == QDBusError::Timeout) &&
        m_connection.interface()->isServiceRegistered(QString::fromLatin1(serviceName)).value()) {
        m_leftUnanswered = true;
        return {Delivery::Unanswered, {}};
    }
    return {};
}

} // namespace Platform
