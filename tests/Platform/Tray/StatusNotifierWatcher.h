#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>

// The StatusNotifierWatcher of a panel that hosts status icons, as far as Qt's tray needs one to
// choose the StatusNotifierItem protocol over XEmbed: it says a host is there and records the items
// that register. What the host then does with an item (read its properties, call Activate and
// ContextMenu on clicks) the test does itself, as a panel would. Qt asks the watcher with blocking
// calls from the GUI thread, so it answers from a thread of its own (see `moveToThread`). Given a
// `refusal`, it refuses every item with that error message, as a panel that cannot take one. Given
// `notReadyAnswers`, it answers its first calls as a watcher whose name is on the bus before its
// object is (no such object).
class StatusNotifierWatcher final : public QDBusVirtualObject {
public:
    static constexpr const char* service = "org.kde.StatusNotifierWatcher";
    static constexpr const char* path = "/StatusNotifierWatcher";

    explicit StatusNotifierWatcher(QDBusConnection connection, QString refusal = {}, int notReadyAnswers = 0)
        : m_connection(std::move(connection)), m_refusal(std::move(refusal)),
          m_notReadyAnswers(notReadyAnswers) {
        m_registered = m_connection.registerService(QLatin1String(service)) &&
                       m_connection.registerVirtualObject(QLatin1String(path), this);
    }
    ~StatusNotifierWatcher() override {
        m_connection.unregisterObject(QLatin1String(path));
        m_connection.unregisterService(QLatin1String(service));
    }

    bool isRegistered() const { return m_registered; }
    // "service/path" of every item registered so far, in order.
    QStringList items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (m_notReadyAnswers > 0) {
            --m_notReadyAnswers;
            connection.send(
                message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No such object")));
            return true;
        }
        const QString member = message.member();
        if (member == QLatin1String("RegisterStatusNotifierItem") && !m_refusal.isEmpty()) {
            connection.send(message.createErrorReply(QDBusError::Failed, m_refusal));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            // An item names its bus name or its object path; the other part is the sender's or
            // the protocol's default.
            const QString named = message.arguments().value(0).toString();
            QMutexLocker lock(&m_mutex);
            m_items << (named.startsWith(u'/') ? message.service() + named
                                               : named + QStringLiteral("/StatusNotifierItem"));
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QString property = message.arguments().value(1).toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value(property)))));
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const char* property :
                 {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                all.insert(QLatin1String(property), value(QLatin1String(property)));
            connection.send(message.createReply(all));
            return true;
        }
        return false;
    }

private:
    QVariant value(const QString& property) const {
        if (property == QLatin1String("RegisteredStatusNotifierItems"))
            return items();
        if (property == QLatin1String("IsStatusNotifierHostRegistered"))
            return true;
        if (property == QLatin1String("ProtocolVersion"))
            return 0;
        return {};
    }

    QDBusConnection m_connection;
    QString m_refusal;
    // Touched on the watcher's thread only.
    int m_notReadyAnswers = 0;
    bool m_registered = false;
    mutable QMutex m_mutex;
    QStringList m_items;
};
