#pragma once

#include "Platform/ShellIntegration.h"

namespace Platform {

// GNOME Shell's side as a test sets it: its status, and whether enabling works (it then waits for
// the next login, as GNOME's does for an extension installed while the session runs).
class FakeShellIntegration : public ShellIntegration {
public:
    Status current = Status::notEnabled;
    bool enableWorks = true;
    int enableCalls = 0;

    Status status() const override { return current; }
    bool enable() override {
        ++enableCalls;
        if (enableWorks)
            setStatus(Status::waitsForLogin);
        return enableWorks;
    }
    void setStatus(Status status) {
        current = status;
        emit statusChanged();
    }
};

} // namespace Platform
