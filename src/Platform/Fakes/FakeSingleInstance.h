#pragma once

#include <Platform/SingleInstance.h>

#include <QStringList>

namespace Platform {

// Records what the application asks of the single-instance service and lets a test deliver
// requests as if they came over the bus.
class FakeSingleInstance final : public SingleInstance {
public:
    Claim claimResult = Claim::Primary;
    Delivery delivery = Delivery::Taken;
    QStringList calls;
    // Also told of every call, so a test can interleave them with other fakes' calls.
    std::function<void(const QString&)> onCall;
    QList<QUrl> sentUrls;
    QList<InstanceCommand> sentCommands;
    QStringList sentShortcutPresses;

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

    // Delivers a request to the observers; false when nobody observes it yet.
    bool deliverShowHistory();
    bool deliverUrls(const QList<QUrl>& urls);
    bool deliverCommand(InstanceCommand command);
    bool deliverShortcutPress(const QString& name);

private:
    void record(const QString& call);

    std::function<void()> m_showHistory;
    std::function<void(const QList<QUrl>&)> m_openUrls;
    std::function<CommandAnswer(InstanceCommand)> m_commands;
    std::function<void(const QString&)> m_shortcutPresses;
};

} // namespace Platform
