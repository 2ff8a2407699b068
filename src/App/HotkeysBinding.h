#pragma once

#include "Shortcuts.h"

#include <Hotkeys/Name.h>
#include <Hotkeys/SettingsStorage.h>

#include <QHash>
#include <QMetaObject>

#include <optional>

namespace Platform {
class UserDefaults;
}

namespace App {

class LanguageManager;

// The shortcut library's name for one of the shell's shortcuts, with its default.
Hotkeys::Name libraryName(const ShortcutName& name);

// In a Wayland session whose bus has the desktop's shortcut service (KDE's kglobalaccel), hands the
// library's hot keys to it, so they fire in Wayland windows too; in a GNOME Wayland session whose
// settings have custom shortcuts and whose settings daemon carries them out (gsd-media-keys on the
// bus), makes them GNOME custom shortcuts running `quillstack --shortcut NAME`. Answers whether it
// did either. Elsewhere, and in every X11 session, the library keeps its X11 key grabs; custom
// shortcuts a run that crashed left behind are removed where the daemon would fire them. In a GNOME
// session whose daemon has not started yet, the hot keys move to custom shortcuts when it does.
// Called before the first name is declared.
bool useDesktopShortcutService(bool waylandSession);
// Whether the hot keys are the desktop's shortcut service's (they fire whichever window has the
// focus) rather than X11 grabs.
bool desktopServesShortcuts();

// Where the global shortcuts are carried out in this session.
enum class ShortcutService {
    // X11 key grabs: in a Wayland session they fire only while an X11 window has the focus.
    x11Grabs,
    // KDE's shortcut service: whichever window has the focus.
    kdeService,
    // GNOME's custom shortcuts: whichever window has the focus; GNOME Settings, Keyboard lists them.
    gnomeCustomShortcuts,
};
// What a GNOME Wayland session lacks for its custom shortcuts, when the shortcuts are X11 grabs there.
enum class GnomeShortcutsLack {
    // The installed settings schemas have no custom shortcuts (an older or stripped-down GNOME).
    customShortcuts,
    // The settings daemon does not carry out custom shortcuts (gsd-media-keys does not run).
    settingsDaemon,
};
struct ShortcutSession {
    ShortcutService service = ShortcutService::x11Grabs;
    bool wayland = false;
    // Set in a GNOME session (the Shell on the bus) whose shortcuts are X11 grabs.
    std::optional<GnomeShortcutsLack> gnomeLacks = std::nullopt;
};
// What start-up chose, for what the windows say about the shortcuts.
ShortcutSession shortcutSession();

// A GNOME custom shortcut of ours ran `quillstack --shortcut NAME`: the named shortcut is pressed and
// released, as its keys would be. False when no live GNOME custom shortcut has that name.
bool pressShortcutFromDesktop(const QString& name);
// Withdraws the hot keys from the desktop (GNOME's custom shortcuts are removed, and the settings
// store has the change) before another instance may take over: at quit, before the bus name goes.
void releaseDesktopShortcuts();

// The shortcut library's storage bound to the application's settings: each name's entry lives in
// the settings file under "Hotkeys_" + name, beside the application's own keys.
class UserDefaultsHotkeyStorage final : public Hotkeys::SettingsStorage {
public:
    explicit UserDefaultsHotkeyStorage(Platform::UserDefaults& defaults) : m_defaults(defaults) {}

    QJsonValue value(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

private:
    Platform::UserDefaults& m_defaults;
};

// Takes the shortcut library into use for the application: its storage is the application's
// settings and its texts follow the in-app language from construction on; the shell's shortcut
// names become library names whose key-up actions run on the GUI thread. Destroying it withdraws
// the hot keys it registered and detaches the library from the settings.
class HotkeysBinding final : public HotkeyRegistrar {
public:
    HotkeysBinding(Platform::UserDefaults& defaults, LanguageManager& language);
    ~HotkeysBinding() override;

    HotkeysBinding(const HotkeysBinding&) = delete;
    HotkeysBinding& operator=(const HotkeysBinding&) = delete;

    // Declares the name with its default on first use (which stores the default when the settings
    // hold nothing for it yet) and grabs its shortcut.
    void onKeyUp(const ShortcutName& name, std::function<void()> action) override;

private:
    QHash<QString, Hotkeys::Name> m_names;
    QMetaObject::Connection m_languageConnection;
};

} // namespace App
