#pragma once

#include "Platform/WaylandKeys/PasteKeystrokes.h"
#include "Platform/WaylandKeys/WaylandKeyboard.h"

#include <memory>

struct org_kde_kwin_fake_input;

namespace Platform::WaylandKeys {

// Synthetic paste keys for Wayland windows through KWin's fake input (org_kde_kwin_fake_input,
// version 4, which KWin offers only to a program its desktop entry grants it). KWin handles these
// keys as a key of the seat's own keyboard: they go through the seat's keymap, layout and modifier
// state, which the user's keyboards share. So the keys are chosen in the seat's keymap, and the
// modifiers the user may still hold are released while the paste is typed (see
// sharedStatePasteKeystrokes). KWin does not release the keys of a device that goes away, so every
// paste is sent whole, nothing left pressed.
class FakeInputKeyboard final : public WaylandKeyboard {
public:
    static bool isOffered(const SeatConnection& seat);
    // Null when the compositor does not offer it or ends the connection when asked.
    static std::unique_ptr<FakeInputKeyboard> create(std::unique_ptr<SeatConnection> seat);
    ~FakeInputKeyboard() override;

    bool postPaste(PasteKey key) override;

private:
    explicit FakeInputKeyboard(std::unique_ptr<SeatConnection> seat);

    org_kde_kwin_fake_input* m_input = nullptr;
    RememberedKeystrokes m_keystrokes{sharedStatePasteKeystrokes};
};

} // namespace Platform::WaylandKeys
