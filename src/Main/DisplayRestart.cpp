#include "DisplayRestart.h"

#include <Main/Launcher/Messages.h>
#include <Platform/SessionType.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/X11/Xcb.h>

#include <QGuiApplication>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace App {

namespace {

using namespace std::chrono_literals;

// Set in the environment of the program started again, and taken out of it at once.
constexpr char kRestartVariable[] = "QUILLSTACK_AFTER_DISPLAY_LOSS";
constexpr auto kDisplayWait = 60s;
constexpr auto kDisplayPoll = 250ms;

struct Restart {
    xcb_connection_t* connection = nullptr;
    std::string programName;
    std::function<void()> beforeRestart;
};
Restart* g_restart = nullptr;

// Nothing of this process is handed to the program started again but the standard streams: the bus
// connection, the sockets and files are its own to open.
void closeEverythingAtExec() {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(fds);
}

// Runs as the process ends (Qt calls exit when its X11 connection breaks).
void restartIfTheDisplayBroke() {
    const std::unique_ptr<Restart> restart(std::exchange(g_restart, nullptr));
    if (!restart || !xcb_connection_has_error(restart->connection))
        return;
    // Without the compositor the session is over.
    if (!Platform::Wayland::WaylandConnection::compositorReachable())
        return;
    std::fputs(Launcher::message(Launcher::Message::DisplayLost).c_str(), stderr);
    std::fflush(stderr);
    if (restart->beforeRestart)
        restart->beforeRestart();
    closeEverythingAtExec();
    ::setenv(kRestartVariable, "1", 1);
    // Started as the desktop's relaunch starts it: it waits for this instance's bus name, which the
    // exec gives up.
    std::string relaunched = "--relaunched";
    char* arguments[] = {restart->programName.data(), relaunched.data(), nullptr};
    ::execv("/proc/self/exe", arguments);
    std::perror("Quillstack: cannot start again");
}

} // namespace

void restartWhenTheDisplayBreaks(const char* programName, std::function<void()> beforeRestart) {
    if (!Platform::isWaylandSession() || g_restart)
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    g_restart = new Restart{x11->connection(), programName, std::move(beforeRestart)};
    std::atexit(&restartIfTheDisplayBroke);
    // A quit of the program's own closes the connection before the end: nothing is looked at then.
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit,
                     [] { delete std::exchange(g_restart, nullptr); });
}

bool awaitTheDisplayAfterARestart() {
    if (!qEnvironmentVariableIsSet(kRestartVariable))
        return true;
    qunsetenv(kRestartVariable);
    const auto deadline = std::chrono::steady_clock::now() + kDisplayWait;
    for (;;) {
        if (Platform::X11::XcbConnection().isValid())
            return true;
        if (!Platform::Wayland::WaylandConnection::compositorReachable())
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string seconds = std::to_string(std::chrono::seconds(kDisplayWait).count());
            std::fputs(Launcher::message(Launcher::Message::DisplayNotBack, {seconds}).c_str(), stderr);
            return false;
        }
        std::this_thread::sleep_for(kDisplayPoll);
    }
}

} // namespace App
