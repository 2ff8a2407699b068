#pragma once

#include <Platform/DBus/EarlyHandOver.h>
#include <Platform/InstanceCommand.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Launcher {

// What a command line asks for, read as App::parseCommandLine reads it but without Qt:
// "--show-history", the status menu's commands ("--settings", "--toggle-monitoring",
// "--clear-history", "--quit"; each once, in the order of their flags' table), "--shortcut NAME"
// (the last one given counts), "--relaunched", "--help", and every other argument that does not start with
// "-" and begins with a URL scheme, kept as given. Which of those are URLs the running instance acts on is
// decided there, by the same rules as for its own command line. Qt's own options are left to the full
// program; any other argument that starts with "-" is an unknown option, and the command line is refused.
struct Request {
    bool showHistory = false;
    bool relaunched = false;
    bool help = false;
    std::vector<const char*> urls;
    std::vector<Platform::InstanceCommand> commands;
    // The name of the shortcut pressed, if any.
    const char* shortcut = nullptr;
    // The first unknown option, if any.
    const char* unknownOption = nullptr;
    // "--shortcut" came without a name after it.
    bool shortcutNameMissing = false;

    // A request a running instance can take; a relaunched start never hands over.
    bool canHandOver() const {
        return !relaunched && (showHistory || !urls.empty() || !commands.empty() || shortcut);
    }
    // The first command that acts on a running instance only (nothing to start it for), if any.
    const Platform::InstanceCommand* commandNeedingAnInstance() const;
};

Request readCommandLine(int argc, const char* const* argv);

// The command line without the arguments of the parts a running instance has taken: what is left
// for the full program to ask for. argv[0] and every other argument stay as given; the list ends
// with a null entry, as execv wants it.
std::vector<char*> argumentsNotTaken(int argc, char* const* argv, const Platform::HandOverReport& report);

// Whether `argument` starts with a URL scheme: a letter, then letters, digits, "+", "-" or ".",
// then ":".
bool hasUrlScheme(std::string_view argument);

// The exit code of a command line that is answered without anything running, after printing the
// answer in the command line's language: an unknown option, and "--shortcut" without a name, are
// refused (status 2), --help lists the requests. Nothing when the command line asks for more.
std::optional<int> answerAtOnce(const Request& request);

} // namespace Launcher
