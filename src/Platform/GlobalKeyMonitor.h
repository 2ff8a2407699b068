#pragma once

#include "Platform/PasteKeys.h"

#include <cstdint>
#include <functional>

namespace Platform {

// A key released anywhere in the session.
struct KeyRelease {
    // The keys the paste keys end with.
    enum class Key {
        other,
        // The V that Ctrl+V types with (the first Latin group's under a non-Latin layout).
        v,
        insert,
    };

    // The server's keycode and the keysym at level 0 of the current layout group.
    std::uint32_t keycode = 0;
    std::uint32_t keysym = 0;
    Key key = Key::other;
    // A Ctrl key, a Shift key, was held when the key went down: the press is what the application in
    // front acts on, and a quick tap (or a tool's key press) may let go of the modifier first.
    bool controlHeld = false;
    bool shiftHeld = false;

    // Whether this is the release that ends a press of `paste`: V pressed with Ctrl held for Ctrl+V,
    // V with Ctrl and Shift for Ctrl+Shift+V, Insert with Shift for Shift+Insert, however short the
    // press. Other modifiers held as well do not matter, so a Ctrl+Shift+V also ends a Ctrl+V.
    bool completes(PasteKey paste) const {
        switch (paste) {
        case PasteKey::controlV:
            return key == Key::v && controlHeld;
        case PasteKey::controlShiftV:
            return key == Key::v && controlHeld && shiftHeld;
        case PasteKey::shiftInsert:
            return key == Key::insert && shiftHeld;
        }
        return false;
    }
};

// Watches key releases of the whole session without grabbing any key.
class GlobalKeyMonitor {
public:
    using Handler = std::function<void(const KeyRelease&)>;

    virtual ~GlobalKeyMonitor() = default;

    // Starts delivering releases to `handler` on the calling thread's event loop, replacing an
    // earlier handler. False when the session offers no way to watch keys.
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace Platform
