#include "Platform/PasteKeys.h"

#include "Platform/Workspace.h"

#include <array>

namespace Platform {

namespace {

// A terminal emulator, known by the desktop-file ids its packages install and by the class part of
// the WM_CLASS its windows carry. Unused places hold null strings.
struct Terminal {
    PasteKey key;
    std::array<QLatin1String, 2> desktopIds;
    std::array<QLatin1String, 2> windowClasses;
};

constexpr QLatin1String operator""_l1(const char* text, std::size_t size) {
    return QLatin1String(text, static_cast<qsizetype>(size));
}

// The terminal emulators whose paste key is not Ctrl+V. An application is one of them when its
// desktop-file id equals one of a row's ids exactly (case matters, as in file names), or when its
// WM_CLASS class name (or, without a desktop file, the class name that stands in for the id) equals
// one of the row's classes with case ignored, as classes are capitalised differently from one version
// to the next. Nothing else is matched: no prefixes, no instance names, no executables.
constexpr Terminal kTerminals[] = {
    // The xterm family pastes PRIMARY with Shift+Insert.
    {PasteKey::shiftInsert, {"debian-xterm"_l1, "xterm"_l1}, {"xterm"_l1}},
    {PasteKey::shiftInsert, {"debian-uxterm"_l1, "uxterm"_l1}, {"uxterm"_l1}},
    {PasteKey::shiftInsert, {"rxvt-unicode"_l1, "urxvt"_l1}, {"urxvt"_l1}},
    {PasteKey::shiftInsert, {"st"_l1}, {"st"_l1, "st-256color"_l1}},
    // The others paste CLIPBOARD with Ctrl+Shift+V.
    {PasteKey::controlShiftV, {"org.gnome.Terminal"_l1}, {"gnome-terminal"_l1}},
    {PasteKey::controlShiftV, {"org.gnome.Console"_l1}, {"kgx"_l1, "org.gnome.Console"_l1}},
    {PasteKey::controlShiftV, {"org.gnome.Ptyxis"_l1}, {"ptyxis"_l1, "org.gnome.Ptyxis"_l1}},
    {PasteKey::controlShiftV, {"org.kde.konsole"_l1}, {"konsole"_l1}},
    {PasteKey::controlShiftV, {"xfce4-terminal"_l1}, {"xfce4-terminal"_l1}},
    {PasteKey::controlShiftV, {"com.gexperts.Tilix"_l1}, {"tilix"_l1}},
    {PasteKey::controlShiftV, {"kitty"_l1}, {"kitty"_l1}},
    {PasteKey::controlShiftV, {"Alacritty"_l1}, {"alacritty"_l1}},
    {PasteKey::controlShiftV, {"org.wezfurlong.wezterm"_l1}, {"org.wezfurlong.wezterm"_l1}},
    {PasteKey::controlShiftV, {"foot"_l1, "footclient"_l1}, {"foot"_l1, "footclient"_l1}},
    {PasteKey::controlShiftV, {"terminator"_l1}, {"terminator"_l1}},
    {PasteKey::controlShiftV, {"mate-terminal"_l1}, {"mate-terminal"_l1}},
    {PasteKey::controlShiftV, {"lxterminal"_l1}, {"lxterminal"_l1}},
    {PasteKey::controlShiftV, {"qterminal"_l1}, {"qterminal"_l1}},
    {PasteKey::controlShiftV, {"com.mitchellh.ghostty"_l1}, {"com.mitchellh.ghostty"_l1}},
    {PasteKey::controlShiftV, {"sakura"_l1}, {"sakura"_l1}},
    {PasteKey::controlShiftV, {"terminology"_l1}, {"terminology"_l1}},
    // Weston's terminal, a Wayland program: its application id only.
    {PasteKey::controlShiftV, {"org.freedesktop.weston.wayland-terminal"_l1}, {}},
};

const Terminal* findTerminal(const QString& desktopId, const QString& windowClass) {
    auto named = [](const auto& names, const QString& name, Qt::CaseSensitivity sensitivity) {
        if (name.isEmpty())
            return false;
        for (const QLatin1String candidate : names) {
            if (!candidate.isNull() && name.compare(candidate, sensitivity) == 0)
                return true;
        }
        return false;
    };
    for (const Terminal& terminal : kTerminals) {
        if (named(terminal.desktopIds, desktopId, Qt::CaseSensitive) ||
            named(terminal.windowClasses, desktopId, Qt::CaseInsensitive) ||
            named(terminal.windowClasses, windowClass, Qt::CaseInsensitive))
            return &terminal;
    }
    return nullptr;
}

} // namespace

PasteKey pasteKeyOf(const RunningApplication& application) {
    const Terminal* terminal = findTerminal(application.desktopId, application.windowClass);
    return terminal ? terminal->key : PasteKey::controlV;
}

bool isTerminalEmulator(const QString& id) {
    return findTerminal(id, QString()) != nullptr;
}

} // namespace Platform
