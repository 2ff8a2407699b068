// The quillstack command. A launch that asks a running instance for something (--show-history,
// quillstack: URLs, the status menu's commands, a shortcut's press) hands the request over and ends, without
// loading the full program and its libraries. A command that needs a running instance (--toggle-monitoring,
// --clear-history, --quit) ends with an error when none runs, and a request the running instance
// leaves unanswered ends with an error, never sent twice. An unknown option is refused before
// anything is asked or started. Anything else, and what of a request nobody took, starts the full
// program in this process with the same arguments (less what was taken). Messages are in the
// in-app language (Messages.h): --help and the state a toggle left on standard output, errors on
// standard error.
#include "LauncherCommandLine.h"
#include "Messages.h"

#include <Platform/DBus/EarlyHandOver.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The full program, found from the launcher's own file (not from PATH or argv[0]); empty when that
// cannot be read.
std::string fullProgramPath() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || size_t(length) >= self.size())
        return {};
    self.resize(size_t(length));
    // The link is free of symbolic links, so each leading "../" simply drops a folder.
    std::string folder = self.substr(0, self.rfind('/'));
    std::string_view relative = QS_PROGRAM_FROM_COMMAND;
    while (relative.starts_with("../") && !folder.empty()) {
        folder.resize(folder.rfind('/'));
        relative.remove_prefix(3);
    }
    return folder + '/' + std::string(relative);
}

} // namespace

int main(int argc, char** argv) {
    const Launcher::Request request = Launcher::readCommandLine(argc, argv);
    if (const std::optional<int> exitCode = Launcher::answerAtOnce(request))
        return *exitCode;
    // What the full program is started with: the same command line, less what a running instance
    // has taken already, so that nothing is done twice.
    std::vector<char*> arguments(argv, argv + argc + 1);
    // Without a display the full program says what is wrong, so only a launch that could run at all,
    // or one that would never start the program, hands over.
    const char* display = std::getenv("DISPLAY");
    if (request.canHandOver() && ((display && *display) || request.commandNeedingAnInstance())) {
        const Platform::HandOverReport report =
            Platform::handOverEarly(request.showHistory, request.urls, request.commands, request.shortcut);
        if (report.monitoringPaused)
            std::fputs(Launcher::monitoringStateMessage(*report.monitoringPaused).c_str(), stdout);
        if (report.result == Platform::HandOverResult::Delivered)
            return std::fflush(stdout) == 0 ? 0 : 1;
        // The instance has the request and may still carry it out: asking again, or starting the
        // full program, would have it done twice.
        if (report.result == Platform::HandOverResult::NoAnswer) {
            std::fputs(Launcher::message(Launcher::Message::RequestNotAnswered).c_str(), stderr);
            return 1;
        }
        arguments = Launcher::argumentsNotTaken(argc, argv, report);
        const Launcher::Request rest = Launcher::readCommandLine(int(arguments.size()) - 1, arguments.data());
        if (report.result == Platform::HandOverResult::NotRunning && rest.commandNeedingAnInstance()) {
            std::fputs(Launcher::notRunningMessage(*rest.commandNeedingAnInstance()).c_str(), stderr);
            return 1;
        }
    }

    const std::string program = fullProgramPath();
    if (program.empty()) {
        std::fputs(Launcher::message(Launcher::Message::ProgramNotFound).c_str(), stderr);
        return 127;
    }
    // argv[0] goes on unchanged: the window class and process listings still say "quillstack".
    std::fflush(stdout);
    execv(program.c_str(), arguments.data());
    const int error = errno;
    std::fputs(
        Launcher::message(Launcher::Message::ProgramNotStarted, {program, std::strerror(error)}).c_str(),
        stderr);
    return error == ENOENT ? 127 : 126;
}
