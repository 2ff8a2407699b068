#pragma once

#include "Platform/PasteKeys.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform::WaylandKeys {

// One message to a virtual keyboard: a key (evdev code, pressed or released) or the keyboard's
// whole modifier state (the depressed modifier bits and the layout).
struct KeyboardEvent {
    enum class Kind { key, modifiers };
    Kind kind;
    std::uint32_t evdevKey = 0;
    bool pressed = false;
    std::uint32_t depressedModifiers = 0;
    std::uint32_t layout = 0;

    friend bool operator==(const KeyboardEvent&, const KeyboardEvent&) = default;
};

// The messages that type `key` on a virtual keyboard carrying `keymap` (an XKB keymap text, as the
// compositor gives its seat's keyboard): first a modifier state with nothing held, so modifiers the
// user still holds do not join in; then each modifier key pressed with its bit; the key that types V
// (or Insert) at level 0 pressed and released; the modifiers released; nothing held again. V is taken
// from the first layout that has it at level 0, so Ctrl+V works under a non-Latin layout as
// applications expect, and that layout is the one in force while the keys are typed. None when the
// keymap cannot be read or lacks one of the keys.
std::optional<std::vector<KeyboardEvent>> pasteKeystrokes(const QByteArray& keymap, PasteKey key);

} // namespace Platform::WaylandKeys
