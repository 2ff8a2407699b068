#include "Platform/Gnome/ShellKeyboard.h"

#include "Platform/Gnome/ShellExtension.h"

namespace Platform::Gnome {

bool ShellKeyboard::postPaste(PasteKey key) {
    // The keymap in force now: the user may have changed the layout since the last paste.
    QByteArray keymap = seat().currentKeymap();
    if (keymap.isEmpty())
        keymap = WaylandKeys::defaultKeymap();
    const auto events = m_keystrokes.of(keymap, key);
    if (!events)
        return false;
    std::vector<std::pair<std::uint32_t, bool>> keys;
    for (const WaylandKeys::KeyboardEvent& event : *events)
        keys.emplace_back(event.evdevKey, event.pressed);
    return m_shell.typeKeys(keys);
}

} // namespace Platform::Gnome
