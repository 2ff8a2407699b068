#include "HotkeysBinding.h"

#include "LanguageManager.h"

#include <Hotkeys/GlobalHotkeys.h>
#include <Hotkeys/KGlobalAccel/KGlobalAccelBackend.h>
#include <Hotkeys/Localization.h>
#include <Hotkeys/Registry.h>
#include <Hotkeys/Shortcut.h>
#include <Platform/UserDefaults.h>

#include <QCoreApplication>

namespace App {

Hotkeys::Name libraryName(const ShortcutName& name) {
    const Hotkeys::Shortcut defaultShortcut(Hotkeys::Key(name.defaultKeyCode),
                                            Hotkeys::ModifierFlags::fromInt(name.defaultModifiers));
    return Hotkeys::Name(name.name, defaultShortcut);
}

bool useDesktopShortcutService(bool waylandSession) {
    if (!waylandSession)
        return false;
    // The component is named as the desktop entry, so the desktop's settings show it with its icon.
    auto service = Hotkeys::KGlobalAccelBackend::create(
        {QStringLiteral("quillstack"),
         QStringLiteral("Quillstack"),
         {{Shortcuts::showHistory.name, QCoreApplication::translate("App::HotkeysBinding", "Show History")},
          {Shortcuts::pastePlainText.name,
           QCoreApplication::translate("App::HotkeysBinding", "Paste Last Item as Plain Text")}}});
    if (!service)
        return false;
    Hotkeys::GlobalHotkeys::setBackend(std::move(service));
    return true;
}

bool desktopServesShortcuts() {
    return dynamic_cast<Hotkeys::KGlobalAccelBackend*>(Hotkeys::GlobalHotkeys::backend()) != nullptr;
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
    m_languageConnection =
        QObject::connect(&language, &LanguageManager::localeChanged,
                         [](const QString& localeName) { Hotkeys::setLanguage(localeName); });
}

HotkeysBinding::~HotkeysBinding() {
    QObject::disconnect(m_languageConnection);
    for (const Hotkeys::Name& name : std::as_const(m_names))
        Hotkeys::removeHandler(name);
    Hotkeys::setStorage(std::make_shared<Hotkeys::MemorySettingsStorage>());
}

void HotkeysBinding::onKeyUp(const ShortcutName& name, std::function<void()> action) {
    auto declared = m_names.constFind(name.name);
    if (declared == m_names.cend())
        declared = m_names.insert(name.name, libraryName(name));
    Hotkeys::onKeyUp(*declared, std::move(action));
}

} // namespace App
