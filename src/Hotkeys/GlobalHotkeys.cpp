/*
 * Keeps one process-wide set of hot-key records, keyed by ids that only grow, and decides whenever
 * conditions are consulted whether each record's grab should be held. Registering, unregistering,
 * swapping the backend and updateEventHandler move records between live, released and refused
 * through grab and release, the only callers of the backend's grab and ungrab. Backend signals
 * return through the lambdas of connectBackend and look records up by id, so an id already gone is
 * ignored. While a menu is open the grabs are dropped and a LocalEventMonitor matches application
 * key events to records, pairing each press with its release by native scan code. A post routine
 * tears the backend down before Qt closes its X11 connection.
 */
#include "Hotkeys/GlobalHotkeys.h"

#include "Hotkeys/LocalEventMonitor.h"
#include "Hotkeys/X11/X11HotkeyBackend.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMap>

#include <cstdio>

namespace Hotkeys::GlobalHotkeys {
namespace {

// The status reported when there is no hot-key service at all (no X11 display).
constexpr int kNoBackendStatus = -1;

// Live means the backend holds the grab. Released means it is deliberately not held. Refused means
// the backend answered a non-zero status or later took the grab back.
enum class Grab { live, released, refused };

struct HotKey {
    Shortcut shortcut;
    QString name;
    Grab grab;
    Action onKeyDown;
    Action onKeyUp;
};

// Created on the first call to state(). The `backendChosen` flag stops backend() from creating the
// X11 backend again after its first attempt. Because `hotKeyId` is only pre-incremented, ids start
// at 1 and 0 never names a record.
struct State {
    std::unique_ptr<HotkeyBackend> backend;
    bool backendChosen = false;
    bool releaseRoutineAdded = false;
    QMap<quint64, HotKey> hotKeys;
    quint64 hotKeyId = 0;
    // While a menu is open: the key presses reaching the application, matched to records.
    std::unique_ptr<LocalEventMonitor> keyEventMonitor;
    // Maps the scan code of a matched press to its record, so the release reaches the same record
    // even if the modifiers were let go first.
    QHash<quint32, quint64> menuPressesByScanCode;
    Conditions conditions;
    DesktopChange desktopChange;
};

State& state() {
    static State instance;
    return instance;
}

bool shortcutsEnabled() {
    const Conditions& conditions = state().conditions;
    // An unset shortcutsEnabled counts as enabled, while an unset menuOpen counts as closed.
    return !conditions.shortcutsEnabled || conditions.shortcutsEnabled();
}

bool menuOpen() {
    const Conditions& conditions = state().conditions;
    return conditions.menuOpen && conditions.menuOpen();
}

bool shouldBeLive() {
    return shortcutsEnabled() && !menuOpen();
}

void reportRefusal(const Shortcut& shortcut, int status) {
    std::printf("Error registering hotkey %s: %d\n", shortcut.presentableDescription().toUtf8().constData(),
                status);
    std::fflush(stdout);
}

void grab(quint64 id, HotKey& hotKey) {
    HotkeyBackend* service = backend();
    // With no backend the status is -1, so the record is refused and reported just as a backend
    // refusal is.
    const int status = service ? service->grab(id, hotKey.shortcut, hotKey.name) : kNoBackendStatus;
    hotKey.grab = status == 0 ? Grab::live : Grab::refused;
    if (status != 0)
        reportRefusal(hotKey.shortcut, status);
}

void release(quint64 id, HotKey& hotKey) {
    // Reads `state().backend` rather than calling backend(), so releasing never creates a backend.
    // A refused record has nothing to ungrab.
    if (hotKey.grab == Grab::live && state().backend)
        state().backend->ungrab(id);
    hotKey.grab = Grab::released;
}

// `which` is &HotKey::onKeyDown or &HotKey::onKeyUp.
void deliver(quint64 id, Action HotKey::*which) {
    const auto it = state().hotKeys.constFind(id);
    if (it == state().hotKeys.cend())
        return;
    // Copies: the action may unregister this very hot key.
    const Shortcut shortcut = it->shortcut;
    // The member pointer picks onKeyDown or onKeyUp from the same record.
    const Action action = (*it).*which;
    action(shortcut);
}

// The keyboard mapping changed: refused grabs get another chance, stale ones are made again.
void handleMappingChange(bool grabsStale) {
    if (!shouldBeLive())
        return;
    for (auto it = state().hotKeys.begin(); it != state().hotKeys.end(); ++it) {
        // Without stale grabs only records that are not live are retried. With stale grabs, live
        // ones are ungrabbed by id and grabbed again as well.
        if (it->grab == Grab::live && !grabsStale)
            continue;
        release(it.key(), it.value());
        grab(it.key(), it.value());
    }
}

// The backend goes before the application does: Qt closes its X11 connection when the application
// object is destroyed, after running its post routines.
void releaseBackendAtExit() {
    State& s = state();
    // The monitor and pending presses go first, then the backend. Records are marked released
    // without an ungrab call, since no backend is left to receive one. Both flags are cleared, so
    // a later backend or setBackend call starts over and adds the routine again.
    s.keyEventMonitor.reset();
    s.menuPressesByScanCode.clear();
    s.backend.reset();
    s.backendChosen = false;
    s.releaseRoutineAdded = false;
    for (HotKey& hotKey : s.hotKeys)
        hotKey.grab = Grab::released;
}

// A service that answers later took a grab back.
void handleLateRefusal(quint64 id, int status) {
    const auto it = state().hotKeys.find(id);
    // Only a live grab can be taken back; a record that is released, refused or unregistered is
    // left as it is.
    if (it == state().hotKeys.end() || it->grab != Grab::live)
        return;
    it->grab = Grab::refused;
    reportRefusal(it->shortcut, status);
}

// The user changed or cleared a live hot key in the desktop's settings.
void handleDesktopChange(quint64 id, const std::optional<Shortcut>& shortcut) {
    const auto it = state().hotKeys.constFind(id);
    if (it == state().hotKeys.cend() || it->grab != Grab::live || !state().desktopChange)
        return;
    // Copies: the handler registers the new shortcut and withdraws this one.
    const QString name = it->name;
    const DesktopChange change = state().desktopChange;
    change(name, shortcut);
}

void connectBackend(HotkeyBackend* service) {
    State& s = state();
    if (!s.releaseRoutineAdded) {
        // Added again after releaseBackendAtExit clears the flag, so each connected backend is
        // torn down at exit.
        qAddPostRoutine(&releaseBackendAtExit);
        s.releaseRoutineAdded = true;
    }
    // Each connection uses the service as its context, so it ends when that backend object is
    // destroyed.
    QObject::connect(service, &HotkeyBackend::pressed, service,
                     [](quint64 id) { deliver(id, &HotKey::onKeyDown); });
    QObject::connect(service, &HotkeyBackend::released, service,
                     [](quint64 id) { deliver(id, &HotKey::onKeyUp); });
    QObject::connect(service, &HotkeyBackend::mappingChanged, service, &handleMappingChange);
    QObject::connect(service, &HotkeyBackend::grabRefused, service, &handleLateRefusal);
    QObject::connect(service, &HotkeyBackend::changedByDesktop, service,
                     [](quint64 id, const Shortcut& shortcut) { handleDesktopChange(id, shortcut); });
    QObject::connect(service, &HotkeyBackend::clearedByDesktop, service,
                     [](quint64 id) { handleDesktopChange(id, std::nullopt); });
}

bool handleMenuKeyEvent(QEvent* event) {
    // Only KeyPress and KeyRelease are passed in (the monitor's event set), so the event is a
    // QKeyEvent.
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    State& s = state();
    if (event->type() == QEvent::KeyRelease) {
        if (keyEvent->isAutoRepeat())
            return s.menuPressesByScanCode.contains(keyEvent->nativeScanCode());
        // take answers 0 for an untracked scan code, and no record has id 0, so 0 means no matched
        // press.
        const auto id = s.menuPressesByScanCode.take(keyEvent->nativeScanCode());
        if (id == 0)
            return false;
        deliver(id, &HotKey::onKeyUp);
        return true;
    }
    const auto pressed = Shortcut::fromKeyEvent(*keyEvent);
    if (!pressed)
        return false;
    for (auto it = s.hotKeys.cbegin(); it != s.hotKeys.cend(); ++it) {
        if (it->shortcut != *pressed)
            continue;
        // A held key keeps being consumed, but onKeyDown runs only for the first press and not for
        // its repeats.
        if (!keyEvent->isAutoRepeat()) {
            s.menuPressesByScanCode.insert(keyEvent->nativeScanCode(), it.key());
            deliver(it.key(), &HotKey::onKeyDown);
        }
        return true;
    }
    return false;
}

void setMenuKeyMonitoring(bool on) {
    State& s = state();
    if (!on) {
        s.keyEventMonitor.reset();
        s.menuPressesByScanCode.clear();
        return;
    }
    if (s.keyEventMonitor)
        return;
    // The lambda's answer is whether the event matched a record.
    s.keyEventMonitor = std::make_unique<LocalEventMonitor>(
        QSet<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease},
        [](QObject*, QEvent* event) { return handleMenuKeyEvent(event); });
    s.keyEventMonitor->start();
}

} // namespace

void setConditions(Conditions conditions) {
    state().conditions = std::move(conditions);
}

void setDesktopChangeHandler(DesktopChange handler) {
    state().desktopChange = std::move(handler);
}

void setBackend(std::unique_ptr<HotkeyBackend> service) {
    State& s = state();
    // Every grab is released through the old backend before it is replaced. updateEventHandler
    // then grabs the records again through the new one if they should be live.
    for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it)
        release(it.key(), it.value());
    s.backend = std::move(service);
    s.backendChosen = true;
    if (s.backend)
        connectBackend(s.backend.get());
    updateEventHandler();
}

HotkeyBackend* backend() {
    State& s = state();
    // Chosen once an application exists: Qt's X11 connection comes with it.
    if (!s.backendChosen && QCoreApplication::instance()) {
        s.backendChosen = true;
        s.backend = X11HotkeyBackend::create();
        if (s.backend)
            connectBackend(s.backend.get());
    }
    return s.backend.get();
}

bool registerHotkey(const Shortcut& shortcut, Action onKeyDown, Action onKeyUp, const QString& name) {
    State& s = state();
    for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it) {
        if (it->shortcut != shortcut)
            continue;
        // A duplicate registration keeps the first record's actions and name; it only retries a
        // refused grab.
        if (it->grab == Grab::refused && shouldBeLive())
            grab(it.key(), it.value());
        return it->grab == Grab::live;
    }
    const quint64 id = ++s.hotKeyId;
    HotKey& hotKey =
        s.hotKeys.insert(id, HotKey{shortcut, name, Grab::released, std::move(onKeyDown), std::move(onKeyUp)})
            .value();
    // While shortcuts are disabled or a menu is open the record stays released until
    // updateEventHandler grabs it.
    if (shouldBeLive())
        grab(id, hotKey);
    return hotKey.grab == Grab::live;
}

void unregisterHotkey(const Shortcut& shortcut) {
    State& s = state();
    for (auto it = s.hotKeys.begin(); it != s.hotKeys.end();) {
        if (it->shortcut == shortcut) {
            release(it.key(), it.value());
            // The record's pending menu presses are dropped, so their releases are no longer
            // consumed.
            s.menuPressesByScanCode.removeIf(
                [id = it.key()](QHash<quint32, quint64>::iterator entry) { return entry.value() == id; });
            it = s.hotKeys.erase(it);
        } else {
            ++it;
        }
    }
}

bool isLive(const Shortcut& shortcut) {
    for (const HotKey& hotKey : std::as_const(state().hotKeys)) {
        if (hotKey.shortcut == shortcut && hotKey.grab == Grab::live)
            return true;
    }
    return false;
}

void updateEventHandler() {
    State& s = state();
    if (shouldBeLive()) {
        // Grabbing replaces the menu monitor, so a key press is not handled twice.
        setMenuKeyMonitoring(false);
        for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it) {
            if (it->grab != Grab::live)
                grab(it.key(), it.value());
        }
        return;
    }
    for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it)
        release(it.key(), it.value());
    // With shortcuts disabled neither grabs nor the monitor remain, so no action runs.
    setMenuKeyMonitoring(shortcutsEnabled() && menuOpen());
}

bool isUsedBySystem(const Shortcut& shortcut) {
    // The backend would find a shortcut held by this process taken by its own grab, so such a
    // shortcut is answered as free without asking.
    if (isLive(shortcut))
        return false;
    HotkeyBackend* service = backend();
    return service && service->isTakenElsewhere(shortcut);
}

} // namespace Hotkeys::GlobalHotkeys
