#include "Platform/WaylandKeys/PasteKeystrokes.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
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

struct ChordKey {
    xkb_keycode_t keycode;
    // The modifier bits held once this key and those before it in the chord are down.
    std::uint32_t heldMask;
};

// The keys of a paste chord in a keymap: its modifiers in the order they go down, then the key
// that types V (or Insert) at level 0, in the layout where it does.
struct Chord {
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    std::vector<ChordKey> modifiers;
    KeyInLayout finalKey;
};

std::optional<Chord> chordIn(const QByteArray& keymapText, PasteKey key) {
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
    Chord chord{std::move(keymap), {}, *finalKey};
    std::uint32_t held = 0;
    for (const Modifier& modifier : modifiers) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(chord.keymap.get(), modifier.name);
        const std::optional<KeyInLayout> modifierKey = findKey(chord.keymap.get(), modifier.keysym);
        if (index == XKB_MOD_INVALID || !modifierKey)
            return std::nullopt;
        held |= 1u << index;
        chord.modifiers.push_back({modifierKey->keycode, held});
    }
    return chord;
}

struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

// Whether pressing the key, in any layout, holds a modifier while it is down (Shift, Ctrl, Alt,
// Super, AltGr... but not Caps Lock or Num Lock, which lock one).
bool holdsAModifier(xkb_keymap* keymap, xkb_keycode_t keycode) {
    const xkb_layout_index_t layouts = std::max<xkb_layout_index_t>(xkb_keymap_num_layouts(keymap), 1);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
        if (!state)
            return false;
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
        xkb_state_update_key(state.get(), keycode, XKB_KEY_DOWN);
        if (xkb_state_serialize_mods(
                state.get(), xkb_state_component(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED)) != 0 &&
            xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED) == 0)
            return true;
    }
    return false;
}

KeyboardEvent keyEvent(xkb_keycode_t keycode, bool pressed) {
    return {KeyboardEvent::Kind::key, keycode - kEvdevOffset, pressed, 0, 0};
}

} // namespace

std::optional<std::vector<KeyboardEvent>> pasteKeystrokes(const QByteArray& keymapText, PasteKey key) {
    const std::optional<Chord> chord = chordIn(keymapText, key);
    if (!chord)
        return std::nullopt;
    const std::uint32_t layout = chord->finalKey.layout;
    std::vector<KeyboardEvent> events{{KeyboardEvent::Kind::modifiers, 0, false, 0, layout}};
    for (const ChordKey& modifier : chord->modifiers) {
        events.push_back(keyEvent(modifier.keycode, true));
        events.push_back({KeyboardEvent::Kind::modifiers, 0, false, modifier.heldMask, layout});
    }
    events.push_back(keyEvent(chord->finalKey.keycode, true));
    events.push_back(keyEvent(chord->finalKey.keycode, false));
    for (std::size_t i = chord->modifiers.size(); i-- > 0;) {
        events.push_back(keyEvent(chord->modifiers[i].keycode, false));
        events.push_back({KeyboardEvent::Kind::modifiers, 0, false,
                          i == 0 ? 0 : chord->modifiers[i - 1].heldMask, layout});
    }
    return events;
}

std::optional<std::vector<KeyboardEvent>> sharedStatePasteKeystrokes(const QByteArray& keymapText,
                                                                     PasteKey key) {
    const std::optional<Chord> chord = chordIn(keymapText, key);
    if (!chord)
        return std::nullopt;
    xkb_keymap* keymap = chord->keymap.get();
    const xkb_keycode_t first = chord->modifiers.front().keycode;
    std::vector<KeyboardEvent> events{keyEvent(first, true)};
    for (xkb_keycode_t keycode = std::max(xkb_keymap_min_keycode(keymap), kEvdevOffset);
         keycode <= xkb_keymap_max_keycode(keymap); ++keycode) {
        if (keycode != first && holdsAModifier(keymap, keycode))
            events.push_back(keyEvent(keycode, false));
    }
    for (std::size_t i = 1; i < chord->modifiers.size(); ++i)
        events.push_back(keyEvent(chord->modifiers[i].keycode, true));
    events.push_back(keyEvent(chord->finalKey.keycode, true));
    events.push_back(keyEvent(chord->finalKey.keycode, false));
    for (std::size_t i = chord->modifiers.size(); i-- > 0;)
        events.push_back(keyEvent(chord->modifiers[i].keycode, false));
    return events;
}

std::optional<std::vector<KeyboardEvent>> chordKeystrokes(const QByteArray& keymapText, PasteKey key) {
    const std::optional<Chord> chord = chordIn(keymapText, key);
    if (!chord)
        return std::nullopt;
    std::vector<KeyboardEvent> events;
    for (const ChordKey& modifier : chord->modifiers)
        events.push_back(keyEvent(modifier.keycode, true));
    events.push_back(keyEvent(chord->finalKey.keycode, true));
    events.push_back(keyEvent(chord->finalKey.keycode, false));
    for (std::size_t i = chord->modifiers.size(); i-- > 0;)
        events.push_back(keyEvent(chord->modifiers[i].keycode, false));
    return events;
}

std::optional<std::vector<KeyboardEvent>> RememberedKeystrokes::of(const QByteArray& keymap, PasteKey key) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.key == key && entry.keymap == keymap;
    });
    if (found != m_entries.end()) {
        std::rotate(m_entries.begin(), found, found + 1);
    } else {
        m_entries.insert(m_entries.begin(), Entry{keymap, key, m_workOut(keymap, key)});
        if (m_entries.size() > kKept)
            m_entries.pop_back();
    }
    return m_entries.front().events;
}

} // namespace Platform::WaylandKeys
