// The keystrokes a virtual keyboard, or a keyboard that shares the seat's state (KWin's fake
// input; GNOME Shell's own, which types the chord alone), types for a paste, from keymaps compiled
// from layout names as a compositor compiles its seat's keymap.
#include "EvdevKeys.h"

#include <Platform/WaylandKeys/PasteKeystrokes.h>

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using Platform::PasteKey;
using Platform::WaylandKeys::chordKeystrokes;
using Platform::WaylandKeys::KeyboardEvent;
using Platform::WaylandKeys::pasteKeystrokes;
using Platform::WaylandKeys::RememberedKeystrokes;
using Platform::WaylandKeys::sharedStatePasteKeystrokes;

namespace {

using namespace EvdevKeys;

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

// On the seat's shared state the chord's first modifier goes down before anything else, so no
// modifier of the user's is ever released alone; then every key that holds a modifier comes up
// (Caps Lock and Num Lock, which lock, are left alone), and the chord is typed with the keys of the
// layout that has V. Everything pressed is released.
TEST(PasteKeystrokes, OnTheSharedStateTheUsersModifiersAreReleasedUnderTheFirstOfTheChord) {
    struct Case {
        const char* what;
        const char* layout;
        const char* variant;
        PasteKey paste;
        std::vector<std::uint32_t> chord; // modifiers in the order they go down
        std::uint32_t finalKey;
    };
    const Case cases[] = {
        {"Ctrl+V, US", "us", "", PasteKey::controlV, {kLeftCtrl}, kV},
        {"Ctrl+Shift+V, German, where the right Alt is AltGr",
         "de",
         "",
         PasteKey::controlShiftV,
         {kLeftCtrl, kLeftShift},
         kV},
        {"Shift+Insert", "us", "", PasteKey::shiftInsert, {kLeftShift}, kInsert},
        {"Dvorak types V on the key US calls the full stop",
         "us",
         "dvorak",
         PasteKey::controlV,
         {kLeftCtrl},
         kDot},
        {"Russian first: the key of the Latin layout's V", "ru,us", "", PasteKey::controlV, {kLeftCtrl}, kV},
    };
    const std::vector<std::uint32_t> usersModifiers{kLeftShift, kRightShift, kLeftCtrl,  kRightCtrl,
                                                    kLeftAlt,   kRightAlt,   kLeftSuper, kRightSuper};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto events = sharedStatePasteKeystrokes(keymapText(c.layout, c.variant), c.paste);
        ASSERT_TRUE(events.has_value());
        ASSERT_GE(events->size(), 3 + 2 * c.chord.size());
        EXPECT_EQ(events->front(), key(c.chord.front(), true));

        // The releases of what the user may hold, then the rest of the chord.
        std::vector<KeyboardEvent> expectedEnd;
        for (std::size_t i = 1; i < c.chord.size(); ++i)
            expectedEnd.push_back(key(c.chord[i], true));
        expectedEnd.push_back(key(c.finalKey, true));
        expectedEnd.push_back(key(c.finalKey, false));
        for (std::size_t i = c.chord.size(); i-- > 0;)
            expectedEnd.push_back(key(c.chord[i], false));
        const std::vector<KeyboardEvent> end(events->end() - qsizetype(expectedEnd.size()), events->end());
        EXPECT_EQ(end, expectedEnd);

        std::vector<std::uint32_t> released;
        for (auto it = events->begin() + 1; it != events->end() - qsizetype(expectedEnd.size()); ++it) {
            EXPECT_EQ(it->kind, KeyboardEvent::Kind::key);
            EXPECT_FALSE(it->pressed) << it->evdevKey;
            released.push_back(it->evdevKey);
        }
        for (const std::uint32_t modifier : usersModifiers) {
            const bool isFirst = modifier == c.chord.front();
            EXPECT_EQ(std::count(released.begin(), released.end(), modifier), isFirst ? 0 : 1) << modifier;
        }
        for (const std::uint32_t lock : {kCapsLock, kNumLock, kV, kDot})
            EXPECT_EQ(std::count(released.begin(), released.end(), lock), 0) << lock;
    }
}

// The chord alone: its modifiers down in order, the key of the layout that has V (or Insert) tapped,
// the modifiers up in reverse order.
TEST(PasteKeystrokes, TheChordAloneIsTypedWithTheKeysOfTheLayoutThatHasV) {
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
         {key(kLeftCtrl, true), key(kV, true), key(kV, false), key(kLeftCtrl, false)}},
        {"Ctrl+Shift+V, German",
         "de",
         "",
         PasteKey::controlShiftV,
         {key(kLeftCtrl, true), key(kLeftShift, true), key(kV, true), key(kV, false), key(kLeftShift, false),
          key(kLeftCtrl, false)}},
        {"Shift+Insert",
         "us",
         "",
         PasteKey::shiftInsert,
         {key(kLeftShift, true), key(kInsert, true), key(kInsert, false), key(kLeftShift, false)}},
        {"Dvorak types V on the key US calls the full stop",
         "us",
         "dvorak",
         PasteKey::controlV,
         {key(kLeftCtrl, true), key(kDot, true), key(kDot, false), key(kLeftCtrl, false)}},
        {"Russian first: the key of the Latin layout's V",
         "ru,us",
         "",
         PasteKey::controlV,
         {key(kLeftCtrl, true), key(kV, true), key(kV, false), key(kLeftCtrl, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto events = chordKeystrokes(keymapText(c.layout, c.variant), c.paste);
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
        EXPECT_FALSE(sharedStatePasteKeystrokes(c.keymap, PasteKey::controlV).has_value());
        EXPECT_FALSE(chordKeystrokes(c.keymap, PasteKey::controlV).has_value());
    }
}

// The keymap with V and B on each other's keys: as long as the one it came from, two characters
// apart.
QByteArray withVAndBSwapped(QByteArray keymap) {
    const qsizetype v = keymap.indexOf("= 55;", keymap.indexOf("<AB04>"));
    const qsizetype b = keymap.indexOf("= 56;", keymap.indexOf("<AB05>"));
    if (v < 0 || b < 0)
        return {};
    keymap[v + 3] = '6';
    keymap[b + 3] = '5';
    return keymap;
}

// Each paste asks with the keymap it has then. What is kept for a keymap and paste key is what was
// worked out for them, whatever was asked in between; asked again soon, they are not worked out
// (compiled) again.
TEST(PasteKeystrokes, RememberedKeystrokesAreThoseOfTheKeymapAndKeyAskedFor) {
    static int workedOut = 0;
    RememberedKeystrokes remembered([](const QByteArray& keymap, PasteKey paste) {
        ++workedOut;
        return pasteKeystrokes(keymap, paste);
    });
    const QByteArray us = keymapText("us");
    const QByteArray swapped = withVAndBSwapped(us);
    const QByteArray dvorak = keymapText("us", "dvorak");
    const QByteArray withoutV = keymapText("ru");
    const QByteArray russianFirst = keymapText("ru,us");
    ASSERT_EQ(swapped.size(), us.size());
    ASSERT_NE(swapped, us);
    struct Ask {
        const char* what;
        QByteArray keymap;
        PasteKey paste;
        bool workedOut;
    };
    const Ask asks[] = {
        {"US, first", us, PasteKey::controlV, true},
        {"US again", us, PasteKey::controlV, false},
        {"another paste key with the same keymap", us, PasteKey::controlShiftV, true},
        {"a keymap as long as the one before, with V elsewhere", swapped, PasteKey::controlV, true},
        {"the user switched to Dvorak", dvorak, PasteKey::controlV, true},
        {"a keymap without V, as another program's keyboard leaves", withoutV, PasteKey::controlV, true},
        {"back to the keymap the keyboard carries", dvorak, PasteKey::controlV, false},
        {"the keymap without V again: still none", withoutV, PasteKey::controlV, false},
        {"a fifth keymap", russianFirst, PasteKey::controlV, true},
    };
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.what);
        const int before = workedOut;
        EXPECT_EQ(remembered.of(ask.keymap, ask.paste), pasteKeystrokes(ask.keymap, ask.paste));
        EXPECT_EQ(workedOut - before, ask.workedOut ? 1 : 0);
    }
    // Asked again after many others, US's keys are still its own.
    EXPECT_EQ(remembered.of(us, PasteKey::controlShiftV), pasteKeystrokes(us, PasteKey::controlShiftV));
    EXPECT_EQ(remembered.of(us, PasteKey::controlV), pasteKeystrokes(us, PasteKey::controlV));
    // The swapped keymap's own keys, not those of the keymap as long before it.
    const auto swappedKeys = remembered.of(swapped, PasteKey::controlV);
    ASSERT_TRUE(swappedKeys.has_value());
    EXPECT_NE(std::find(swappedKeys->begin(), swappedKeys->end(), key(kB, true)), swappedKeys->end());
    EXPECT_EQ(std::find(swappedKeys->begin(), swappedKeys->end(), key(kV, true)), swappedKeys->end());
}

} // namespace
