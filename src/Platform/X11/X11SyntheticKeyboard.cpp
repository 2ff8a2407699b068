#include "Platform/X11/X11SyntheticKeyboard.h"

#include "Platform/X11/KeyboardLayout.h"

#include <xcb/xtest.h>

#include <vector>

namespace Platform::X11 {

X11SyntheticKeyboard::X11SyntheticKeyboard() {
    if (!m_x.isValid())
        return;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_x.get(), &xcb_test_id);
    m_valid = xtest && xtest->present;
}

bool X11SyntheticKeyboard::postPaste(PasteKey key) {
    if (!m_valid)
        return false;
    xcb_connection_t* c = m_x.get();
    // The layout may have changed since the last paste.
    const KeyboardLayout layout(c);
    const bool withControl = key != PasteKey::shiftInsert;
    const bool withShift = key != PasteKey::controlV;
    const auto control = layout.keycodeFor(XKB_KEY_Control_L);
    const auto shift = layout.keycodeFor(XKB_KEY_Shift_L);
    const auto pasting = layout.keycodeFor(key == PasteKey::shiftInsert ? XKB_KEY_Insert : XKB_KEY_v);
    if (!pasting || (withControl && !control) || (withShift && !shift))
        return false;
    std::vector<xcb_keycode_t> modifiers;
    if (withControl)
        modifiers.push_back(*control);
    if (withShift)
        modifiers.push_back(*shift);

    auto fake = [c](uint8_t type, xcb_keycode_t keycode) {
        return xcb_test_fake_input_checked(c, type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    };
    // Modifiers still held from the hot key (Super, Shift, Alt) would turn the paste key into another
    // chord.
    XcbPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (keymap) {
        for (const xcb_keycode_t modifier : modifierKeys(c).all) {
            if (isKeyDown(keymap->keys, modifier))
                fake(XCB_KEY_RELEASE, modifier);
        }
    }
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t modifier : modifiers)
        cookies.push_back(fake(XCB_KEY_PRESS, modifier));
    cookies.push_back(fake(XCB_KEY_PRESS, *pasting));
    cookies.push_back(fake(XCB_KEY_RELEASE, *pasting));
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        cookies.push_back(fake(XCB_KEY_RELEASE, *modifier));
    bool posted = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (XcbPtr<xcb_generic_error_t> error{xcb_request_check(c, cookie)})
            posted = false;
    }
    return posted;
}

} // namespace Platform::X11
