#pragma once

#include <string>
#include <string_view>

// What the program and each of its engine modules agree on: how a module is named, made and
// stamped. Plain C++ without Qt, included by both sides.
namespace Platform::EngineModules {

// One engine module as the program knows it.
struct Module {
    // Its file in the modules' folder.
    const char* fileName;
    // The exported C function that makes its engine.
    const char* factory;
    // The revision of the interface its engine implements, raised whenever that interface, the
    // factory or the types they pass change, so that a module made before is refused.
    int interfaceRevision;
    // What the program does without the engine, said when the module is unavailable.
    const char* withoutIt;
};

// Each module exports a C function of this name (QS_MODULE_STAMP) that returns the stamp of the
// build that made it. The program uses a module only when the stamp is its own, and asks for it
// before anything else of the module is called.
inline constexpr char kStampFunction[] = "quillstack_module_stamp";
using StampFunction = const char* (*)();

// The stamp of a module for revision `interfaceRevision` of its interface, made by the build of
// program version `version`: "0.1.0 interface 1".
inline std::string stamp(std::string_view version, int interfaceRevision) {
    return std::string(version) + " interface " + std::to_string(interfaceRevision);
}

// A module's factory makes its engine through this, so that no exception crosses the C entry: an
// engine that cannot be made is null, which the program reports like a missing module.
template <typename Make> auto madeOrNull(Make make) noexcept -> decltype(make()) {
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

} // namespace Platform::EngineModules

// Written once in each module's entry file: exports the module's stamp for `module` (a Module),
// with the program version its build gives it (QS_MODULE_VERSION, set by qs_add_engine_module).
#define QS_MODULE_STAMP(module)                                                                              \
    QS_MODULE_ENTRY const char* quillstack_module_stamp() {                                                  \
        static const std::string moduleStamp =                                                               \
            Platform::EngineModules::stamp(QS_MODULE_VERSION, (module).interfaceRevision);                   \
        return moduleStamp.c_str();                                                                          \
    }
