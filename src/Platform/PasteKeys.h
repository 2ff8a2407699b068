#pragma once

#include <QString>

namespace Platform {

struct RunningApplication;

// The keys that make an application paste what was copied.
enum class PasteKey {
    // Ctrl+V, in most applications.
    controlV,
    // Ctrl+Shift+V, in terminal emulators: their shells read Ctrl+V as "insert the next key
    // literally".
    controlShiftV,
    // Shift+Insert, in the xterm family, which pastes the PRIMARY selection with it, not CLIPBOARD.
    shiftInsert,
};

// The paste key of the application's windows: the key of its row in the table of terminal
// emulators (PasteKeys.cpp), Ctrl+V for every application the table does not name.
PasteKey pasteKeyOf(const RunningApplication& application);

// Whether `id`, a desktop-file id or, for an application without a desktop file, its WM_CLASS class
// name, names a terminal emulator of that table.
bool isTerminalEmulator(const QString& id);

} // namespace Platform
