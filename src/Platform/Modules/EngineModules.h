#pragma once

#include "EngineModule.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace Platform::EngineModules {

// The heavy engines (JavaScriptCore for highlighting, Tesseract for recognition, Qt Network for
// remote pictures) are not linked into the program: each sits in a shared module of our own,
// opened the first time the engine is needed, so a start loads none of them. A module exposes one
// C entry that makes an object implementing an interface the program already has, and a stamp
// that says which build made it (EngineModule.h).

// The variable that names another folder to look for the modules in (tests point it at an empty
// one to see the program do without them).
inline constexpr char kDirectoryVariable[] = "QUILLSTACK_MODULE_DIR";

// Where the modules are looked for: the folder the variable names when it is set, else lib/quillstack
// relative to the program file (as installed and in the build tree), and nowhere else: modules of
// another prefix may be of another build. Empty when the program's own file cannot be read.
std::filesystem::path directory();

// The factory of `module`, which is opened on the first call and kept loaded for the rest of the
// process. Null when the module cannot be opened, was made by another build (its stamp is not this
// program's) or has no such factory; `error` then says why. Safe to call from any thread.
void* factory(const Module& module, std::string& error);

// Says once per module on standard error that it is unavailable, why, and what the program does
// without it.
void reportUnavailable(const Module& module, const std::string& error);
// The same for another part the program runs an engine through (the highlighting helper), by name.
void reportUnavailable(const std::string& name, const std::string& error, const std::string& withoutIt);

// Why a factory failed, from what it threw.
std::string failureOf(const std::exception_ptr& thrown);

// The engine of `module`, made by its factory; the caller owns it. Null when the module is
// unavailable or its factory fails (throws or makes nothing); `error` then says why.
template <typename Interface> std::unique_ptr<Interface> tryMake(const Module& module, std::string& error) {
    Interface* engine = nullptr;
    if (const auto makeEngine = reinterpret_cast<Interface* (*)()>(factory(module, error))) {
        try {
            engine = makeEngine();
            if (!engine)
                error = "its engine did not start";
        } catch (...) {
            error = failureOf(std::current_exception());
        }
    }
    return std::unique_ptr<Interface>(engine);
}

// As tryMake, reporting an engine that cannot be made once.
template <typename Interface> std::unique_ptr<Interface> make(const Module& module) {
    std::string error;
    std::unique_ptr<Interface> engine = tryMake<Interface>(module, error);
    if (!engine)
        reportUnavailable(module, error);
    return engine;
}

} // namespace Platform::EngineModules
