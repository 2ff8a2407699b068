#pragma once

#include "InstanceCommand.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Platform {

// One running Quillstack per desktop session, and the requests other programs send to it: the
// broadcast "show history" request, URLs of the quillstack: scheme, the status menu's commands and
// presses of global shortcuts handed over by a second launch.
class SingleInstance {
public:
    enum class Claim {
        Primary,        // this process is now the running instance
        AlreadyRunning, // another process is the running instance
        Unavailable,    // the session bus cannot be reached
    };

    // How the running instance received a request handed to it.
    enum class Delivery {
        Taken,
        // Refused, or nobody runs to take it.
        NotTaken,
        // An instance owns the name but did not answer in time (it is stopped, swapped out or busy):
        // the request may still be carried out when it wakes, so it is never sent again.
        Unanswered,
    };
    struct CommandDelivery {
        Delivery delivery = Delivery::NotTaken;
        // What the instance answered, when it took the command.
        CommandAnswer answer;
    };

    virtual ~SingleInstance() = default;

    // Tries once to become the running instance.
    virtual Claim claim() = 0;
    // Keeps trying to become the running instance until the current one has gone or `timeout`
    // has passed (used by an instance started to replace the current one).
    virtual Claim claimWhenReleased(std::chrono::milliseconds timeout) = 0;

    // Asks the running instance to show its history. Once the instance has left one request
    // unanswered, the later ones are sent without waiting for it and are Unanswered as well.
    virtual Delivery sendShowHistory() = 0;
    // Hands URLs to the running instance, as sendShowHistory does.
    virtual Delivery sendUrls(const QList<QUrl>& urls) = 0;
    // Hands a status-menu command to the running instance, as sendShowHistory does.
    virtual CommandDelivery sendCommand(InstanceCommand command) = 0;
    // Hands the press of the global shortcut of that name to the running instance, as sendShowHistory
    // does.
    virtual Delivery sendShortcutPress(const QString& name) = 0;

    // Handlers run on the GUI thread for each request the running instance receives.
    virtual void observeShowHistory(std::function<void()> handler) = 0;
    virtual void observeOpenUrls(std::function<void(const QList<QUrl>&)> handler) = 0;
    // Run once the request has been answered, so the handler may ask the user or quit; only the
    // toggle of monitoring, which is instant, runs first and is answered with what the handler
    // returns.
    virtual void observeCommands(std::function<CommandAnswer(InstanceCommand)> handler) = 0;
    // Run once the request has been answered, with the shortcut's name.
    virtual void observeShortcutPresses(std::function<void(const QString&)> handler) = 0;
};

} // namespace Platform
