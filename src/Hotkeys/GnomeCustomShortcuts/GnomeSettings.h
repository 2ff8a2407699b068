#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Hotkeys::GnomeSettings {

// GNOME's settings as gio's GSettings reads and writes them (dconf in a session): the custom
// shortcuts the settings daemon carries out, and the key combinations the rest of GNOME holds.

inline constexpr const char* mediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr const char* customKeybindingSchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// The media-keys key that lists the custom shortcuts, each a folder of its own below this one.
inline constexpr const char* customKeybindingsKey = "custom-keybindings";
inline const QString customKeybindingsFolder =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

// Whether GSettings takes `path` as a folder of settings: it starts and ends with "/" and has no
// empty part.
bool isFolder(const QString& path);

// Whether the installed schemas have custom shortcuts (an older or stripped-down GNOME may not).
bool hasCustomShortcuts();

// Every accelerator GNOME holds: its window manager's, the Shell's, mutter's and the settings
// daemon's media keys, and the custom shortcuts whose folders do not start with `ownFolders`.
// Schemas that are not installed hold none.
QStringList acceleratorsInUse(const QString& ownFolders);

// One schema's settings (at `path` for a relocatable one). Changes, ours included, are reported by
// key on the thread that made it, while its GLib main context runs (Qt's event loop does).
class Settings {
public:
    // The schema must be installed.
    explicit Settings(const char* schema, const QString& path = {});
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString string(const char* key) const;
    void setString(const char* key, const QString& value);
    QStringList strings(const char* key) const;
    void setStrings(const char* key, const QStringList& values);
    // Back to the schema's default, which for a custom shortcut removes it from the settings.
    void reset(const char* key);

    void onChanged(std::function<void(const QString& key)> handler) { m_changed = std::move(handler); }

    // Waits until every write made so far has reached the settings store (dconf writes through its
    // service): before the program ends, or hands the settings over to another one.
    static void sync();

private:
    static void changed(void* settings, const char* key, void* self);

    void* m_settings;
    std::function<void(const QString&)> m_changed;
};

} // namespace Hotkeys::GnomeSettings
