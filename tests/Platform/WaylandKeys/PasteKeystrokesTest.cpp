// The keystrokes a virtual keyboard types for a paste, from keymaps compiled from layout names as
// a compositor compiles its seat's keymap.
#include <Platform/WaylandKeys/PasteKeystrokes.h>

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using Platform::PasteKey;
using Platform::WaylandKeys::KeyboardEvent;
using Platform::WaylandKeys::pasteKeystrokes;

namespace {

// evdev codes
constexpr std::uint32_t kLeftCtrl = 29;
constexpr std::uint32_t kLeftShift = 42;
constexpr std::uint32_t kV = 47;
constexpr std::uint32_t kDot = 52;
constexpr std::uint32_t kInsert = 110;
// modifier bits of the usual keymaps: Shift is modifier 0, Control 2
constexpr std::uint32_t kShiftBit = 1u << 0;
constexpr std::uint32_t kControlBit = 1u << 2;

// The keymap text of the layouts, as the compositor hands it to clients.
QByteArray keymapText(const char* layout, const char* variant = "") {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    QByteArray text;
    if (keymap) {
        char* string = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // Sent with its terminating NUL.
        text = QByteArray(string, qsizetype(std::strlen(string) + 1));
        std::free(string);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

KeyboardEvent key(std::uint32_t evdev, bool pressed) {
    return {KeyboardEvent::Kind::key, evdev, pressed, 0, 0};
}
KeyboardEvent modifiers(std::uint32_t depressed, std::uint32_t layout) {
    return {KeyboardEvent::Kind::modifiers, 0, false, depressed, layout};
}

TEST(PasteKeystrokes, TypeThePasteKeyOfTheLayoutWithNothingElseHeld) {
    struct Case {
        const char* what;
        const char* layout;
        const char* variant;
        PasteKey paste;
        std::vector<KeyboardEvent> expected;
    };
    const Case cases[] = {
        {"Ctrl+V, US",
         "us",
         "",
         PasteKey::controlV,
         {modifiers(0, 0), key(kLeftCtrl, true), modifiers(kControlBit, 0), key(kV, true), key(kV, false),
          key(kLeftCtrl, false), modifiers(0, 0)}},
        {"Ctrl+Shift+V, German",
         "de",
         "",
         PasteKey::controlShiftV,
         {modifiers(0, 0), key(kLeftCtrl, true), modifiers(kControlBit, 0), key(kLeftShift, true),
          modifiers(kControlBit | kShiftBit, 0), key(kV, true), key(kV, false), key(kLeftShift, false),
          modifiers(kControlBit, 0), key(kLeftCtrl, false), modifiers(0, 0)}},
        {"Shift+Insert",
         "us",
         "",
         PasteKey::shiftInsert,
         {modifiers(0, 0), key(kLeftShift, true), modifiers(kShiftBit, 0), key(kInsert, true),
          key(kInsert, false), key(kLeftShift, false), modifiers(0, 0)}},
        {"Dvorak types V on the key US calls the full stop",
         "us",
         "dvorak",
         PasteKey::controlV,
         {modifiers(0, 0), key(kLeftCtrl, true), modifiers(kControlBit, 0), key(kDot, true), key(kDot, false),
          key(kLeftCtrl, false), modifiers(0, 0)}},
        {"Russian first: V of the second, Latin layout, which is in force meanwhile",
         "ru,us",
         "",
         PasteKey::controlV,
         {modifiers(0, 1), key(kLeftCtrl, true), modifiers(kControlBit, 1), key(kV, true), key(kV, false),
          key(kLeftCtrl, false), modifiers(0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray keymap = keymapText(c.layout, c.variant);
        ASSERT_FALSE(keymap.isEmpty());
        const auto events = pasteKeystrokes(keymap, c.paste);
        ASSERT_TRUE(events.has_value());
        EXPECT_EQ(*events, c.expected);
    }
}

TEST(PasteKeystrokes, NoneWithoutAKeymapThatTypesTheKey) {
    struct Case {
        const char* what;
        QByteArray keymap;
    };
    const Case cases[] = {
        {"a layout without Latin letters", keymapText("ru")},
        {"no keymap", QByteArray()},
        {"a text that is no keymap", QByteArray("xkb_keymap { not really }")},
        {"a keymap cut short", keymapText("us").left(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(pasteKeystrokes(c.keymap, PasteKey::controlV).has_value());
    }
}

} // namespace
