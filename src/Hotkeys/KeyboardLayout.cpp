/*
 * Answers what key positions type under an xkbcommon keymap: the unmodified character, the
 * first-level keysym, whether any level types a keysym, and which key types a keysym. Each query
 * turns a Key into its evdev code, adds the xkb offset, and reads the naming group that the
 * constructor picks once. current() returns the process-wide override when one is set, read under
 * a mutex; otherwise it asks the X server and then compiles a keymap from empty names. The object
 * owns one keymap reference and releases it on destruction.
 */
#include "Hotkeys/KeyboardLayout.h"

#include "Hotkeys/X11/X11Keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <mutex>

namespace Hotkeys {
namespace {

// xkb keycodes are evdev codes shifted by 8; evdev 30 becomes xkb keycode 38.
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;

// Function-local statics are built on first use, so the mutex and the override exist whichever
// translation unit calls first.
std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const KeyboardLayout>& overrideLayout() {
    static std::shared_ptr<const KeyboardLayout> layout;
    return layout;
}

// Dead keys name the accent they put on the next letter.
char32_t deadKeyAccent(xkb_keysym_t sym) {
    // Returns 0 for any keysym that is not one of these dead keys, and characterAtFirstLevel reads
    // 0 as "not a dead key".
    switch (sym) {
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    case XKB_KEY_dead_cedilla:
        return U'\u00B8';
    case XKB_KEY_dead_abovering:
        return U'\u02DA';
    case XKB_KEY_dead_caron:
        return U'\u02C7';
    default:
        return 0;
    }
}

// The one keysym the key types at `level` of the group, or none.
std::optional<xkb_keysym_t> keysymAt(xkb_keymap* keymap, unsigned group, xkb_keycode_t keycode,
                                     xkb_level_index_t level) {
    // Zero layouts means the keymap defines nothing for this keycode.
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
    if (layouts == 0)
        return std::nullopt;
    // A key with fewer groups than the keymap repeats its first one.
    const xkb_layout_index_t layout = group < layouts ? group : 0;
    const xkb_keysym_t* syms = nullptr;
    // The call returns the number of keysyms at that level. Only exactly one is accepted, so empty
    // levels and multi-keysym levels both give none.
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) != 1)
        return std::nullopt;
    return syms[0];
}

// Applies the same group fallback as keysymAt, so every level counted here is one keysymAt can
// read.
xkb_level_index_t levelCount(xkb_keymap* keymap, unsigned group, xkb_keycode_t keycode) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
    return layouts == 0 ? 0 : xkb_keymap_num_levels_for_key(keymap, keycode, group < layouts ? group : 0);
}

std::optional<char32_t> characterAtFirstLevel(xkb_keymap* keymap, unsigned group, xkb_keycode_t keycode) {
    const std::optional<xkb_keysym_t> sym = keysymAt(keymap, group, keycode, 0);
    if (!sym)
        return std::nullopt;
    if (const char32_t accent = deadKeyAccent(*sym))
        return accent;
    const char32_t character = xkb_keysym_to_utf32(*sym);
    // Rejects C0 control characters and DEL. xkb_keysym_to_utf32 returns 0 for keysyms without a
    // character, and 0 is rejected by the same test.
    if (character < 0x20 || character == 0x7F)
        return std::nullopt;
    return character;
}

} // namespace

KeyboardLayout::KeyboardLayout(xkb_keymap* keymap, int activeGroup) : m_keymap(keymap) {
    const unsigned groups = xkb_keymap_num_layouts(m_keymap);
    // A negative or too-large group falls back to 0. With "us,ru" and activeGroup 1, Russian is
    // active, fails the ASCII test, and the loop below picks group 0. If no group passes, the
    // active group is kept.
    const unsigned active = activeGroup >= 0 && unsigned(activeGroup) < groups ? unsigned(activeGroup) : 0;
    m_namingGroup = active;
    if (!isAsciiCapable(active)) {
        for (unsigned group = 0; group < groups; ++group) {
            if (isAsciiCapable(group)) {
                m_namingGroup = group;
                break;
            }
        }
    }
}

KeyboardLayout::~KeyboardLayout() {
    // Releases the single reference taken over in the constructor. Copying is deleted, so it is
    // released only once.
    xkb_keymap_unref(m_keymap);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const QString& layouts,
                                                                const QString& variants, int activeGroup) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    const QByteArray layoutNames = layouts.toUtf8();
    const QByteArray variantNames = variants.toUtf8();
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    // names holds raw pointers into these QByteArrays, so they must stay alive until the keymap is
    // compiled.
    names.layout = layoutNames.constData();
    names.variant = variantNames.constData();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The context is released as soon as compilation has finished, whether it succeeded or failed.
    xkb_context_unref(context);
    if (!keymap)
        return nullptr;
    return std::make_shared<const KeyboardLayout>(keymap, activeGroup);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
    {
        // Copies the shared_ptr while holding the lock, so a later setCurrentOverride cannot
        // destroy a layout a caller still uses. The lock is released before the X server is
        // queried.
        std::lock_guard lock(overrideMutex());
        if (overrideLayout())
            return overrideLayout();
    }
    if (auto serverLayout = X11Keyboard::currentLayout())
        return serverLayout;
    return fromNames({});
}

void KeyboardLayout::setCurrentOverride(std::shared_ptr<const KeyboardLayout> layout) {
    std::lock_guard lock(overrideMutex());
    overrideLayout() = std::move(layout);
}

bool KeyboardLayout::isAsciiCapable(unsigned group) const {
    // The key in the A position types a Latin letter in every ASCII-capable layout (QWERTY, AZERTY,
    // Dvorak...) and something else in Cyrillic, Greek, Arabic... layouts.
    const auto aPosition = evdevCodeForKey(Key::a);
    // A dead acute here gives U+00B4, which is not below 0x80, so such a layout does not count as
    // ASCII-capable.
    const auto character =
        characterAtFirstLevel(m_keymap, group, xkb_keycode_t(*aPosition) + kXkbKeycodeOffset);
    return character && *character < 0x80;
}

std::optional<QString> KeyboardLayout::character(Key key) const {
    const auto evdev = evdevCodeForKey(key);
    if (!evdev)
        return std::nullopt;
    const auto character =
        characterAtFirstLevel(m_keymap, m_namingGroup, xkb_keycode_t(*evdev) + kXkbKeycodeOffset);
    if (!character)
        return std::nullopt;
    // fromUcs4 takes one code point; a character outside the BMP becomes a surrogate pair in the
    // QString.
    const char32_t units[] = {*character};
    return QString::fromUcs4(units, 1);
}

std::optional<quint32> KeyboardLayout::keysym(Key key) const {
    const auto evdev = evdevCodeForKey(key);
    if (!evdev)
        return std::nullopt;
    return keysymAt(m_keymap, m_namingGroup, xkb_keycode_t(*evdev) + kXkbKeycodeOffset, 0);
}

bool KeyboardLayout::types(Key key, quint32 keysym) const {
    const auto evdev = evdevCodeForKey(key);
    if (!evdev)
        return false;
    const xkb_keycode_t keycode = xkb_keycode_t(*evdev) + kXkbKeycodeOffset;
    const xkb_level_index_t levels = levelCount(m_keymap, m_namingGroup, keycode);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        // An empty optional never compares equal to a keysym, so levels without exactly one keysym
        // never match.
        if (keysymAt(m_keymap, m_namingGroup, keycode, level) == keysym)
            return true;
    }
    return false;
}

std::optional<Key> KeyboardLayout::keyTyping(quint32 keysym) const {
    std::optional<std::pair<xkb_level_index_t, Key>> best;
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(m_keymap); keycode <= last; ++keycode) {
        // Keycodes below the offset have no evdev code.
        if (keycode < kXkbKeycodeOffset)
            continue;
        const std::optional<Key> key = keyForEvdevCode(int(keycode - kXkbKeycodeOffset));
        if (!key)
            continue;
        const xkb_level_index_t levels = levelCount(m_keymap, m_namingGroup, keycode);
        // Once a match is found, later keys are searched only below its level, so they win only
        // with a strictly lower level. With a match at level 1 on keycode 20 and level 0 on
        // keycode 40, keycode 40 wins; another level-0 match on keycode 50 does not replace it.
        for (xkb_level_index_t level = 0; level < levels && (!best || level < best->first); ++level) {
            if (keysymAt(m_keymap, m_namingGroup, keycode, level) == keysym) {
                best = {level, *key};
                break;
            }
        }
    }
    if (!best)
        return std::nullopt;
    return best->second;
}

} // namespace Hotkeys
