#pragma once

#include <functional>

namespace App {

// In a Wayland session the X11 display is XWayland, which the compositor starts again after a crash
// (KWin does). Qt ends the program as soon as its X11 connection breaks; in a Wayland session whose
// compositor is still there, the program then starts again in the same process (the same id and
// parent, as a session's autostart knows it) and waits for the display to come back.

// From the moment the application object exists: an end caused by a broken X11 connection starts
// the program again, once `beforeRestart` has run (the history's queued writes are finished there).
// Does nothing outside a Wayland session.
void restartWhenTheDisplayBreaks(const char* programName, std::function<void()> beforeRestart);

// First thing in main: when this process is such a restart, waits until the X11 display takes
// connections again. False when it does not come back within 60 s, or the compositor goes meanwhile
// (the session has ended): the program ends then.
bool awaitTheDisplayAfterARestart();

} // namespace App
