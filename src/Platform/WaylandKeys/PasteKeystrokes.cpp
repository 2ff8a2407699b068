#include "Platform/WaylandKeys/PasteKeystrokes.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace Platform::WaylandKeys {
namespace {

// XKB key codes are evdev codes plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

struct KeyInLayout {
    xkb_keycode_t keycode;
    xkb_layout_index_t layout;
};

bool typesAtLevelZero(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
                      xkb_keysym_t keysym) {
    if (layout >= xkb_keymap_num_layouts_for_key(keymap, keycode))
        return false;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms);
    for (int i = 0; i < count; ++i) {
        if (syms[i] == keysym)
            return true;
    }
    return false;
}

// The first key, in the first layout that has one, typing `keysym` at level 0.
std::optional<KeyInLayout> findKey(xkb_keymap* keymap, xkb_keysym_t keysym) {
    const xkb_layout_index_t layouts = std::max<xkb_layout_index_t>(xkb_keymap_num_layouts(keymap), 1);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap);
             keycode <= xkb_keymap_max_keycode(keymap); ++keycode) {
            if (keycode >= kEvdevOffset && typesAtLevelZero(keymap, keycode, layout, keysym))
                return KeyInLayout{keycode, layout};
        }
    }
    return std::nullopt;
}

struct Modifier {
    const char* name;
    xkb_keysym_t keysym;
};

} // namespace

std::optional<std::vector<KeyboardEvent>> pasteKeystrokes(const QByteArray& keymapText, PasteKey key) {
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(
        xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!context || keymapText.isEmpty())
        return std::nullopt;
    // The compositor's text may end with the NUL it was sent with.
    QByteArray text = keymapText;
    while (text.endsWith('\0'))
        text.chop(1);
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_buffer(context.get(), text.constData(), size_t(text.size()),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return std::nullopt;

    std::vector<Modifier> modifiers;
    xkb_keysym_t finalKeysym = XKB_KEY_v;
    switch (key) {
    case PasteKey::controlV:
        modifiers = {{XKB_MOD_NAME_CTRL, XKB_KEY_Control_L}};
        break;
    case PasteKey::controlShiftV:
        modifiers = {{XKB_MOD_NAME_CTRL, XKB_KEY_Control_L}, {XKB_MOD_NAME_SHIFT, XKB_KEY_Shift_L}};
        break;
    case PasteKey::shiftInsert:
        modifiers = {{XKB_MOD_NAME_SHIFT, XKB_KEY_Shift_L}};
        finalKeysym = XKB_KEY_Insert;
        break;
    }
    const std::optional<KeyInLayout> finalKey = findKey(keymap.get(), finalKeysym);
    if (!finalKey)
        return std::nullopt;
    const std::uint32_t layout = finalKey->layout;

    std::vector<KeyboardEvent> events{{KeyboardEvent::Kind::modifiers, 0, false, 0, layout}};
    std::vector<xkb_keycode_t> heldKeys;
    std::vector<std::uint32_t> heldMasks;
    std::uint32_t depressed = 0;
    for (const Modifier& modifier : modifiers) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), modifier.name);
        const std::optional<KeyInLayout> modifierKey = findKey(keymap.get(), modifier.keysym);
        if (index == XKB_MOD_INVALID || !modifierKey)
            return std::nullopt;
        depressed |= 1u << index;
        heldKeys.push_back(modifierKey->keycode);
        heldMasks.push_back(depressed);
        events.push_back({KeyboardEvent::Kind::key, modifierKey->keycode - kEvdevOffset, true, 0, 0});
        events.push_back({KeyboardEvent::Kind::modifiers, 0, false, depressed, layout});
    }
    events.push_back({KeyboardEvent::Kind::key, finalKey->keycode - kEvdevOffset, true, 0, 0});
    events.push_back({KeyboardEvent::Kind::key, finalKey->keycode - kEvdevOffset, false, 0, 0});
    for (std::size_t i = heldKeys.size(); i-- > 0;) {
        events.push_back({KeyboardEvent::Kind::key, heldKeys[i] - kEvdevOffset, false, 0, 0});
        events.push_back({KeyboardEvent::Kind::modifiers, 0, false, i == 0 ? 0 : heldMasks[i - 1], layout});
    }
    return events;
}

} // namespace Platform::WaylandKeys
