#pragma once

#include "Platform/WaylandKeys/PasteKeystrokes.h"
#include "Platform/WaylandKeys/WaylandKeyboard.h"

namespace Platform::Gnome {

class ShellExtension;

// Synthetic paste keys for Wayland windows in GNOME, typed by GNOME Shell itself on a keyboard of its
// own through Quillstack's extension (mutter offers other programs no keyboard but its remote-desktop
// one, which shows the screen-sharing indicator). The Shell's keys go through the seat's keymap and
// state, which the user's keyboards share, so the chord is made of the keys of the seat's keymap (the
// V of the user's layout); a key the user still holds cannot be released from another keyboard, so
// the Shell types the chord once the user has let go of the modifiers.
class ShellKeyboard final : public WaylandKeys::WaylandKeyboard {
public:
    // `seat` is our own Wayland connection's seat, for its keymap.
    ShellKeyboard(std::unique_ptr<WaylandKeys::SeatConnection> seat, ShellExtension& shell)
        : WaylandKeyboard(std::move(seat)), m_shell(shell) {}

    bool postPaste(PasteKey key) override;

private:
    ShellExtension& m_shell;
    WaylandKeys::RememberedKeystrokes m_keystrokes{WaylandKeys::chordKeystrokes};
};

} // namespace Platform::Gnome
