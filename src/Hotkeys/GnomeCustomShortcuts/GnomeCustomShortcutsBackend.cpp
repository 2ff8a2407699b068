#include "Hotkeys/GnomeCustomShortcuts/GnomeCustomShortcutsBackend.h"

#include "Hotkeys/GnomeCustomShortcuts/GnomeAccelerator.h"
#include "Hotkeys/GnomeCustomShortcuts/GnomeSettings.h"
#include "Hotkeys/KeyboardLayout.h"

#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace Hotkeys {
namespace {

using GnomeSettings::Settings;

// The keys of a custom shortcut's folder.
constexpr const char* kName = "name";
constexpr const char* kCommand = "command";
constexpr const char* kBinding = "binding";

// A command line as the settings daemon reads a custom shortcut's command: shell quoting.
QString quoted(const QString& argument) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString escaped = argument;
    escaped.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + escaped + u'\'';
}

// GNOME Settings writes a cleared custom shortcut so.
bool isCleared(const QString& binding) {
    return binding.isEmpty() || binding == QLatin1String("disabled");
}

} // namespace

GnomeCustomShortcutsBackend::Availability
GnomeCustomShortcutsBackend::availability(const QDBusConnection& bus) {
    if (!GnomeSettings::hasCustomShortcuts())
        return Availability::noCustomShortcuts;
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(mediaKeysService))
        return Availability::noSettingsDaemon;
    return Availability::available;
}

std::unique_ptr<GnomeCustomShortcutsBackend> GnomeCustomShortcutsBackend::create(const Component& component) {
    if (!GnomeSettings::hasCustomShortcuts())
        return nullptr;
    return std::make_unique<GnomeCustomShortcutsBackend>(component);
}

void GnomeCustomShortcutsBackend::removeLeftovers(const QString& componentId) {
    if (!GnomeSettings::hasCustomShortcuts())
        return;
    // A backend that grabs nothing removes the component's folders as it ends.
    GnomeCustomShortcutsBackend(Component{componentId, {}});
}

GnomeCustomShortcutsBackend::GnomeCustomShortcutsBackend(const Component& component)
    : m_component(component), m_mediaKeys(std::make_unique<Settings>(GnomeSettings::mediaKeysSchema)) {
    m_mediaKeys->onChanged([this](const QString& key) {
        if (key == QLatin1String(GnomeSettings::customKeybindingsKey))
            onListChanged();
    });
    // Folders of ours an earlier run left (it crashed): the grabs of this launch take over theirs,
    // the rest go once the launch is done.
    const QString ours = folderOf(QString());
    for (const QString& folder : m_mediaKeys->strings(GnomeSettings::customKeybindingsKey)) {
        if (folder.startsWith(ours) && GnomeSettings::isFolder(folder))
            m_released.insert(folder);
    }
    if (!m_released.isEmpty()) {
        m_removalScheduled = true;
        QTimer::singleShot(0, this, &GnomeCustomShortcutsBackend::removeReleased);
    }
}

GnomeCustomShortcutsBackend::~GnomeCustomShortcutsBackend() {
    m_grabs.clear();
    QSet<QString> folders = m_released;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        folders.insert(it.key());
    const QString ours = folderOf(QString());
    for (const QString& folder : m_mediaKeys->strings(GnomeSettings::customKeybindingsKey)) {
        if (folder.startsWith(ours) && GnomeSettings::isFolder(folder))
            folders.insert(folder);
    }
    removeFolders(folders.values());
    // Another instance may take the settings over as soon as this one has gone.
    Settings::sync();
}

QString GnomeCustomShortcutsBackend::folderOf(const QString& name) const {
    // A folder's name is a path element: only letters, digits and "-" of the hot key's name.
    QString element = name;
    element.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("_"));
    return GnomeSettings::customKeybindingsFolder + m_component.id + u'-' +
           (name.isEmpty() ? QString() : element + u'/');
}

QString GnomeCustomShortcutsBackend::commandOf(const QString& name) const {
    QStringList words;
    for (const QString& argument : m_component.command + QStringList{name})
        words << quoted(argument);
    return words.join(u' ');
}

QString GnomeCustomShortcutsBackend::titleOf(const QString& name) const {
    return m_component.titles.value(name, name);
}

GnomeSettings::Settings& GnomeCustomShortcutsBackend::entry(const QString& folder) {
    auto it = m_entries.find(folder);
    if (it == m_entries.end()) {
        auto settings = std::make_shared<Settings>(GnomeSettings::customKeybindingSchema, folder);
        settings->onChanged([this, folder](const QString& key) {
            if (key == QLatin1String(kBinding))
                onBindingChanged(folder);
        });
        it = m_entries.insert(folder, std::move(settings));
    }
    return **it;
}

bool GnomeCustomShortcutsBackend::isLive(const QString& folder) const {
    for (const Grab& grab : m_grabs) {
        if (grab.folder == folder)
            return true;
    }
    return false;
}

int GnomeCustomShortcutsBackend::grab(quint64 id, const Shortcut& shortcut, const QString& name) {
    const std::shared_ptr<const KeyboardLayout> layout = KeyboardLayout::current();
    const std::optional<QString> binding =
        layout ? GnomeAccelerator::fromShortcut(shortcut, *layout) : std::nullopt;
    if (!binding)
        return kNoAcceleratorStatus;
    if (isTakenElsewhere(shortcut))
        return kTakenStatus;
    const QString hotkeyName = name.isEmpty() ? QStringLiteral("hotkey-%1").arg(id) : name;
    const QString folder = folderOf(hotkeyName);
    m_grabs.insert(id, Grab{hotkeyName, folder, *binding});
    // Only what differs is written: the daemon grabs the keys again at every change.
    Settings& settings = entry(folder);
    const std::pair<const char*, QString> values[] = {
        {kName, titleOf(hotkeyName)}, {kCommand, commandOf(hotkeyName)}, {kBinding, *binding}};
    for (const auto& [key, value] : values) {
        if (settings.string(key) != value)
            settings.setString(key, value);
    }
    QStringList folders = m_mediaKeys->strings(GnomeSettings::customKeybindingsKey);
    if (!folders.contains(folder)) {
        folders << folder;
        m_mediaKeys->setStrings(GnomeSettings::customKeybindingsKey, folders);
    }
    return 0;
}

void GnomeCustomShortcutsBackend::ungrab(quint64 id) {
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return;
    // Removed unless a live grab carries the same name then (a changed shortcut registers first).
    m_released.insert(it->folder);
    m_grabs.erase(it);
    if (!m_removalScheduled) {
        m_removalScheduled = true;
        QTimer::singleShot(0, this, &GnomeCustomShortcutsBackend::removeReleased);
    }
}

void GnomeCustomShortcutsBackend::removeReleased() {
    m_removalScheduled = false;
    // A folder grabbed again meanwhile stays.
    QStringList folders;
    for (const QString& folder : std::as_const(m_released)) {
        if (!isLive(folder))
            folders << folder;
    }
    m_released.clear();
    removeFolders(folders);
}

void GnomeCustomShortcutsBackend::removeFolders(const QStringList& folders) {
    if (folders.isEmpty())
        return;
    const QStringList listed = m_mediaKeys->strings(GnomeSettings::customKeybindingsKey);
    QStringList kept;
    for (const QString& folder : listed) {
        if (!folders.contains(folder))
            kept << folder;
    }
    if (kept != listed)
        m_mediaKeys->setStrings(GnomeSettings::customKeybindingsKey, kept);
    // Reset keys are gone from the settings store, as GNOME Settings leaves a removed shortcut.
    for (const QString& folder : folders) {
        Settings& settings = entry(folder);
        for (const char* key : {kName, kCommand, kBinding})
            settings.reset(key);
        m_entries.remove(folder);
    }
}

bool GnomeCustomShortcutsBackend::isTakenElsewhere(const Shortcut& shortcut) {
    const std::shared_ptr<const KeyboardLayout> layout = KeyboardLayout::current();
    if (!layout)
        return false;
    const QStringList inUse = GnomeSettings::acceleratorsInUse(folderOf(QString()));
    return std::any_of(inUse.cbegin(), inUse.cend(), [&](const QString& accelerator) {
        return GnomeAccelerator::fires(accelerator, shortcut, *layout);
    });
}

bool GnomeCustomShortcutsBackend::invoke(const QString& name) {
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->name != name)
            continue;
        // The release follows its press even when the press's action released the hot key.
        const quint64 id = it.key();
        emit pressed(id);
        emit released(id);
        return true;
    }
    return false;
}

void GnomeCustomShortcutsBackend::setTitles(const QHash<QString, QString>& titles) {
    m_component.titles = titles;
    for (const Grab& grab : std::as_const(m_grabs)) {
        Settings& settings = entry(grab.folder);
        if (settings.string(kName) != titleOf(grab.name))
            settings.setString(kName, titleOf(grab.name));
    }
}

void GnomeCustomShortcutsBackend::onListChanged() {
    // A live shortcut of ours gone from the list: the user removed it in GNOME Settings.
    const QStringList listed = m_mediaKeys->strings(GnomeSettings::customKeybindingsKey);
    QList<quint64> removed;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (!listed.contains(it->folder))
            removed << it.key();
    }
    for (const quint64 id : removed) {
        if (m_grabs.contains(id))
            emit clearedByDesktop(id);
    }
}

void GnomeCustomShortcutsBackend::onBindingChanged(const QString& folder) {
    QList<quint64> ids;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->folder == folder)
            ids << it.key();
    }
    if (ids.isEmpty())
        return;
    const QString binding = entry(folder).string(kBinding);
    for (const quint64 id : ids) {
        const auto grab = m_grabs.constFind(id);
        if (grab == m_grabs.cend() || grab->binding == binding)
            continue;
        if (isCleared(binding)) {
            emit clearedByDesktop(id);
            continue;
        }
        const std::shared_ptr<const KeyboardLayout> layout = KeyboardLayout::current();
        if (const std::optional<Shortcut> shortcut =
                layout ? GnomeAccelerator::toShortcut(binding, *layout) : std::nullopt) {
            emit changedByDesktop(id, *shortcut);
            continue;
        }
        // A binding no shortcut can store (a key without a stored number, Hyper): GNOME fires it all
        // the same, so it stays as the user made it, and the application keeps its own shortcut.
        m_grabs[id].binding = binding;
    }
}

} // namespace Hotkeys
