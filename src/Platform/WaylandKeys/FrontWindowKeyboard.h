#pragma once

#include "Platform/SyntheticKeyboard.h"

#include <functional>
#include <memory>

namespace Platform::WaylandKeys {

// Synthetic paste keys in a Wayland session whose compositor offers a keyboard for them: typed on
// that keyboard while a Wayland window is in front, through X11 (XTest) while an X11 window is, as
// XTest reaches only X11 windows. XTest types with XWayland's keymap, which is that of the keyboard
// that typed last: after another program's virtual keyboard (an on-screen keyboard, an autotype
// tool) it may hold only the keys that program typed, and no V. The paste key then goes on the
// Wayland keyboard, which carries a whole keymap and reaches XWayland's windows too. The Wayland
// keyboard is made again with the connection it lives on; while there is none, a paste into a
// Wayland window fails.
class FrontWindowKeyboard final : public SyntheticKeyboard {
public:
    FrontWindowKeyboard(std::unique_ptr<SyntheticKeyboard> x11, std::unique_ptr<SyntheticKeyboard> wayland,
                        std::function<bool()> waylandWindowInFront)
        : m_x11(std::move(x11)), m_wayland(std::move(wayland)),
          m_waylandWindowInFront(std::move(waylandWindowInFront)) {}

    bool postPaste(PasteKey key) override {
        if (m_waylandWindowInFront())
            return m_wayland && m_wayland->postPaste(key);
        return m_x11->postPaste(key) || (m_wayland && m_wayland->postPaste(key));
    }

    void setWayland(std::unique_ptr<SyntheticKeyboard> wayland) { m_wayland = std::move(wayland); }

private:
    std::unique_ptr<SyntheticKeyboard> m_x11;
    std::unique_ptr<SyntheticKeyboard> m_wayland;
    std::function<bool()> m_waylandWindowInFront;
};

} // namespace Platform::WaylandKeys
