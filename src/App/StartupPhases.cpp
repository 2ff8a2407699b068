/*
 * Prints each named startup phase with a monotonic millisecond timestamp on standard error, only
 * when the environment asks for it.
 */
#include "StartupPhases.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace App::StartupPhases {

void mark(const char* name) {
    // Read once per process: the variable must be set and non-empty, and later changes to it are
    // not seen.
    static const bool asked = [] {
        const char* value = std::getenv(kVariable);
        return value && *value;
    }();
    if (!asked)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "quillstack: phase %s %.3f\n", name,
                 double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
}

} // namespace App::StartupPhases
