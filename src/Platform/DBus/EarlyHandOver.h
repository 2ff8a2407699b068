#pragma once

#include <Platform/InstanceCommand.h>

#include <optional>
#include <span>
#include <vector>

namespace Platform {

enum class HandOverResult {
    // A running instance took every part of the request.
    Delivered,
    // The bus answered that nobody owns the instance's name.
    NotRunning,
    // The bus cannot be reached, a URL is no valid UTF-8, or the running instance refused a part.
    Failed,
    // An instance owns the name but did not answer a part in time (it is stopped, swapped out or
    // busy). That part and every later one have been sent and may still be carried out when it
    // wakes: none is sent again, and no other instance is started beside it.
    NoAnswer,
};

// How a hand-over went, part by part: whatever the running instance took has been done and is not
// to be asked for again.
struct HandOverReport {
    HandOverResult result = HandOverResult::Failed;
    bool urlsTaken = false;
    bool showHistoryTaken = false;
    std::vector<InstanceCommand> commandsTaken;
    bool shortcutTaken = false;
    // The state monitoring is in after a toggle the instance took, when its answer says.
    std::optional<bool> monitoringPaused;
};

// A later launch's request handed to the running instance over a private libdbus connection that
// is closed again: no Qt, no display connection, nothing else of the program. `urls` are the
// command line's URL arguments as they were given (UTF-8); `shortcut` names the shortcut pressed, or
// is null. Sent in this order, each part once: the URLs, the request to show the history, the
// shortcut's press, the commands; after a part the instance left unanswered,
// the later ones go without waiting for an answer. After NotRunning or Failed the launch goes on the
// ordinary way with the parts not taken (which also covers an instance that is just quitting),
// unless nothing runs and it has nothing to start one for; after NoAnswer it ends.
HandOverReport handOverEarly(bool showHistory, std::span<const char* const> urls,
                             std::span<const InstanceCommand> commands, const char* shortcut = nullptr);

} // namespace Platform
