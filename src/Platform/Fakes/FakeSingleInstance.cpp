/*
 * A test double for the single-instance service. Each override appends its name, with the
 * command's flag or the shortcut's name where there is one, to `calls`, tells onCall, and returns
 * the canned claimResult or delivery. Sent URLs, commands and shortcut names pile up in public
 * lists. The observe methods keep the handler, and the deliver methods call it as if a request
 * came over the bus, returning false when nothing observes it yet.
 */
#include "FakeSingleInstance.h"

namespace Platform {

void FakeSingleInstance::record(const QString& call) {
    calls.append(call);
    // onCall runs after the append, so it sees this call already in `calls`.
    if (onCall)
        onCall(call);
}

SingleInstance::Claim FakeSingleInstance::claim() {
    record(QStringLiteral("claim"));
    return claimResult;
}

// The timeout is ignored; the answer is the same as claim()'s.
SingleInstance::Claim FakeSingleInstance::claimWhenReleased(std::chrono::milliseconds) {
    record(QStringLiteral("claimWhenReleased"));
    return claimResult;
}

SingleInstance::Delivery FakeSingleInstance::sendShowHistory() {
    record(QStringLiteral("sendShowHistory"));
    return delivery;
}

SingleInstance::Delivery FakeSingleInstance::sendUrls(const QList<QUrl>& urls) {
    record(QStringLiteral("sendUrls"));
    // URLs of every send collect in one list: two sends of two URLs each leave four.
    sentUrls.append(urls);
    return delivery;
}

SingleInstance::CommandDelivery FakeSingleInstance::sendCommand(InstanceCommand command) {
    record(QStringLiteral("sendCommand ") + QString::fromLatin1(flagOf(command)));
    sentCommands.append(command);
    // Only the canned delivery is set; the second part stays empty.
    return {delivery, {}};
}

SingleInstance::Delivery FakeSingleInstance::sendShortcutPress(const QString& name) {
    record(QStringLiteral("sendShortcutPress ") + name);
    sentShortcutPresses.append(name);
    return delivery;
}

void FakeSingleInstance::observeShowHistory(std::function<void()> handler) {
    record(QStringLiteral("observeShowHistory"));
    // A later observe replaces the earlier handler.
    m_showHistory = std::move(handler);
}

void FakeSingleInstance::observeOpenUrls(std::function<void(const QList<QUrl>&)> handler) {
    record(QStringLiteral("observeOpenUrls"));
    m_openUrls = std::move(handler);
}

void FakeSingleInstance::observeCommands(std::function<CommandAnswer(InstanceCommand)> handler) {
    record(QStringLiteral("observeCommands"));
    m_commands = std::move(handler);
}

void FakeSingleInstance::observeShortcutPresses(std::function<void(const QString&)> handler) {
    record(QStringLiteral("observeShortcutPresses"));
    m_shortcutPresses = std::move(handler);
}

bool FakeSingleInstance::deliverShowHistory() {
    if (!m_showHistory)
        return false;
    m_showHistory();
    return true;
}

bool FakeSingleInstance::deliverUrls(const QList<QUrl>& urls) {
    if (!m_openUrls)
        return false;
    m_openUrls(urls);
    return true;
}

bool FakeSingleInstance::deliverShortcutPress(const QString& name) {
    if (!m_shortcutPresses)
        return false;
    m_shortcutPresses(name);
    return true;
}

bool FakeSingleInstance::deliverCommand(InstanceCommand command) {
    if (!m_commands)
        return false;
    // The handler's answer is dropped; only whether a handler exists is reported.
    m_commands(command);
    return true;
}

} // namespace Platform
