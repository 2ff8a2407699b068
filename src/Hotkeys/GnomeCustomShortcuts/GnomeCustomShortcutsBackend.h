#pragma once

#include "Hotkeys/HotkeyBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace Hotkeys {

namespace GnomeSettings {
class Settings;
}

// Global hot keys as GNOME's own custom shortcuts (the settings daemon's media-keys
// `custom-keybindings`), which GNOME fires whichever window has the focus, Wayland or X11, and which
// the user sees and can change in GNOME Settings, Keyboard. Each live hot key is one custom shortcut
// of the component's own, in the folder ".../custom-keybindings/<component>-<name>/": its binding is
// the shortcut as GNOME writes it (through the keyboard layout), its command runs the component's
// command with the hot key's name, which the application hands back to invoke(). The user's own
// custom shortcuts are never touched.
//
// A combination GNOME already holds (its window manager, Shell, mutter, media keys, or another
// custom shortcut) is refused as the X11 grab refuses a key another program holds. Releasing a
// hot key removes its custom shortcut on the next turn of the event loop (a shortcut changed in the
// meantime keeps its folder), and the backend's end removes every one of the component's, those a
// run that crashed left behind included; one such left-over folder is taken over by the next grab
// of its name, never duplicated. A binding the user changes or clears in GNOME Settings, or the
// custom shortcut they remove there, comes back as changedByDesktop(): the application follows it.
// GNOME fires a shortcut on its press alone, so each invoke() is a press followed by its release.
class GnomeCustomShortcutsBackend : public HotkeyBackend {
    Q_OBJECT
public:
    // Answered by a grab whose combination GNOME already holds (the X11 code for the same refusal).
    static constexpr int kTakenStatus = 10;
    // Answered by a grab GNOME cannot write: a shortcut with Fn, or a key the layout leaves empty.
    static constexpr int kNoAcceleratorStatus = 2;
    // The settings daemon's media keys, which carry out the custom shortcuts, on the session bus.
    static inline const QString mediaKeysService = QStringLiteral("org.gnome.SettingsDaemon.MediaKeys");

    struct Component {
        // Names the component's folders.
        QString id;
        // The program and the arguments that come before a hot key's name in each shortcut's command.
        QStringList command;
        // What GNOME Settings lists for each hot key, by name; a name missing here shows as itself.
        QHash<QString, QString> titles{};
    };

    enum class Availability {
        available,
        // The installed schemas have no custom shortcuts.
        noCustomShortcuts,
        // The settings daemon's media keys do not run on the bus: nothing would carry them out.
        noSettingsDaemon,
    };
    static Availability availability(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Null unless the schemas have custom shortcuts.
    static std::unique_ptr<GnomeCustomShortcutsBackend> create(const Component& component);
    // Removes every custom shortcut of the component (those a run that crashed left behind), where the
    // schemas have custom shortcuts, and waits until the settings store has the change.
    static void removeLeftovers(const QString& componentId);

    explicit GnomeCustomShortcutsBackend(const Component& component);
    ~GnomeCustomShortcutsBackend() override;

    int grab(quint64 id, const Shortcut& shortcut, const QString& name) override;
    void ungrab(quint64 id) override;
    bool isTakenElsewhere(const Shortcut& shortcut) override;

    // A custom shortcut's command reached the application: one press and one release of the live hot
    // key with that name. False when no live hot key has it.
    bool invoke(const QString& name);
    // What GNOME Settings lists for each hot key from now on (the application's language changed).
    void setTitles(const QHash<QString, QString>& titles);

private:
    struct Grab {
        QString name;
        QString folder;
        // The binding written, to tell our own writes from the user's.
        QString binding;
    };

    QString folderOf(const QString& name) const;
    QString commandOf(const QString& name) const;
    QString titleOf(const QString& name) const;
    // The settings of one of our folders, made on first use and kept while the backend lives.
    GnomeSettings::Settings& entry(const QString& folder);
    bool isLive(const QString& folder) const;
    void removeReleased();
    void removeFolders(const QStringList& folders);
    void onListChanged();
    void onBindingChanged(const QString& folder);

    Component m_component;
    std::unique_ptr<GnomeSettings::Settings> m_mediaKeys;
    QHash<QString, std::shared_ptr<GnomeSettings::Settings>> m_entries;
    QHash<quint64, Grab> m_grabs;
    // Folders of released hot keys, removed on the next turn of the event loop unless grabbed again.
    QSet<QString> m_released;
    bool m_removalScheduled = false;
};

} // namespace Hotkeys
