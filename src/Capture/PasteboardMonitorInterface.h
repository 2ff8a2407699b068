#pragma once

namespace App {

// What the shell needs of the pasteboard monitor: starting capture, forced checks around an
// external request to show the history, and the pause state behind the status menu.
class PasteboardMonitor {
public:
    virtual ~PasteboardMonitor() = default;

    virtual void start() = 0;
    // Captures a change of the pasteboard since the last one seen; `force` first takes in changes
    // the event loop has not delivered yet (a copy the requesting program has just made).
    virtual void check(bool force) = 0;
    virtual bool isPaused() const = 0;
    virtual void setPaused(bool paused) = 0;
};

} // namespace App
