// GNOME's custom shortcuts as the library's hot keys: shortcuts written as GNOME's accelerators and
// read back through real keyboard layouts, the combinations GNOME holds read from its real installed
// schemas, and the backend's custom shortcuts in GSettings (gio's in-memory settings store, so the
// test's writes stay in the test): what it writes, what it leaves alone, what it takes over, and the
// user's changes it hands on.
#include <Hotkeys/GnomeCustomShortcuts/GnomeAccelerator.h>
#include <Hotkeys/GnomeCustomShortcuts/GnomeCustomShortcutsBackend.h>
#include <Hotkeys/GnomeCustomShortcuts/GnomeSettings.h>
#include <Hotkeys/Hotkeys.h>

#include <QJsonValue>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Hotkeys;
using Backend = GnomeCustomShortcutsBackend;
using GnomeSettings::Settings;

namespace {

// Before gio picks the settings store of the process.
const bool kInMemorySettings = [] {
    return setenv("GSETTINGS_BACKEND", "memory", 1) == 0;
}();

constexpr int kDeadlineMs = 10000;

const Shortcut kShiftSuperV(Key::v, ModifierFlag::Shift | ModifierFlag::Command);
const Shortcut kAltShiftSuperV(Key::v, ModifierFlag::Option | ModifierFlag::Shift | ModifierFlag::Command);
const Shortcut kCtrlAltK(Key::k, ModifierFlag::Control | ModifierFlag::Option);
const Shortcut kSuperA(Key::a, ModifierFlag::Command);

std::shared_ptr<const KeyboardLayout> layout(const char* names, int activeGroup = 0) {
    return KeyboardLayout::fromNames(QLatin1String(names), {}, activeGroup);
}

// A shortcut, a layout, and the accelerator GNOME Settings would write for it there.
TEST(GnomeAccelerator, ShortcutsAreWrittenAsGnomeWritesThemThroughTheLayout) {
    struct Case {
        const char* what;
        const char* layouts;
        int activeGroup;
        Shortcut shortcut;
        const char* accelerator;
    };
    const Case cases[] = {
        {"the default", "us", 0, kShiftSuperV, "<Shift><Super>v"},
        {"every modifier in GNOME's order", "us", 0,
         Shortcut(Key::v,
                  ModifierFlag::Command | ModifierFlag::Option | ModifierFlag::Control | ModifierFlag::Shift),
         "<Shift><Control><Alt><Super>v"},
        {"a digit", "us", 0, Shortcut(Key::one, ModifierFlag::Command), "<Super>1"},
        {"punctuation by its keysym name", "us", 0,
         Shortcut(Key::leftBracket, ModifierFlag::Control | ModifierFlag::Shift),
         "<Shift><Control>bracketleft"},
        {"a function key", "us", 0, Shortcut(Key::f5, ModifierFlag::Control), "<Control>F5"},
        {"Return", "us", 0, Shortcut(Key::return_, ModifierFlag::Command), "<Super>Return"},
        {"space", "us", 0, Shortcut(Key::space, ModifierFlag::Option), "<Alt>space"},
        {"an arrow", "us", 0, Shortcut(Key::leftArrow, ModifierFlag::Command), "<Super>Left"},
        {"AZERTY: the key in the US Q position types a", "fr", 0, Shortcut(Key::q, ModifierFlag::Command),
         "<Super>a"},
        {"AZERTY: the US A position types q", "fr", 0, Shortcut(Key::a, ModifierFlag::Command), "<Super>q"},
        {"AZERTY: the digit row types symbols", "fr", 0, Shortcut(Key::one, ModifierFlag::Control),
         "<Control>ampersand"},
        {"QWERTZ: the US Z position types y", "de", 0, Shortcut(Key::z, ModifierFlag::Command), "<Super>y"},
        {"Russian in front of a US layout: the Latin layout names the key", "us,ru", 1, kShiftSuperV,
         "<Shift><Super>v"},
        {"Russian alone: its own letter", "ru", 0, kShiftSuperV, "<Shift><Super>Cyrillic_em"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto keyboard = layout(c.layouts, c.activeGroup);
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(GnomeAccelerator::fromShortcut(c.shortcut, *keyboard), QLatin1String(c.accelerator));
        EXPECT_EQ(GnomeAccelerator::toShortcut(QLatin1String(c.accelerator), *keyboard), c.shortcut)
            << "read back as the same shortcut";
        EXPECT_TRUE(GnomeAccelerator::fires(QLatin1String(c.accelerator), c.shortcut, *keyboard));
    }
    const auto us = layout("us");
    EXPECT_EQ(
        GnomeAccelerator::fromShortcut(Shortcut(Key::v, ModifierFlag::Function | ModifierFlag::Control), *us),
        std::nullopt)
        << "GNOME has no Fn modifier";
    EXPECT_EQ(GnomeAccelerator::fromShortcut(Shortcut(Key::function, ModifierFlag::Command), *us),
              std::nullopt)
        << "Fn has no key position";
}

// Accelerators as people and GNOME's schemas write them, read as shortcuts (none where a shortcut
// cannot hold them), and which shortcuts fire them.
TEST(GnomeAccelerator, AcceleratorsAsWrittenByHandAreReadAsGnomeReadsThem) {
    struct Case {
        const char* accelerator;
        std::optional<Shortcut> shortcut;
    };
    const Case cases[] = {
        {"<Super><Shift>V", kShiftSuperV},
        {"<shift><SUPER>v", kShiftSuperV},
        {"<Primary><Alt>k", kCtrlAltK},
        {"<Ctrl><Mod1>k", kCtrlAltK},
        {"<Control><Alt>k", kCtrlAltK},
        {"<Mod4>a", kSuperA},
        {"  <Super>a  ", kSuperA},
        {"<Super>Above_Tab", Shortcut(Key::backtick, ModifierFlag::Command)},
        {"<Alt>F4", Shortcut(Key::f4, ModifierFlag::Option)},
        {"", std::nullopt},
        {"disabled", std::nullopt},
        {"<Super>", std::nullopt},
        {"<Super", std::nullopt},
        {"<Hyper>v", std::nullopt},
        {"<Release><Super>v", std::nullopt},
        {"<Fancy>v", std::nullopt},
        {"<Super>NoSuchKey", std::nullopt},
        {"<Super>XF86AudioPlay", std::nullopt},
    };
    const auto us = layout("us");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerator);
        EXPECT_EQ(GnomeAccelerator::toShortcut(QLatin1String(c.accelerator), *us), c.shortcut);
        if (c.shortcut) {
            EXPECT_TRUE(GnomeAccelerator::fires(QLatin1String(c.accelerator), *c.shortcut, *us));
        }
    }
    // GNOME matches the keysym on any level of the key, the modifiers exactly.
    EXPECT_TRUE(GnomeAccelerator::fires(QStringLiteral("<Super>exclam"),
                                        Shortcut(Key::one, ModifierFlag::Command), *us));
    EXPECT_FALSE(GnomeAccelerator::fires(QStringLiteral("<Super>v"), kShiftSuperV, *us));
    EXPECT_FALSE(GnomeAccelerator::fires(QStringLiteral("<Shift><Super>v"),
                                         Shortcut(Key::v, ModifierFlag::Command), *us));
    EXPECT_FALSE(
        GnomeAccelerator::fires(QStringLiteral("<Super>b"), Shortcut(Key::v, ModifierFlag::Command), *us));
    EXPECT_FALSE(
        GnomeAccelerator::fires(QStringLiteral("<Meta>v"), Shortcut(Key::v, ModifierFlag::Command), *us));
}

// The library's view of GNOME's settings, in gio's in-memory store: every schema's keys back at
// their defaults, no custom shortcut listed, and the US layout.
class GnomeSettingsTest : public ::testing::Test {
protected:
    static constexpr const char* kOurs =
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/test-";

    void SetUp() override {
        ASSERT_TRUE(kInMemorySettings);
        ASSERT_TRUE(GnomeSettings::hasCustomShortcuts()) << "GNOME's schemas are installed by the setup";
        KeyboardLayout::setCurrentOverride(layout("us"));
        mediaKeys = std::make_unique<Settings>(GnomeSettings::mediaKeysSchema);
        for (const QString& folder : mediaKeys->strings(GnomeSettings::customKeybindingsKey))
            resetEntry(folder);
        mediaKeys->reset(GnomeSettings::customKeybindingsKey);
        Settings("org.gnome.shell.keybindings").reset("toggle-application-view");
    }

    void TearDown() override { KeyboardLayout::setCurrentOverride(nullptr); }

    static QString folder(const char* name) {
        return GnomeSettings::customKeybindingsFolder + QLatin1String(name) + u'/';
    }

    // A custom shortcut as GNOME Settings writes one, listed after those already there.
    void addCustomShortcut(const QString& path, const QString& name, const QString& command,
                           const QString& binding) {
        Settings entry(GnomeSettings::customKeybindingSchema, path);
        entry.setString("name", name);
        entry.setString("command", command);
        entry.setString("binding", binding);
        mediaKeys->setStrings(GnomeSettings::customKeybindingsKey,
                              mediaKeys->strings(GnomeSettings::customKeybindingsKey) << path);
    }

    static void resetEntry(const QString& path) {
        Settings entry(GnomeSettings::customKeybindingSchema, path);
        for (const char* key : {"name", "command", "binding"})
            entry.reset(key);
    }

    static QStringList entryOf(const QString& path) {
        const Settings entry(GnomeSettings::customKeybindingSchema, path);
        return {entry.string("name"), entry.string("command"), entry.string("binding")};
    }

    QStringList listed() const { return mediaKeys->strings(GnomeSettings::customKeybindingsKey); }

    std::unique_ptr<Settings> mediaKeys;
};

// What GNOME holds by default and what a user adds is read from every keybinding schema; our own
// custom shortcuts are not in the way of our own.
TEST_F(GnomeSettingsTest, TheCombinationsGnomeHoldsAreReadFromItsSchemas) {
    addCustomShortcut(folder("custom0"), "Terminal", "kgx", "<Control><Alt>t");
    addCustomShortcut(QLatin1String(kOurs) + QStringLiteral("showHistory/"), "ours", "true",
                      "<Shift><Super>v");
    const auto us = layout("us");
    const auto held = [&](const Shortcut& shortcut) {
        const QStringList inUse = GnomeSettings::acceleratorsInUse(QLatin1String(kOurs));
        return std::any_of(inUse.begin(), inUse.end(), [&](const QString& accelerator) {
            return GnomeAccelerator::fires(accelerator, shortcut, *us);
        });
    };
    const struct {
        const char* what;
        Shortcut shortcut;
        bool held;
    } cases[] = {
        {"the Shell's application view", kSuperA, true},
        {"the window manager's maximize", Shortcut(Key::upArrow, ModifierFlag::Command), true},
        {"the window manager's switcher, in a list of two", Shortcut(Key::tab, ModifierFlag::Option), true},
        {"mutter's monitor switch", Shortcut(Key::p, ModifierFlag::Command), true},
        {"mutter's Wayland shortcut restore", Shortcut(Key::escape, ModifierFlag::Command), true},
        {"the settings daemon's lock screen", Shortcut(Key::l, ModifierFlag::Command), true},
        {"the settings daemon's log out",
         Shortcut(Key::deleteForward, ModifierFlag::Control | ModifierFlag::Option), true},
        {"the user's own custom shortcut", Shortcut(Key::t, ModifierFlag::Control | ModifierFlag::Option),
         true},
        {"our own custom shortcut", kShiftSuperV, false},
        {"the plain-text default", kAltShiftSuperV, false},
        {"a free combination", kCtrlAltK, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(held(c.shortcut), c.held) << c.what;

    // Freed by the user in GNOME Settings.
    Settings("org.gnome.shell.keybindings").setStrings("toggle-application-view", {});
    EXPECT_FALSE(held(kSuperA));
}

// The backend's custom shortcuts among the user's, through grabs, releases and its end.
class GnomeBackendTest : public GnomeSettingsTest {
protected:
    static Backend::Component component() {
        return {QStringLiteral("test"),
                {QStringLiteral("/opt/Quill Stack/bin/quillstack"), QStringLiteral("--shortcut")},
                {{QStringLiteral("showHistory"), QStringLiteral("Test: Show History")}}};
    }

    static QString ours(const char* name) { return QLatin1String(kOurs) + QLatin1String(name) + u'/'; }

    // Lets the backend's removals, queued for the next turn of the event loop, run.
    static void settle() { QTest::qWait(0); }
};

TEST_F(GnomeBackendTest, EachGrabIsACustomShortcutOfOurOwnBesideTheUsersUntilReleased) {
    addCustomShortcut(folder("custom0"), "Terminal", "kgx", "<Control><Alt>t");
    const QStringList users = entryOf(folder("custom0"));
    auto backend = std::make_unique<Backend>(component());

    ASSERT_EQ(backend->grab(1, kShiftSuperV, QStringLiteral("showHistory")), 0);
    ASSERT_EQ(backend->grab(2, kAltShiftSuperV, QStringLiteral("pastePlainText")), 0);
    EXPECT_EQ(listed(), (QStringList{folder("custom0"), ours("showHistory"), ours("pastePlainText")}));
    EXPECT_EQ(entryOf(ours("showHistory")),
              (QStringList{"Test: Show History", "'/opt/Quill Stack/bin/quillstack' --shortcut showHistory",
                           "<Shift><Super>v"}));
    EXPECT_EQ(entryOf(ours("pastePlainText")),
              (QStringList{"pastePlainText", "'/opt/Quill Stack/bin/quillstack' --shortcut pastePlainText",
                           "<Shift><Alt><Super>v"}))
        << "a name without a title shows as itself";

    backend->setTitles({{QStringLiteral("pastePlainText"), QStringLiteral("Test: Plain")}});
    EXPECT_EQ(entryOf(ours("pastePlainText")).value(0), QStringLiteral("Test: Plain"));

    // A changed shortcut is registered before the old one goes: one folder, the new binding.
    ASSERT_EQ(backend->grab(3, kCtrlAltK, QStringLiteral("showHistory")), 0);
    backend->ungrab(1);
    settle();
    EXPECT_EQ(listed(), (QStringList{folder("custom0"), ours("showHistory"), ours("pastePlainText")}));
    EXPECT_EQ(entryOf(ours("showHistory")).value(2), QStringLiteral("<Control><Alt>k"));

    // Released: gone once the event loop turns; the user's stays as it was.
    backend->ungrab(3);
    EXPECT_EQ(entryOf(ours("showHistory")).value(2), QStringLiteral("<Control><Alt>k")) << "not yet";
    settle();
    EXPECT_EQ(listed(), (QStringList{folder("custom0"), ours("pastePlainText")}));
    EXPECT_EQ(entryOf(ours("showHistory")), (QStringList{"", "", ""}));

    // Its end removes the rest.
    backend.reset();
    EXPECT_EQ(listed(), QStringList{folder("custom0")});
    EXPECT_EQ(entryOf(ours("pastePlainText")), (QStringList{"", "", ""}));
    EXPECT_EQ(entryOf(folder("custom0")), users);
}

TEST_F(GnomeBackendTest, WhatGnomeHoldsOrCannotWriteIsRefusedAndNothingIsWritten) {
    addCustomShortcut(folder("custom0"), "Terminal", "kgx", "<Control><Alt>t");
    Backend backend(component());
    const struct {
        const char* what;
        Shortcut shortcut;
        int status;
    } cases[] = {
        {"the Shell's", kSuperA, Backend::kTakenStatus},
        {"the user's custom shortcut's", Shortcut(Key::t, ModifierFlag::Control | ModifierFlag::Option),
         Backend::kTakenStatus},
        {"Fn", Shortcut(Key::v, ModifierFlag::Function | ModifierFlag::Command),
         Backend::kNoAcceleratorStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(backend.grab(1, c.shortcut, QStringLiteral("showHistory")), c.status);
        EXPECT_EQ(backend.isTakenElsewhere(c.shortcut), c.status == Backend::kTakenStatus);
        EXPECT_EQ(listed(), QStringList{folder("custom0")});
        EXPECT_FALSE(backend.invoke(QStringLiteral("showHistory"))) << "nothing live";
    }
}

// A run that crashed left its custom shortcuts: the next one takes over those it grabs again (one
// folder each, however often) and removes the others once its launch is done.
TEST_F(GnomeBackendTest, CustomShortcutsACrashLeftAreTakenOverNeverDuplicated) {
    addCustomShortcut(ours("showHistory"), "Test: Show History", "old command", "<Control><Alt>k");
    addCustomShortcut(folder("custom0"), "Terminal", "kgx", "<Control><Alt>t");
    addCustomShortcut(ours("pastePlainText"), "pastePlainText", "old command", "<Shift><Alt><Super>v");
    {
        Backend backend(component());
        ASSERT_EQ(backend.grab(1, kShiftSuperV, QStringLiteral("showHistory")), 0)
            << "its own left-over binding is not in the way";
        settle();
        EXPECT_EQ(listed(), (QStringList{ours("showHistory"), folder("custom0")}));
        EXPECT_EQ(
            entryOf(ours("showHistory")),
            (QStringList{"Test: Show History", "'/opt/Quill Stack/bin/quillstack' --shortcut showHistory",
                         "<Shift><Super>v"}));
        EXPECT_EQ(entryOf(ours("pastePlainText")), (QStringList{"", "", ""}));
    }
    EXPECT_EQ(listed(), QStringList{folder("custom0")});

    // Where they would not be used, they are removed all the same.
    addCustomShortcut(ours("showHistory"), "Test: Show History", "old command", "<Shift><Super>v");
    Backend::removeLeftovers(QStringLiteral("test"));
    EXPECT_EQ(listed(), QStringList{folder("custom0")});
    EXPECT_EQ(entryOf(ours("showHistory")), (QStringList{"", "", ""}));
}

// A command of ours that ran is one press and one release of its own hot key.
TEST_F(GnomeBackendTest, AnInvokedShortcutIsOnePressAndOneReleaseOfItsHotKey) {
    Backend backend(component());
    QList<std::pair<QString, quint64>> events;
    QObject::connect(&backend, &HotkeyBackend::pressed, [&](quint64 id) { events.append({"press", id}); });
    QObject::connect(&backend, &HotkeyBackend::released, [&](quint64 id) { events.append({"release", id}); });
    ASSERT_EQ(backend.grab(1, kShiftSuperV, QStringLiteral("showHistory")), 0);
    ASSERT_EQ(backend.grab(2, kAltShiftSuperV, QStringLiteral("pastePlainText")), 0);
    EXPECT_TRUE(backend.invoke(QStringLiteral("pastePlainText")));
    EXPECT_TRUE(backend.invoke(QStringLiteral("showHistory")));
    EXPECT_FALSE(backend.invoke(QStringLiteral("other")));
    backend.ungrab(2);
    EXPECT_FALSE(backend.invoke(QStringLiteral("pastePlainText")));
    EXPECT_EQ(events, (QList<std::pair<QString, quint64>>{
                          {"press", 2}, {"release", 2}, {"press", 1}, {"release", 1}}));
}

// What the user does to our custom shortcut in GNOME Settings comes back to the library, which
// stores it as a recorded shortcut; what the backend writes itself does not.
TEST_F(GnomeBackendTest, TheUsersChangesInGnomeSettingsAreFollowed) {
    auto made = std::make_unique<Backend>(component());
    Backend* backend = made.get();
    GlobalHotkeys::setBackend(std::move(made));
    setStorage(std::make_shared<MemorySettingsStorage>());
    const Name showHistory(QStringLiteral("showHistory"), kShiftSuperV);
    int shown = 0;
    onKeyUp(showHistory, [&] { ++shown; });
    ASSERT_EQ(entryOf(ours("showHistory")).value(2), QStringLiteral("<Shift><Super>v"));
    QSignalSpy changes(backend, &HotkeyBackend::changedByDesktop);
    QSignalSpy clears(backend, &HotkeyBackend::clearedByDesktop);

    struct Step {
        const char* what;
        // What GNOME Settings does: a new binding, or the shortcut removed from the list.
        std::optional<QString> binding;
        std::optional<Shortcut> stored;
        // What GNOME's settings then hold for it: listed, and its binding.
        bool listed;
        QString binding_after;
    };
    const Step steps[] = {
        {"a new binding", QStringLiteral("<Control><Alt>k"), kCtrlAltK, true,
         QStringLiteral("<Control><Alt>k")},
        {"the same keys written otherwise: left as written", QStringLiteral("<Alt><Primary>K"), kCtrlAltK,
         true, QStringLiteral("<Alt><Primary>K")},
        {"a binding no shortcut can hold: left as the user made it", QStringLiteral("<Hyper>k"), kCtrlAltK,
         true, QStringLiteral("<Hyper>k")},
        {"cleared", QString(), std::nullopt, false, QString()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Settings(GnomeSettings::customKeybindingSchema, ours("showHistory"))
            .setString("binding", *step.binding);
        ASSERT_TRUE(QTest::qWaitFor([&] { return getShortcut(showHistory) == step.stored; }, kDeadlineMs));
        settle();
        EXPECT_EQ(listed().contains(ours("showHistory")), step.listed);
        EXPECT_EQ(entryOf(ours("showHistory")).value(2), step.binding_after);
        EXPECT_EQ(isEnabled(showHistory), step.listed);
    }
    EXPECT_EQ(storage().value(QStringLiteral("Hotkeys_showHistory")), QJsonValue(false))
        << "cleared stays cleared: the default does not come back";

    // Recorded again in the application, then removed from GNOME Settings' list.
    setShortcut(kShiftSuperV, showHistory);
    EXPECT_EQ(entryOf(ours("showHistory")).value(2), QStringLiteral("<Shift><Super>v"));
    ASSERT_TRUE(backend->invoke(QStringLiteral("showHistory")));
    EXPECT_EQ(shown, 1);
    mediaKeys->setStrings(GnomeSettings::customKeybindingsKey, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !getShortcut(showHistory); }, kDeadlineMs));
    EXPECT_EQ(changes.count(), 2) << "the two bindings a shortcut can hold";
    EXPECT_EQ(clears.count(), 2) << "cleared, and removed";

    removeHandler(showHistory);
    GlobalHotkeys::setBackend(nullptr);
    setStorage(std::make_shared<MemorySettingsStorage>());
    EXPECT_TRUE(listed().isEmpty());
}

} // namespace
