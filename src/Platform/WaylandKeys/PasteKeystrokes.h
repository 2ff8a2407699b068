#pragma once

#include "Platform/PasteKeys.h"

#include <QByteArray>

#include <cstddef>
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

// The keys that type `key` on a keyboard whose keys go through the seat's own keyboard state, which
// the user's keyboards share (KWin's fake input), with the key codes of `keymap`, the seat's: the
// chord's first modifier pressed; then every other key of the keymap that holds a modifier released,
// since the user may still hold one and it would join the chord (releasing a key that is up changes
// nothing; a lone Super released before a key of ours is down would count as tapped, which opens
// the desktop's launcher); the chord's other modifiers pressed; the key that types V (or Insert) at
// level 0, in the first layout that has it, pressed and released; the chord's modifiers released.
// Key events only, and nothing stays pressed. None when the keymap cannot be read or lacks one of
// the keys.
std::optional<std::vector<KeyboardEvent>> sharedStatePasteKeystrokes(const QByteArray& keymap, PasteKey key);

// The chord alone, for a keyboard whose keys go through the seat's own keyboard state but that can
// neither release nor press again a key another keyboard holds (mutter counts each key's presses over
// all the seat's keyboards): the chord's modifiers pressed, the key that types V (or Insert) at level
// 0, in the first layout that has it, pressed and released, the modifiers released. Whoever types
// them waits until the user holds no modifier. None when the keymap cannot be read or lacks one of
// the keys.
std::optional<std::vector<KeyboardEvent>> chordKeystrokes(const QByteArray& keymap, PasteKey key);

// The keystrokes one of the functions above works out, kept for the last few keymaps and keys asked
// for: a keyboard asks with the keymap of the paste before almost every time, and compiling a keymap
// takes over a millisecond, ten round trips to the compositor. A few, as one paste may try the
// seat's keymap and then the keyboard's own, for one paste key or another.
class RememberedKeystrokes {
public:
    using WorkOut = std::optional<std::vector<KeyboardEvent>> (*)(const QByteArray& keymap, PasteKey key);
    explicit RememberedKeystrokes(WorkOut workOut) : m_workOut(workOut) {}

    std::optional<std::vector<KeyboardEvent>> of(const QByteArray& keymap, PasteKey key);

private:
    struct Entry {
        QByteArray keymap;
        PasteKey key;
        std::optional<std::vector<KeyboardEvent>> events;
    };
    static constexpr std::size_t kKept = 4;

    WorkOut m_workOut;
    // The latest asked for first.
    std::vector<Entry> m_entries;
};

} // namespace Platform::WaylandKeys
