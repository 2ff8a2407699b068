#pragma once

#include "MessageLanguage.h"

#include <Platform/InstanceCommand.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace Launcher {

// What the command line says, the launcher and the full program alike, in English and Polish.
// Each text is whole lines, ending with a newline.
enum class Message {
    // %1: the option.
    UnknownOption,
    // What --help prints.
    Usage,
    MonitoringPaused,
    MonitoringResumed,
    // %1: the command's flag.
    NotRunning,
    ProgramNotFound,
    // %1: the program's file, %2: why it failed.
    ProgramNotStarted,
    NeedsX11Session,
    AlreadyRunning,
    NoBusForCommand,
    NoBus,
    PreviousInstanceStayed,
    RequestNotTaken,
    // The running instance owns its name but did not answer in time.
    RequestNotAnswered,
    // In a Wayland session, the X11 display (XWayland) went away under the running program.
    DisplayLost,
    // Started again after that, the display did not come back; %1: how long it was awaited, in
    // seconds.
    DisplayNotBack,
    // "--shortcut" without the name of a shortcut after it.
    ShortcutNameMissing,
};

// The text of `message` in `language`, each "%1", "%2"... replaced by the argument of that number.
std::string message(Message message, Language language,
                    std::initializer_list<std::string_view> arguments = {});
// The same in the command line's language (messageLanguage()).
std::string message(Message message, std::initializer_list<std::string_view> arguments = {});

// Said on standard error when `command` finds no running instance to act on.
std::string notRunningMessage(Platform::InstanceCommand command);
// Said on standard output once a toggle has been carried out.
std::string monitoringStateMessage(bool paused);

} // namespace Launcher
