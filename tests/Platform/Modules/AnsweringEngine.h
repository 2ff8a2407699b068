#pragma once

#include <Platform/Modules/EngineModule.h>

// The engine of the test modules: as small as an interface gets.
class AnsweringEngine {
public:
    virtual ~AnsweringEngine() = default;
    virtual int answer() const = 0;
};

// A test module of file `fileName`; the test expects revision 1 of this interface.
constexpr Platform::EngineModules::Module answeringModule(const char* fileName, int interfaceRevision = 1) {
    return {fileName, "qs_test_make_answering_engine", interfaceRevision, "the test goes on without it."};
}
