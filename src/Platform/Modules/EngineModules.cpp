#include "EngineModules.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace Platform::EngineModules {

namespace {

std::mutex& modulesMutex() {
    static std::mutex mutex;
    return mutex;
}

// What opening each module gave, by file name: its handle, or null with the reason.
struct Opened {
    void* handle = nullptr;
    std::string error;
};

std::map<std::string, Opened>& openedModules() {
    static std::map<std::string, Opened> modules;
    return modules;
}

// Opens the module at `path`; null when it cannot be opened or was made by another build, with
// `error` saying why.
void* openStamped(const std::filesystem::path& path, const Module& module, std::string& error) {
    // Local: the module's libraries serve it alone.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = dlerror();
        return nullptr;
    }
    dlerror();
    const auto stampOf = reinterpret_cast<StampFunction>(dlsym(handle, kStampFunction));
    const std::string expected = stamp(QS_PROGRAM_VERSION, module.interfaceRevision);
    // A stamp longer than any of ours is not ours either.
    const char* found = stampOf ? stampOf() : nullptr;
    const std::string_view theirs = found ? std::string_view(found, strnlen(found, 256)) : std::string_view();
    if (theirs == expected)
        return handle;
    // Left loaded all the same: closing it would run its destructors, and it is not ours to trust.
    error = "built for another version: ";
    error += found ? std::string(theirs) + " instead of " + expected : "it has no stamp";
    return nullptr;
}

} // namespace

std::filesystem::path directory() {
    if (const char* chosen = std::getenv(kDirectoryVariable); chosen && *chosen)
        return chosen;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path() / QS_MODULES_FROM_PROGRAM).lexically_normal();
}

void* factory(const Module& module, std::string& error) {
    const std::lock_guard lock(modulesMutex());
    auto [found, isNew] = openedModules().try_emplace(module.fileName);
    Opened& opened = found->second;
    // Never closed once taken: objects it made may live until the process ends, and its
    // thread-local engines are released only when their threads end.
    if (isNew) {
        // A bare file name would have dlopen search the system's folders.
        if (const std::filesystem::path folder = directory(); !folder.empty())
            opened.handle = openStamped(folder / module.fileName, module, opened.error);
        else
            opened.error = "the program's own file cannot be read (/proc/self/exe)";
    }
    if (!opened.handle) {
        error = opened.error;
        return nullptr;
    }
    dlerror();
    void* address = dlsym(opened.handle, module.factory);
    if (!address) {
        const char* reason = dlerror();
        error = reason ? reason : std::string(module.factory) + " is missing";
    }
    return address;
}

void reportUnavailable(const Module& module, const std::string& error) {
    reportUnavailable(module.fileName, error, module.withoutIt);
}

void reportUnavailable(const std::string& name, const std::string& error, const std::string& withoutIt) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard lock(mutex);
    if (reported.insert(name).second)
        std::fprintf(stderr, "Quillstack: %s is unavailable (%s); %s\n", name.c_str(), error.c_str(),
                     withoutIt.c_str());
}

std::string failureOf(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& failure) {
        return std::string("its engine failed: ") + failure.what();
    } catch (...) {
        return "its engine failed";
    }
}

} // namespace Platform::EngineModules
