/*
 * Chooses at start-up which backend carries the shortcut library's global hot keys, and records
 * what it found so that later questions about the session need not ask the bus again. In a Wayland
 * session useDesktopShortcutService tries KDE's service first, then GNOME custom shortcuts, and
 * otherwise leaves the library's X11 grabs in place. The file-static Found holds the Wayland flag,
 * whether GNOME Shell was on the bus, and GNOME's availability. shortcutSession and
 * desktopServesShortcuts read that record together with the dynamic type of the installed backend.
 * HotkeysBinding ties the library's storage and language to the application's settings and locale,
 * and declares each name on its first use.
 */
#include "HotkeysBinding.h"

#include "LanguageManager.h"
#include "ResourceDirectory.h"

#include <Hotkeys/GlobalHotkeys.h>
#include <Hotkeys/GnomeCustomShortcuts/GnomeCustomShortcutsBackend.h>
#include <Hotkeys/KGlobalAccel/KGlobalAccelBackend.h>
#include <Hotkeys/Localization.h>
#include <Hotkeys/Registry.h>
#include <Hotkeys/Shortcut.h>
#include <Platform/InstanceCommand.h>
#include <Platform/UserDefaults.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

namespace App {

namespace {

// Which service carries the shortcuts, and each press a desktop hands over (off by default;
// QT_LOGGING_RULES=quillstack.shortcuts.debug=true).
Q_LOGGING_CATEGORY(lcShortcuts, "quillstack.shortcuts", QtInfoMsg)

using Hotkeys::GnomeCustomShortcutsBackend;

// Names the folders of our GNOME custom shortcuts, and KDE's component.
const QString kComponent = QStringLiteral("quillstack");
// Its presence on the bus marks a GNOME session, the only case in which shortcutSession reports
// what GNOME lacks.
const QString kGnomeShell = QStringLiteral("org.gnome.Shell");

// What start-up found.
struct Found {
    bool wayland = false;
    bool gnomeShell = false;
    GnomeCustomShortcutsBackend::Availability gnome = GnomeCustomShortcutsBackend::Availability::available;
};
// A function-local static, built on first use; useDesktopShortcutService overwrites it with a
// fresh Found on every call.
Found& found() {
    static Found instance;
    return instance;
}

// What GNOME Settings lists for each of our custom shortcuts, in the in-app language.
QHash<QString, QString> gnomeTitles() {
    return {
        {Shortcuts::showHistory.name,
         QCoreApplication::translate("App::HotkeysBinding", "Quillstack: Show History")},
        {Shortcuts::pastePlainText.name,
         QCoreApplication::translate("App::HotkeysBinding", "Quillstack: Paste Last Item as Plain Text")}};
}

// Null when no backend, or a backend of another kind, is installed.
GnomeCustomShortcutsBackend* gnomeBackend() {
    return dynamic_cast<GnomeCustomShortcutsBackend*>(Hotkeys::GlobalHotkeys::backend());
}

bool useGnomeCustomShortcuts() {
    // The custom shortcuts run commandPath() with Platform::shortcutFlag as their argument, titled
    // in the current language; when create fails, the installed backend stays as it was and the
    // answer is false.
    auto backend = GnomeCustomShortcutsBackend::create(
        {kComponent,
         {commandPath(),
          QString::fromUtf8(Platform::shortcutFlag.data(), qsizetype(Platform::shortcutFlag.size()))},
         gnomeTitles()});
    if (!backend)
        return false;
    Hotkeys::GlobalHotkeys::setBackend(std::move(backend));
    return true;
}

void logShortcutSession(const char* when) {
    const ShortcutSession session = shortcutSession();
    // Empty when gnomeLacks is unset, so the log line then ends with the service.
    const char* lacking = !session.gnomeLacks ? ""
                          : *session.gnomeLacks == GnomeShortcutsLack::customShortcuts
                              ? "; GNOME has no custom shortcuts"
                              : "; GNOME's settings daemon does not run its shortcuts";
    const char* service = session.service == ShortcutService::kdeService ? "KDE's shortcut service"
                          : session.service == ShortcutService::gnomeCustomShortcuts
                              ? "GNOME custom shortcuts"
                              : "X11 key grabs";
    qCDebug(lcShortcuts, "global shortcuts %s: %s%s", when, service, lacking);
}

// A settings daemon that starts after us (both start with the session) takes the hot keys over.
void switchWhenTheSettingsDaemonStarts(const QDBusConnection& bus) {
    // Parented to the application instance, so it lives until takeOver schedules its deletion or
    // the application ends.
    auto* watcher =
        new QDBusServiceWatcher(GnomeCustomShortcutsBackend::mediaKeysService, bus,
                                QDBusServiceWatcher::WatchForRegistration, QCoreApplication::instance());
    const auto takeOver = [watcher] {
        watcher->deleteLater();
        // Once a desktop backend is in place, desktopServesShortcuts is true, so a further run of
        // takeOver changes nothing.
        if (!desktopServesShortcuts() && useGnomeCustomShortcuts()) {
            found().gnome = GnomeCustomShortcutsBackend::Availability::available;
            logShortcutSession("once the settings daemon started");
        }
    };
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, takeOver);
    // It may have come between the question and the watch.
    if (GnomeCustomShortcutsBackend::availability(bus) ==
        GnomeCustomShortcutsBackend::Availability::available)
        takeOver();
}

} // namespace

Hotkeys::Name libraryName(const ShortcutName& name) {
    const Hotkeys::Shortcut defaultShortcut(Hotkeys::Key(name.defaultKeyCode),
                                            Hotkeys::ModifierFlags::fromInt(name.defaultModifiers));
    return Hotkeys::Name(name.name, defaultShortcut);
}

// Resets Found first, so each call starts from the defaults rather than from an earlier run's
// findings.
bool useDesktopShortcutService(bool waylandSession) {
    found() = Found{};
    found().wayland = waylandSession;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // False when the bus is not connected or has no interface, without asking anything.
    const auto owned = [&bus](const QString& name) {
        return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
    };
    // In X11 the backend is never touched; the answer is always false.
    if (!waylandSession) {
        // Custom shortcuts of ours that a crashed Wayland session left would fire here too, and hold
        // the keys the X11 grabs want.
        if (owned(GnomeCustomShortcutsBackend::mediaKeysService))
            GnomeCustomShortcutsBackend::removeLeftovers(kComponent);
        logShortcutSession("at start");
        return false;
    }
    // The component is named as the desktop entry, so the desktop's settings show it with its icon.
    auto service = Hotkeys::KGlobalAccelBackend::create(
        {kComponent,
         QStringLiteral("Quillstack"),
         {{Shortcuts::showHistory.name, QCoreApplication::translate("App::HotkeysBinding", "Show History")},
          {Shortcuts::pastePlainText.name,
           QCoreApplication::translate("App::HotkeysBinding", "Paste Last Item as Plain Text")}}});
    // GNOME is probed only when KDE's service could not be used.
    if (service) {
        Hotkeys::GlobalHotkeys::setBackend(std::move(service));
    } else {
        found().gnomeShell = owned(kGnomeShell);
        found().gnome = GnomeCustomShortcutsBackend::availability(bus);
        // With noCustomShortcuts nothing waits for a change: the grabs stay, and shortcutSession
        // reports the lack. The daemon is watched for only when GNOME Shell is on the bus.
        if (found().gnome == GnomeCustomShortcutsBackend::Availability::available)
            useGnomeCustomShortcuts();
        else if (found().gnome == GnomeCustomShortcutsBackend::Availability::noSettingsDaemon &&
                 found().gnomeShell)
            switchWhenTheSettingsDaemonStarts(bus);
    }
    logShortcutSession("at start");
    // Read from the installed backend, so a GNOME create that failed also yields false.
    return desktopServesShortcuts();
}

bool desktopServesShortcuts() {
    return shortcutSession().service != ShortcutService::x11Grabs;
}

// gnomeLacks is set only with no desktop backend, in Wayland, with GNOME Shell on the bus, and for
// the two lacking states; when GNOME was available but create failed, it stays unset.
ShortcutSession shortcutSession() {
    ShortcutSession session;
    session.wayland = found().wayland;
    Hotkeys::HotkeyBackend* backend = Hotkeys::GlobalHotkeys::backend();
    if (dynamic_cast<Hotkeys::KGlobalAccelBackend*>(backend)) {
        session.service = ShortcutService::kdeService;
    } else if (dynamic_cast<GnomeCustomShortcutsBackend*>(backend)) {
        session.service = ShortcutService::gnomeCustomShortcuts;
    } else if (found().wayland && found().gnomeShell) {
        if (found().gnome == GnomeCustomShortcutsBackend::Availability::noCustomShortcuts)
            session.gnomeLacks = GnomeShortcutsLack::customShortcuts;
        else if (found().gnome == GnomeCustomShortcutsBackend::Availability::noSettingsDaemon)
            session.gnomeLacks = GnomeShortcutsLack::settingsDaemon;
    }
    return session;
}

bool pressShortcutFromDesktop(const QString& name) {
    GnomeCustomShortcutsBackend* backend = gnomeBackend();
    // False when the installed backend is not GNOME's, or when invoke turns the name down.
    const bool pressed = backend && backend->invoke(name);
    qCDebug(lcShortcuts, "shortcut %s pressed in the desktop: %s", qPrintable(name),
            pressed ? "taken" : "no such GNOME custom shortcut");
    return pressed;
}

void releaseDesktopShortcuts() {
    // Only a GNOME backend is withdrawn; KDE's service and the X11 grabs are left as they are.
    if (gnomeBackend())
        Hotkeys::GlobalHotkeys::setBackend(nullptr);
}

QJsonValue UserDefaultsHotkeyStorage::value(const QString& key) const {
    return m_defaults.value(key);
}

void UserDefaultsHotkeyStorage::setValue(const QString& key, const QJsonValue& value) {
    // A failed write has already been reported by the settings store; the library goes on.
    m_defaults.setValue(key, value);
}

void UserDefaultsHotkeyStorage::remove(const QString& key) {
    m_defaults.remove(key);
}

QStringList UserDefaultsHotkeyStorage::keys() const {
    return m_defaults.storedValues().keys();
}

HotkeysBinding::HotkeysBinding(Platform::UserDefaults& defaults, LanguageManager& language) {
    Hotkeys::setStorage(std::make_shared<UserDefaultsHotkeyStorage>(defaults));
    // The library gets the resolved language, so its texts always match the application's even
    // when the selection is "system".
    Hotkeys::setLanguage(language.localeName());
    // The connection is kept because the lambda has no context object; without the disconnect in
    // the destructor it would outlive the binding. The titles are refreshed so that GNOME Settings
    // lists the shortcuts in the new language.
    m_languageConnection =
        QObject::connect(&language, &LanguageManager::localeChanged, [](const QString& localeName) {
            Hotkeys::setLanguage(localeName);
            if (GnomeCustomShortcutsBackend* backend = gnomeBackend())
                backend->setTitles(gnomeTitles());
        });
}

HotkeysBinding::~HotkeysBinding() {
    // Disconnects first, so a language change during teardown cannot reach the library; the memory
    // storage then keeps the library from writing into the application's settings.
    QObject::disconnect(m_languageConnection);
    for (const Hotkeys::Name& name : std::as_const(m_names))
        Hotkeys::removeHandler(name);
    Hotkeys::setStorage(std::make_shared<Hotkeys::MemorySettingsStorage>());
}

void HotkeysBinding::onKeyUp(const ShortcutName& name, std::function<void()> action) {
    // Each Name is cached by its string, so later calls reuse the first declaration, and with it
    // the first default, instead of declaring the name again.
    auto declared = m_names.constFind(name.name);
    if (declared == m_names.cend())
        declared = m_names.insert(name.name, libraryName(name));
    Hotkeys::onKeyUp(*declared, std::move(action));
}

} // namespace App
