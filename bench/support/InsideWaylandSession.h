#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace BenchSupport {

// Runs this program again, with its arguments, inside a headless session of `compositor` (sway, kwin
// or gnome), through scripts/with-wayland-session.sh of the source tree `sourceDir`. Returns only
// when that could not be started.
inline int runInsideWaylandSession(const char* sourceDir, const char* compositor, int argc, char** argv) {
    std::string script = std::string(sourceDir) + "/scripts/with-wayland-session.sh";
    std::string session = compositor;
    std::vector<char*> arguments{script.data(), session.data()};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(arguments.front(), arguments.data());
    return 1;
}

} // namespace BenchSupport
