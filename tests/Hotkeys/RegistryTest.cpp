/*
 * Checks the hot key registry against the fake backend and in-memory storage that HotkeysFixture
 * supplies, along with the changed list of names announced as changed. Each test declares names
 * with name(), then drives the library calls (setShortcut, reset, setEnabled, recording, streams)
 * or the fake's hooks for press, release, tap, refusal and mapping change. It then checks three
 * results: the JSON stored under the name's Hotkeys_ key, which shortcuts the fake holds grabbed,
 * and which handlers ran. The registry reads storage at each press, so writing storage directly
 * changes what a key fires even though no grab changes.
 */
#include "HotkeysFixture.h"

#include <QJsonArray>
#include <QMenu>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Hotkeys;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Shift and Command on V; the registry stores it as carbonKeyCode 9 with carbonModifiers 768, as
// the first test checks.
const Shortcut kShowHistory(Key::v, ModifierFlag::Shift | ModifierFlag::Command);
// Same key as kShowHistory with Option added, so the two differ only in modifiers and give a
// second default that must not replace the first.
const Shortcut kPastePlain(Key::v, ModifierFlag::Option | ModifierFlag::Shift | ModifierFlag::Command);
// Stored as carbonKeyCode 40 with carbonModifiers 6144, the text the storage-state test decodes
// back to this value.
const Shortcut kCtrlAltK(Key::k, ModifierFlag::Control | ModifierFlag::Option);
// Native scan code given to the menu's key events; press, repeat and release carry the same one,
// which lets the release be matched to its press.
constexpr quint32 kXKeyV = 55;

using HotkeysRegistryTest = HotkeysFixture;

} // namespace

// Declaring a name with a default writes that default once, grabs it and announces the name.
TEST_F(HotkeysRegistryTest, DeclaringStoresDefaultOnceAndRegistersIt) {
    const Name showHistory = name("showHistory", kShowHistory);
    EXPECT_EQ(storage->value("Hotkeys_showHistory").toString(),
              R"({"carbonKeyCode":9,"carbonModifiers":768})");
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    EXPECT_THAT(changed, ElementsAre("showHistory"));

    changed.clear();
    // The second declaration finds a value already stored, so it neither overwrites it nor
    // announces anything.
    name("showHistory", kPastePlain);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(getShortcut(showHistory), kShowHistory);
}

// Stored false marks a shortcut the user cleared: the default is never grabbed and the name stays
// disabled.
TEST_F(HotkeysRegistryTest, StoredFalseKeepsDefaultAway) {
    storage->setValue("Hotkeys_pastePlainText", false);
    const Name pastePlainText = name("pastePlainText", kPastePlain);
    EXPECT_FALSE(getShortcut(pastePlainText));
    EXPECT_TRUE(backend->grabs.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_FALSE(isEnabled(pastePlainText));
}

// Only JSON object text holding both carbon fields decodes; every other stored form reads as no
// shortcut.
TEST_F(HotkeysRegistryTest, ReadsEachStorageState) {
    struct Case {
        const char* label;
        QJsonValue stored;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {"absent", QJsonValue::Undefined, std::nullopt},
        {"shortcut", QString(R"({"carbonKeyCode":40,"carbonModifiers":6144})"), kCtrlAltK},
        {"cleared", false, std::nullopt},
        {"undecodable text", QString("{broken"), std::nullopt},
        {"object without modifiers", QString(R"({"carbonKeyCode":40})"), std::nullopt},
        {"number", 0, std::nullopt},
        {"list", QJsonArray({40, 6144}), std::nullopt},
    };
    const Name entry = name("entry");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Undefined stands for removing the key, not for storing an undefined value.
        if (c.stored.isUndefined())
            storage->remove("Hotkeys_entry");
        else
            storage->setValue("Hotkeys_entry", c.stored);
        EXPECT_EQ(getShortcut(entry), c.expected);
        // The free function and Name::shortcut() must agree for every stored state.
        EXPECT_EQ(entry.shortcut(), c.expected);
    }
}

// Clearing stores false for a name that has a default, so the default cannot come back, and
// removes the key for a name without one.
TEST_F(HotkeysRegistryTest, ClearingFollowsTheNamesDefault) {
    const Name withDefault = name("withDefault", kShowHistory);
    const Name withoutDefault = name("withoutDefault");
    withoutDefault.setShortcut(kCtrlAltK);
    changed.clear();

    setShortcut(std::nullopt, withDefault);
    EXPECT_EQ(storage->value("Hotkeys_withDefault"), QJsonValue(false));
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));

    setShortcut(std::nullopt, withoutDefault);
    EXPECT_TRUE(storage->value("Hotkeys_withoutDefault").isUndefined());
    EXPECT_FALSE(backend->isGrabbed(kCtrlAltK));
    EXPECT_THAT(changed, ElementsAre("withDefault", "withoutDefault"));

    // Nothing decodable stored: nothing changes, nothing is announced.
    changed.clear();
    // With undecodable text stored, there is no shortcut to clear: the text stays and no change is
    // announced for either name.
    storage->setValue("Hotkeys_withoutDefault", QString("garbage"));
    setShortcut(std::nullopt, withDefault);
    setShortcut(std::nullopt, withoutDefault);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(storage->value("Hotkeys_withoutDefault").toString(), "garbage");
}

// Storing the shortcut already in place still grabs it again under a new id and announces the
// name.
TEST_F(HotkeysRegistryTest, StoringTheSameShortcutGrabsItAgain) {
    const Name showHistory = name("showHistory", kShowHistory);
    const qsizetype grabsBefore = backend->grabIds.size();
    changed.clear();
    setShortcut(kShowHistory, showHistory);
    EXPECT_EQ(backend->grabIds.size(), grabsBefore + 1);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    EXPECT_THAT(changed, ElementsAre("showHistory"));
}

// reset brings a cleared default back and grabs it; resetAll removes decoded shortcuts under the
// Hotkeys_ prefix only.
TEST_F(HotkeysRegistryTest, ResetRestoresDefaultsAndResetAllRemovesStoredShortcuts) {
    const Name showHistory = name("showHistory", kShowHistory);
    setShortcut(std::nullopt, showHistory);
    reset({showHistory});
    EXPECT_EQ(getShortcut(showHistory), kShowHistory);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));

    storage->setValue("Hotkeys_cleared", false);
    storage->setValue("Hotkeys_broken", QString("{"));
    storage->setValue("unrelated", QString(kCtrlAltK.toJson()));
    resetAll();
    EXPECT_TRUE(storage->value("Hotkeys_showHistory").isUndefined());
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));
    // Stored false, undecodable text and keys outside the prefix all survive resetAll, even though
    // the unprefixed key holds a valid shortcut.
    EXPECT_EQ(storage->value("Hotkeys_cleared"), QJsonValue(false));
    EXPECT_EQ(storage->value("Hotkeys_broken").toString(), "{");
    EXPECT_TRUE(storage->value("unrelated").isString());
}

// A press runs only keyDown handlers and a release only keyUp handlers, each in the order they
// were added.
TEST_F(HotkeysRegistryTest, ActionsRunInOrderForTheirDirectionOnly) {
    const Name showHistory = name("showHistory", kShowHistory);
    QStringList calls;
    onKeyUp(showHistory, [&] { calls << "up 1"; });
    onKeyUp(showHistory, [&] { calls << "up 2"; });
    onKeyDown(showHistory, [&] { calls << "down"; });
    backend->press(kShowHistory);
    EXPECT_THAT(calls, ElementsAre("down"));
    backend->release(kShowHistory);
    EXPECT_THAT(calls, ElementsAre("down", "up 1", "up 2"));
}

// Both declarations reach one entry, the second default is ignored, and a single tap runs both
// names' handlers.
TEST_F(HotkeysRegistryTest, NamesWithTheSameRawValueShareEntryAndActions) {
    const Name first = name("shared", kShowHistory);
    const Name second = name("shared", kPastePlain);
    EXPECT_EQ(first, second);
    int calls = 0;
    onKeyUp(first, [&] { ++calls; });
    onKeyUp(second, [&] { ++calls; });
    backend->tap(kShowHistory);
    EXPECT_EQ(calls, 2);
}

// The grab still holds the old key, but the press finds a different stored shortcut and fires
// nothing.
TEST_F(HotkeysRegistryTest, DispatchReadsTheStoredShortcutAtEachPress) {
    const Name showHistory = name("showHistory", kShowHistory);
    int calls = 0;
    onKeyUp(showHistory, [&] { ++calls; });
    // Changed behind the library's back: the old hot key no longer fires the name.
    storage->setValue("Hotkeys_showHistory", QString(kCtrlAltK.toJson()));
    backend->tap(kShowHistory);
    EXPECT_EQ(calls, 0);
}

TEST_F(HotkeysRegistryTest, PausedWhileAnyRecorderRecords) {
    const Name showHistory = name("showHistory", kShowHistory);
    int calls = 0;
    onKeyUp(showHistory, [&] { ++calls; });
    // Recording nests: two begins need two ends before presses dispatch again.
    beginRecording();
    beginRecording();
    endRecording();
    EXPECT_TRUE(isPaused());
    backend->tap(kShowHistory);
    EXPECT_EQ(calls, 0);
    endRecording();
    endRecording(); // an extra end does not unbalance the count
    EXPECT_FALSE(isPaused());
    backend->tap(kShowHistory);
    EXPECT_EQ(calls, 1);
}

// A live event stream keeps the hot key grabbed after the last handler goes; dropping the stream
// releases the key.
TEST_F(HotkeysRegistryTest, StreamKeepsHotKeyAfterHandlersAreRemoved) {
    const Name showHistory = name("showHistory", kShowHistory);
    onKeyUp(showHistory, [] {});
    QList<EventType> received;
    auto stream = events(showHistory);
    QObject::connect(stream.get(), &EventStream::event, [&](EventType type) { received << type; });
    removeHandler(showHistory);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    backend->tap(kShowHistory);
    EXPECT_THAT(received, ElementsAre(EventType::keyDown, EventType::keyUp));

    stream.reset();
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));
}

// Each tap sends a down and an up; the keyUp filter passes only the ups, so two taps give two
// events.
TEST_F(HotkeysRegistryTest, FilteredStreamSeesOneKind) {
    const Name showHistory = name("showHistory", kShowHistory);
    QList<EventType> received;
    auto stream = events(EventType::keyUp, showHistory);
    QObject::connect(stream.get(), &EventStream::event, [&](EventType type) { received << type; });
    backend->tap(kShowHistory);
    backend->tap(kShowHistory);
    EXPECT_THAT(received, ElementsAre(EventType::keyUp, EventType::keyUp));
}

// Two names share one hot key: moving the first away must keep the grab the second still needs.
TEST_F(HotkeysRegistryTest, WithdrawingOneNameKeepsAnotherNamesIdenticalHotKey) {
    const Name first = name("first", kShowHistory);
    const Name second = name("second", kShowHistory);
    int secondCalls = 0;
    onKeyUp(second, [&] { ++secondCalls; });

    setShortcut(kCtrlAltK, first);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    EXPECT_TRUE(isEnabled(second));
    backend->tap(kShowHistory);
    EXPECT_EQ(secondCalls, 1);

    // Once no enabled name uses the key, it is released.
    disable({second});
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));
}

// A refused grab prints the shortcut in symbols with the refusal code and leaves the name
// disabled.
TEST_F(HotkeysRegistryTest, RefusedGrabIsReportedNotEnabledAndRetried) {
    backend->refused.insert(kShowHistory);
    testing::internal::CaptureStdout();
    const Name showHistory = name("showHistory", kShowHistory);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output, HasSubstr("Error registering hotkey ⇧⌘V: 10\n"));
    EXPECT_FALSE(isEnabled(showHistory));

    // The other program lets go; a keyboard mapping change retries the grab.
    backend->refused.clear();
    backend->changeMapping();
    EXPECT_TRUE(isEnabled(showHistory));
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));

    // Refused again after a change of shortcut, then stored anew: retried.
    backend->refused.insert(kCtrlAltK);
    testing::internal::CaptureStdout();
    setShortcut(kCtrlAltK, showHistory);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Error registering hotkey ⌃⌥K: 10\n"));
    EXPECT_FALSE(isEnabled(showHistory));
    backend->refused.clear();
    // Storing the same shortcut again retries the grab, as storing an unchanged shortcut always
    // grabs.
    setShortcut(kCtrlAltK, showHistory);
    EXPECT_TRUE(isEnabled(showHistory));
}

// A service that answers later (the desktop's shortcut service) may take a grab back: reported and
// not enabled as an immediate refusal is, and retried as one is. Each grab carries the name it was
// registered under, which such a service shows.
TEST_F(HotkeysRegistryTest, ALateRefusalCountsAsARefusal) {
    const Name showHistory = name("showHistory", kShowHistory);
    ASSERT_TRUE(isEnabled(showHistory));
    // The fake records the name passed with each grab id, which must be the name's raw value.
    EXPECT_EQ(backend->names.value(backend->idOf(kShowHistory)), "showHistory");

    testing::internal::CaptureStdout();
    backend->refuseLater(kShowHistory);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Error registering hotkey ⇧⌘V: 10\n"));
    EXPECT_FALSE(isEnabled(showHistory));

    backend->changeMapping();
    EXPECT_TRUE(isEnabled(showHistory));
    // A late answer for a grab that is gone changes nothing.
    testing::internal::CaptureStdout();
    // An id 100 above the live grab matches no grab, so nothing is printed and the name stays
    // enabled.
    emit backend->grabRefused(backend->idOf(kShowHistory) + 100, FakeHotkeyBackend::kBadAccess);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(isEnabled(showHistory));
}

// changeMapping(false) leaves live grabs alone; changeMapping(true) redoes each one under a new
// id.
TEST_F(HotkeysRegistryTest, MappingChangeRedoesLiveGrabsOnlyWhenStale) {
    name("showHistory", kShowHistory);
    const qsizetype grabs = backend->grabIds.size();
    backend->changeMapping(false);
    EXPECT_EQ(backend->grabIds.size(), grabs);
    backend->changeMapping(true);
    EXPECT_EQ(backend->grabIds.size(), grabs + 1);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
}

// The refused middle grab still uses up an id, so the three ids stay consecutive.
TEST_F(HotkeysRegistryTest, IdsCountUpAlsoAfterRefusals) {
    backend->refused.insert(kPastePlain);
    testing::internal::CaptureStdout();
    name("one", kShowHistory);
    name("two", kPastePlain);
    name("three", kCtrlAltK);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(backend->grabIds.size(), 3);
    EXPECT_EQ(backend->grabIds[1], backend->grabIds[0] + 1);
    EXPECT_EQ(backend->grabIds[2], backend->grabIds[0] + 2);
}

// Turning hot keys off releases every grab and keeps later names from grabbing; turning them on
// grabs both and runs no handler.
TEST_F(HotkeysRegistryTest, DisabledShortcutsAreNotGrabbedEvenWhenRegistered) {
    const Name showHistory = name("showHistory", kShowHistory);
    int calls = 0;
    onKeyUp(showHistory, [&] { ++calls; });
    setEnabled(false);
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));
    EXPECT_FALSE(isEnabled(showHistory));

    const Name other = name("other", kCtrlAltK);
    EXPECT_FALSE(backend->isGrabbed(kCtrlAltK));

    setEnabled(true);
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    EXPECT_TRUE(backend->isGrabbed(kCtrlAltK));
    EXPECT_TRUE(isEnabled(other));
    EXPECT_EQ(calls, 0);
}

// While a menu is open the library releases its grabs and matches the menu's own key events
// instead.
TEST_F(HotkeysRegistryTest, OpenMenuReleasesGrabsAndTakesMatchingKeysItself) {
    const Name showHistory = name("showHistory", kShowHistory);
    int downs = 0;
    int ups = 0;
    onKeyDown(showHistory, [&] { ++downs; });
    onKeyUp(showHistory, [&] { ++ups; });

    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([] { return isMenuOpen(); }));
    EXPECT_FALSE(backend->isGrabbed(kShowHistory));
    const Name late = name("late", kCtrlAltK);
    EXPECT_FALSE(backend->isGrabbed(kCtrlAltK));

    // Press and repeat carry the same key, and the repeat must not count as a second keyDown.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier | Qt::MetaModifier, kXKeyV, 0, 0);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier | Qt::MetaModifier, kXKeyV, 0, 0, {},
                     true);
    // Modifiers already let go: the release still belongs to the press of the same key.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, kXKeyV, 0, 0);
    EXPECT_TRUE(QCoreApplication::sendEvent(&menu, &press));
    EXPECT_TRUE(QCoreApplication::sendEvent(&menu, &repeat));
    EXPECT_TRUE(QCoreApplication::sendEvent(&menu, &release));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Hiding the menu grabs again both the released key and the one declared while it was open.
    menu.hide();
    EXPECT_FALSE(isMenuOpen());
    EXPECT_TRUE(backend->isGrabbed(kShowHistory));
    EXPECT_TRUE(backend->isGrabbed(kCtrlAltK));
}

// isUsedBySystem answers false for a shortcut the registry grabbed itself, without probing the
// backend.
TEST_F(HotkeysRegistryTest, SystemCheckNeverProbesOurOwnHotKeys) {
    name("showHistory", kShowHistory);
    backend->takenElsewhere.insert(kCtrlAltK);
    EXPECT_FALSE(GlobalHotkeys::isUsedBySystem(kShowHistory));
    EXPECT_TRUE(GlobalHotkeys::isUsedBySystem(kCtrlAltK));
    EXPECT_THAT(backend->probed, ElementsAre(kCtrlAltK));
}
