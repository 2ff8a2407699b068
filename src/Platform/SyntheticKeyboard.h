#pragma once

#include "Platform/PasteKeys.h"

namespace Platform {

// Keystrokes posted as if typed by the user, to whichever window has the keyboard focus.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard() = default;

    // Releases the modifiers the user still holds, then types `key` (Ctrl+V, Ctrl+Shift+V or
    // Shift+Insert) with the keys of the current layout. False when the keystroke could not be posted.
    virtual bool postPaste(PasteKey key) = 0;
};

} // namespace Platform
