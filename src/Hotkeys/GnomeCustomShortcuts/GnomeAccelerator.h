#pragma once

#include "Hotkeys/Shortcut.h"

#include <QString>

#include <optional>

namespace Hotkeys {

class KeyboardLayout;

// GNOME's written form of a key combination, an accelerator: the modifiers in angle brackets, then
// the name of the keysym the key types ("<Shift><Super>v"). GNOME finds the key by its keysym in
// the keyboard layout, so a shortcut, which stores a key's position, is read and written through
// the layout.
namespace GnomeAccelerator {

// The accelerator GNOME Settings would write for the shortcut: Shift, Control, Alt and Super in
// that order, then the lower-case name of the keysym the key types at its first level. None for a
// shortcut with Fn (GNOME has no such modifier) and for a key the layout leaves empty.
std::optional<QString> fromShortcut(const Shortcut& shortcut, const KeyboardLayout& layout);

// The shortcut an accelerator stands for: its modifiers, and the key that types its keysym (at the
// first level where a key does). None for an empty or "disabled" accelerator, for one that is not
// well formed, for modifiers a shortcut cannot store (Hyper, Meta, Mod2, Mod3, Mod5, Release), and
// for a keysym no key of the layout types.
std::optional<Shortcut> toShortcut(const QString& accelerator, const KeyboardLayout& layout);

// Whether pressing the shortcut fires the accelerator, as GNOME matches keys: the same modifiers,
// and a key that types the accelerator's keysym at any level.
bool fires(const QString& accelerator, const Shortcut& shortcut, const KeyboardLayout& layout);

} // namespace GnomeAccelerator
} // namespace Hotkeys
