#pragma once

#include <Platform/DBus/BusNames.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

// Holds the application's bus name in place of a running instance and answers its methods as a
// test scripts it, to see what a later launch asks for: every call it takes is written down
// ("OpenURLs quillstack://show", "ShowHistory", "ToggleMonitoring"), and each method named in
// `refusedOnce` is refused the first time it comes, as by an instance that is not ready for it
// yet. Each method named in `unansweredOnce` is taken and written down the first time it comes but
// never answered, as by an instance that is stopped (it carries the call out when it wakes).
// ToggleMonitoring answers with the state it leaves, paused first.
class StandInInstance final : public QDBusVirtualObject {
public:
    StandInInstance(QDBusConnection connection, QStringList refusedOnce, QStringList unansweredOnce = {})
        : m_connection(std::move(connection)), m_refusedOnce(std::move(refusedOnce)),
          m_unansweredOnce(std::move(unansweredOnce)) {
        m_connection.registerVirtualObject(QString::fromLatin1(Platform::BusNames::objectPath), this);
        m_held = m_connection.registerService(QString::fromLatin1(Platform::BusNames::service));
    }
    ~StandInInstance() override {
        m_connection.unregisterService(QString::fromLatin1(Platform::BusNames::service));
        m_connection.unregisterObject(QString::fromLatin1(Platform::BusNames::objectPath));
    }

    bool holdsTheName() const { return m_held; }
    const QStringList& calls() const { return m_calls; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(Platform::BusNames::interface))
            return false;
        const QString method = message.member();
        if (m_refusedOnce.removeOne(method)) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("not yet")));
            return true;
        }
        QStringList call{method};
        for (const QVariant& argument : message.arguments())
            call += argument.toStringList();
        m_calls << call.join(u' ');
        if (m_unansweredOnce.removeOne(method))
            return true;
        QVariantList answer;
        if (method == QLatin1String("ToggleMonitoring"))
            answer << (m_paused = !m_paused);
        connection.send(message.createReply(answer));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QDBusConnection m_connection;
    QStringList m_refusedOnce;
    QStringList m_unansweredOnce;
    QStringList m_calls;
    bool m_held = false;
    bool m_paused = false;
};
