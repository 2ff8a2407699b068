#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace BenchSupport {

namespace detail {

// Execs this program, with its arguments, through scripts/with-wayland-session.sh of `sourceDir`.
inline void execInsideWaylandSession(const char* sourceDir, const char* compositor, int argc, char** argv) {
    std::string script = std::string(sourceDir) + "/scripts/with-wayland-session.sh";
    std::string session = compositor;
    std::vector<char*> arguments{script.data(), session.data()};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(arguments.front(), arguments.data());
}

} // namespace detail

// Runs this program again, with its arguments, inside a headless session of `compositor` (sway, kwin
// or gnome), through scripts/with-wayland-session.sh of the source tree `sourceDir`. Returns only
// when that could not be started.
inline int runInsideWaylandSession(const char* sourceDir, const char* compositor, int argc, char** argv) {
    detail::execInsideWaylandSession(sourceDir, compositor, argc, argv);
    return 1;
}

// Runs this program again inside a headless session of each of `compositors` in turn; 1 when one of
// the runs failed.
inline int runInsideEachWaylandSession(const char* sourceDir, std::initializer_list<const char*> compositors,
                                       int argc, char** argv) {
    int status = 0;
    for (const char* compositor : compositors) {
        const pid_t child = fork();
        if (child == 0) {
            detail::execInsideWaylandSession(sourceDir, compositor, argc, argv);
            _exit(127);
        }
        int childStatus = 0;
        if (child < 0 || waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) ||
            WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}

} // namespace BenchSupport
