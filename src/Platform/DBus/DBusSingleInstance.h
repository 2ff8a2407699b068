#pragma once

#include "BusNames.h"

#include <Platform/SingleInstance.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <memory>

namespace Platform {

// The running instance owns the session-bus name "dev.corvinel.quillstack" and serves the object
// "/dev/corvinel/quillstack" with interface "dev.corvinel.quillstack": the methods ShowHistory,
// OpenURLs(as), OpenSettings, ToggleMonitoring (answered with whether monitoring is now paused),
// ClearHistory and Quit, PressShortcut(s) (used by a second launch, GNOME's custom shortcuts among
// them) and the broadcast signal showHistory, which any
// program may emit from any object path. Any program on the bus may call them: a call whose
// arguments are not the method's is answered with InvalidArgs before anything is read from it.
class DBusSingleInstance final : public QObject, public SingleInstance {
    Q_OBJECT
public:
    static constexpr const char* serviceName = BusNames::service;
    static constexpr const char* objectPath = BusNames::objectPath;
    static constexpr const char* interfaceName = BusNames::interface;
    static constexpr const char* showHistorySignal = "showHistory";

    explicit DBusSingleInstance(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~DBusSingleInstance() override;

    Claim claim() override;
    Claim claimWhenReleased(std::chrono::milliseconds timeout) override;
    Delivery sendShowHistory() override;
    Delivery sendUrls(const QList<QUrl>& urls) override;
    CommandDelivery sendCommand(InstanceCommand command) override;
    Delivery sendShortcutPress(const QString& name) override;
    void observeShowHistory(std::function<void()> handler) override;
    void observeOpenUrls(std::function<void(const QList<QUrl>&)> handler) override;
    void observeCommands(std::function<CommandAnswer(InstanceCommand)> handler) override;
    void observeShortcutPresses(std::function<void(const QString&)> handler) override;

    // Gives the bus name up (the application does so when it quits).
    void release();

private slots:
    void onShowHistorySignal();

private:
    class RequestObject;

    // A call the running instance received.
    void showHistory();
    void openUrls(const QStringList& urls);
    // True when monitoring is paused after a toggle.
    bool toggleMonitoring();
    void runAfterAnswering(InstanceCommand command);
    void pressAfterAnswering(const QString& name);

    // The running instance's reply, when it gave one.
    struct CallResult {
        Delivery delivery = Delivery::NotTaken;
        QDBusMessage reply;
    };
    CallResult callRunningInstance(const QString& method, const QVariantList& arguments);

    QDBusConnection m_connection;
    std::unique_ptr<RequestObject> m_object;
    bool m_registered = false;
    bool m_ownsName = false;
    // The running instance left a call unanswered: later ones go without waiting.
    bool m_leftUnanswered = false;
    std::function<void()> m_showHistory;
    std::function<void(const QList<QUrl>&)> m_openUrls;
    std::function<CommandAnswer(InstanceCommand)> m_commands;
    std::function<void(const QString&)> m_shortcutPresses;
};

} // namespace Platform
