#pragma once

#include "Hotkeys/Shortcut.h"

#include <QObject>

namespace Hotkeys {

// The desktop's system-wide hot-key service, as the library uses it. The X11 backend grabs keys on
// the root window; the desktop-service backend hands them to the desktop's own shortcut service
// (KDE's kglobalaccel on the session bus), or makes them the desktop's own custom shortcuts (GNOME's);
// tests use a fake.
class HotkeyBackend : public QObject {
    Q_OBJECT
public:
    // Makes the shortcut a live hot key under `id`; `name` is the name the application registered
    // it under, for services that show or invoke hot keys by name. Answers 0, or the error code the
    // desktop gave; a refused grab leaves nothing behind. A service that answers later takes a
    // grab it answered 0 back with grabRefused().
    virtual int grab(quint64 id, const Shortcut& shortcut, const QString& name) = 0;
    virtual void ungrab(quint64 id) = 0;
    // Whether another client holds the shortcut (only asked for shortcuts this process does not
    // hold): probes a grab and releases it at once.
    virtual bool isTakenElsewhere(const Shortcut& shortcut) = 0;

signals:
    // One press per physical press (auto-repeat is not a press); one release per press.
    void pressed(quint64 id);
    void released(quint64 id);
    // A grab answered 0 was refused afterwards: the hot key is not live, nothing is left behind.
    void grabRefused(quint64 id, int status);
    // The keyboard mapping changed: refused grabs may now succeed, and when the modifier keys moved
    // (`grabsStale`) live grabs no longer cover the lock combinations and must be made again.
    void mappingChanged(bool grabsStale);
    // The user gave the live hot key another shortcut, or none, in the desktop's own settings, where
    // the desktop lists it (GNOME's custom shortcuts): the application follows rather than fights.
    void changedByDesktop(quint64 id, const Hotkeys::Shortcut& shortcut);
    void clearedByDesktop(quint64 id);
};

} // namespace Hotkeys
