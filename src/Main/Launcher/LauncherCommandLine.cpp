/*
 * Reads the launcher's command line without Qt. A single walk, readArguments, gives each argument
 * a role. readCommandLine folds those roles into a Request, and argumentsNotTaken repeats the same
 * walk to drop what a running instance took, so both agree on which argument is the value of which
 * option. answerAtOnce settles unknown options, a missing shortcut name and --help before anything
 * is asked of an instance or started.
 */
#include "LauncherCommandLine.h"

#include "Messages.h"

#include <Platform/Relauncher.h>

#include <algorithm>
#include <cstdio>

namespace Launcher {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The options QApplication takes for itself on X11 (its documented ones), which the full program
// leaves to it: a session manager restarts a program with "-session", a user may choose a style.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
// A value-taking option swallows the next argument whatever it looks like, so "-style -foo" reads
// "-foo" as the style, not as an unknown option; at the very end of the line the option simply has
// no value.
constexpr QtOption qtOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-session", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-display", true},
    {"-name", true},
    {"-geometry", true},
    {"-title", true},
    {"-icon", true},
    {"-visual", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
};
// Options Qt also takes with their value joined by "=".
constexpr std::string_view qtJoinedOptions[] = {"-style=", "-stylesheet="};

// What one argument is.
enum class Role {
    ShowHistory,
    Command,
    Shortcut,
    ShortcutName,
    ShortcutNameMissing,
    Help,
    Relaunched,
    Url,
    QtOption,
    QtOptionValue,
    UnknownOption,
    Other
};

// Calls `visit(index, role)` for each argument after the program's own name.
template <typename Visit> void readArguments(int argc, const char* const* argv, Visit visit) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (Platform::instanceCommandOfFlag(argument)) {
            visit(i, Role::Command);
        } else if (argument == "--show-history") {
            visit(i, Role::ShowHistory);
        } else if (argument == Platform::shortcutFlag) {
            // The name that follows is no option, whatever it looks like.
            const bool named = i + 1 < argc && *argv[i + 1] && *argv[i + 1] != '-';
            // A name must be non-empty and not start with "-": "--shortcut --help" gives
            // ShortcutNameMissing, and "--help" is then read as an argument of its own.
            visit(i, named ? Role::Shortcut : Role::ShortcutNameMissing);
            if (named)
                visit(++i, Role::ShortcutName);
        } else if (argument == "--help") {
            visit(i, Role::Help);
        } else if (argument == Platform::Relauncher::relaunchFlag) {
            visit(i, Role::Relaunched);
        } else if (!argument.starts_with('-')) {
            // Arguments that do not start with "-" and are not URLs (for example "notes.txt") are
            // Other and are ignored by readCommandLine.
            visit(i, hasUrlScheme(argument) ? Role::Url : Role::Other);
        } else if (const auto qt =
                       std::find_if(std::begin(qtOptions), std::end(qtOptions),
                                    [&](const QtOption& option) { return option.name == argument; });
                   qt != std::end(qtOptions)) {
            visit(i, Role::QtOption);
            if (qt->takesValue && i + 1 < argc)
                visit(++i, Role::QtOptionValue);
        } else if (std::any_of(std::begin(qtJoinedOptions), std::end(qtJoinedOptions),
                               [&](std::string_view option) { return argument.starts_with(option); })) {
            // Joined forms such as "-style=fusion" are a single argument, so nothing after them is
            // taken as a value.
            visit(i, Role::QtOption);
        } else {
            visit(i, Role::UnknownOption);
        }
    }
}

} // namespace

// Trace: in "a+b:rest", "a" is a letter, "+" and "b" are allowed and ":" answers true. "1x:" fails
// at its first character, and "abc" ends the loop without a colon, which answers false.
bool hasUrlScheme(std::string_view argument) {
    if (argument.empty() || !isAsciiLetter(argument.front()))
        return false;
    for (const char c : argument.substr(1)) {
        if (c == ':')
            return true;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

const Platform::InstanceCommand* Request::commandNeedingAnInstance() const {
    // Answers a pointer into `commands`, so it is valid only while this Request lives unchanged.
    const auto found = std::find_if(commands.begin(), commands.end(), Platform::needsRunningInstance);
    return found == commands.end() ? nullptr : &*found;
}

Request readCommandLine(int argc, const char* const* argv) {
    Request request;
    std::vector<Platform::InstanceCommand> given;
    readArguments(argc, argv, [&](int i, Role role) {
        switch (role) {
        case Role::Command:
            // The dereference relies on readArguments giving Command only when
            // instanceCommandOfFlag matched this same argument.
            given.push_back(*Platform::instanceCommandOfFlag(argv[i]));
            break;
        case Role::ShowHistory:
            request.showHistory = true;
            break;
        case Role::ShortcutName:
            // A later "--shortcut NAME" overwrites an earlier one, so the last name given counts.
            request.shortcut = argv[i];
            break;
        case Role::ShortcutNameMissing:
            request.shortcutNameMissing = true;
            break;
        case Role::Help:
            request.help = true;
            break;
        case Role::Relaunched:
            request.relaunched = true;
            break;
        case Role::Url:
            request.urls.push_back(argv[i]);
            break;
        case Role::UnknownOption:
            // Only the first unknown option is kept for the message; reading still goes on to the
            // end.
            if (!request.unknownOption)
                request.unknownOption = argv[i];
            break;
        case Role::Shortcut:
        case Role::QtOption:
        case Role::QtOptionValue:
        case Role::Other:
            break;
        }
    });
    // Duplicates collapse and the order is that of instanceCommandFlags, not of the command line.
    for (const Platform::InstanceCommandFlag& entry : Platform::instanceCommandFlags) {
        if (std::find(given.begin(), given.end(), entry.command) != given.end())
            request.commands.push_back(entry.command);
    }
    return request;
}

std::vector<char*> argumentsNotTaken(int argc, char* const* argv, const Platform::HandOverReport& report) {
    std::vector<char*> rest{argv[0]};
    readArguments(argc, argv, [&](int i, Role role) {
        const std::vector<Platform::InstanceCommand>& taken = report.commandsTaken;
        // A shortcut flag and its name are dropped or kept together. Qt options, their values,
        // Other arguments, a ShortcutNameMissing flag and Help always stay.
        const bool done =
            (role == Role::Url && report.urlsTaken) ||
            (role == Role::ShowHistory && report.showHistoryTaken) ||
            ((role == Role::Shortcut || role == Role::ShortcutName) && report.shortcutTaken) ||
            (role == Role::Command &&
             std::find(taken.begin(), taken.end(), *Platform::instanceCommandOfFlag(argv[i])) != taken.end());
        if (!done)
            rest.push_back(argv[i]);
    });
    // main passes size() - 1 as argc, so this terminator is not read as an argument.
    rest.push_back(nullptr);
    return rest;
}

std::optional<int> answerAtOnce(const Request& request) {
    // The order of checks decides which answer wins: "--help --bogus" is refused with status 2
    // rather than printing the usage.
    if (request.unknownOption) {
        std::fputs(message(Message::UnknownOption, {request.unknownOption}).c_str(), stderr);
        return 2;
    }
    if (request.shortcutNameMissing) {
        std::fputs(message(Message::ShortcutNameMissing).c_str(), stderr);
        return 2;
    }
    if (request.help) {
        const std::string text = message(Message::Usage);
        // Help answers 1 if the text cannot be written or flushed in full, for example when
        // standard output is closed.
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
                   ? 0
                   : 1;
    }
    return std::nullopt;
}

} // namespace Launcher
