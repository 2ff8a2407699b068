/*
 * Ties shortcut names to stored shortcuts and to handlers, and keeps GlobalHotkeys' hot keys in
 * step. Shortcuts are stored as JSON strings under the "Hotkeys_" prefix plus the name; false
 * marks a deliberately cleared shortcut. registeredShortcuts counts the names per shortcut:
 * registerShortcut registers the hot key for the first name, and withdraw unregisters it after the
 * last. When a hot key fires, dispatch runs the handlers of every name whose stored shortcut
 * equals the pressed one, legacy handlers before stream handlers. All state lives in one State,
 * and its first use hands the enabled and open-menu conditions and the desktop-change handler to
 * GlobalHotkeys.
 */
#include "Hotkeys/Registry.h"

#include "Hotkeys/GlobalHotkeys.h"
#include "Hotkeys/Notifications.h"
#include "Hotkeys/SettingsStorage.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSet>

namespace Hotkeys {
namespace {

// resetAll strips this prefix to recover names, so it must match the one storageKey adds.
const QString kKeyPrefix = QStringLiteral("Hotkeys_");

using ActionList = QList<std::function<void()>>;
using StreamActions = QMap<quint64, std::function<void()>>;

// Counts the open menus of the application from their show and hide events.
class MenuTracker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Menus shown and not yet hidden or destroyed; as a set, a repeated Show counts once.
    QSet<QObject*> openMenus;
};

struct State {
    std::shared_ptr<SettingsStorage> storage = std::make_shared<MemorySettingsStorage>();
    bool enabled = true;
    // Counts nested beginRecording calls; while it is above zero, dispatch ignores every press and
    // release.
    int activeRecorders = 0;
    QPointer<MenuTracker> menuTracker;
    QHash<QString, ActionList> legacyKeyDownHandlers;
    QHash<QString, ActionList> legacyKeyUpHandlers;
    QHash<QString, StreamActions> streamKeyDownHandlers;
    QHash<QString, StreamActions> streamKeyUpHandlers;
    // Every registered shortcut with the names that registered it: the hot key stays until the
    // last of them withdraws it, so one name cannot take away another name's identical hot key.
    QHash<Shortcut, QSet<QString>> registeredShortcuts;
    // Pre-incremented by each EventStream, so the first stream gets id 1.
    quint64 lastStreamId = 0;
};

void applyDesktopChange(const QString& rawValue, const std::optional<Shortcut>& shortcut);

State& state() {
    static State instance;
    // The hot-key layer obeys the switch and the open menus kept here; it never calls back into the
    // registry itself. Until the registry is first used its defaults hold there as well.
    static const bool conditionsGiven = [] {
        GlobalHotkeys::setConditions({[] { return isEnabled(); },
                                      [] {
                                          return isMenuOpen();
                                      }});
        GlobalHotkeys::setDesktopChangeHandler(&applyDesktopChange);
        return true;
    }();
    (void)conditionsGiven;
    return instance;
}

QString storageKey(const QString& rawValue) {
    return kKeyPrefix + rawValue;
}

// A missing key or a stored false gives none; fromJson decides what a malformed string gives.
std::optional<Shortcut> storedShortcut(const QString& rawValue) {
    const QJsonValue value = state().storage->value(storageKey(rawValue));
    if (!value.isString())
        return std::nullopt;
    return Shortcut::fromJson(value.toString().toUtf8());
}

bool userDefaultsContains(const Name& name) {
    // Any stored value counts, false included, so a default the user cleared is not written back
    // by the Name constructor.
    return !state().storage->value(storageKey(name.rawValue())).isUndefined();
}

void userDefaultsDidChange(const Name& name) {
    NotificationCenter::instance().post(shortcutByNameDidChange,
                                        {{QStringLiteral("name"), QVariant::fromValue(name)}});
}

void dispatch(const Shortcut& pressed, EventType type) {
    if (isPaused())
        return;
    State& s = state();
    // Copies: an action may add or remove handlers.
    const auto legacy = type == EventType::keyDown ? s.legacyKeyDownHandlers : s.legacyKeyUpHandlers;
    for (auto it = legacy.cbegin(); it != legacy.cend(); ++it) {
        // Matching uses each name's stored shortcut rather than the name that registered the hot
        // key, so every name sharing the shortcut runs.
        if (storedShortcut(it.key()) != pressed)
            continue;
        for (const auto& action : it.value())
            action();
    }
    // A stream's action belongs to the stream object, so each is looked up again right before it
    // runs: an earlier action may have ended that stream.
    auto& streams = type == EventType::keyDown ? s.streamKeyDownHandlers : s.streamKeyUpHandlers;
    // Pairs are collected first because running an action can destroy an EventStream, and its
    // destructor erases entries from these tables.
    QList<std::pair<QString, quint64>> matching;
    for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
        if (storedShortcut(it.key()) != pressed)
            continue;
        for (auto stream = it->cbegin(); stream != it->cend(); ++stream)
            matching.append({it.key(), stream.key()});
    }
    for (const auto& [rawValue, id] : matching) {
        const auto table = streams.constFind(rawValue);
        if (table == streams.cend())
            continue;
        // value() returns an empty function once the stream has removed its id, and the check
        // below skips it.
        const auto action = table->value(id);
        if (action)
            action();
    }
}

void registerShortcut(const QString& rawValue, const Shortcut& shortcut) {
    State& s = state();
    // Inserting the same name again changes nothing, so repeated registrations still need only one
    // withdraw.
    s.registeredShortcuts[shortcut].insert(rawValue);
    // Only the first name to register a shortcut makes it live; later names only join its set.
    if (!GlobalHotkeys::isLive(shortcut)) {
        GlobalHotkeys::registerHotkey(
            shortcut, [](const Shortcut& pressed) { dispatch(pressed, EventType::keyDown); },
            [](const Shortcut& released) { dispatch(released, EventType::keyUp); }, rawValue);
    }
}

void withdraw(const QString& rawValue, const Shortcut& shortcut) {
    State& s = state();
    auto it = s.registeredShortcuts.find(shortcut);
    if (it == s.registeredShortcuts.end())
        return;
    // Only when the set empties is the hot key unregistered; a name that never registered the
    // shortcut removes nothing.
    it->remove(rawValue);
    if (!it->isEmpty())
        return;
    s.registeredShortcuts.erase(it);
    GlobalHotkeys::unregisterHotkey(shortcut);
}

// The user changed or cleared the shortcut in the desktop's own settings: stored as a recorded one
// is, a cleared one as false, so that the default does not come back at the next start.
void applyDesktopChange(const QString& rawValue, const std::optional<Shortcut>& shortcut) {
    const std::optional<Shortcut> previous = storedShortcut(rawValue);
    // An unchanged value is ignored, so a desktop change that only repeats the stored shortcut
    // stores and notifies nothing.
    if (shortcut == previous)
        return;
    const Name name(rawValue);
    if (shortcut) {
        userDefaultsSet(name, *shortcut);
        return;
    }
    // Stored as false even without a default, unlike setShortcut, which removes the key in that
    // case.
    state().storage->setValue(storageKey(rawValue), false);
    if (previous)
        withdraw(rawValue, *previous);
    userDefaultsDidChange(name);
}

bool hasLegacyHandlers(const QString& rawValue) {
    const State& s = state();
    return s.legacyKeyDownHandlers.contains(rawValue) || s.legacyKeyUpHandlers.contains(rawValue);
}

bool hasStreamHandlers(const QString& rawValue) {
    const State& s = state();
    return !s.streamKeyDownHandlers.value(rawValue).isEmpty() ||
           !s.streamKeyUpHandlers.value(rawValue).isEmpty();
}

// Installs the menu tracking once a Qt application exists.
void initialize() {
    State& s = state();
    // Needs a QApplication, not just a QCoreApplication, and installs at most once. The
    // application owns the tracker, and the QPointer becomes null if it is destroyed.
    if (s.menuTracker || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    s.menuTracker = new MenuTracker;
    s.menuTracker->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s.menuTracker);
}

bool MenuTracker::eventFilter(QObject* watched, QEvent* event) {
    // GlobalHotkeys is told only when the state flips between some menus open and none open. With
    // two menus shown, only the first Show and the last Hide or destruction trigger an update.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && qobject_cast<QMenu*>(watched)) {
        const bool wasOpen = !openMenus.isEmpty();
        if (event->type() == QEvent::Show && !openMenus.contains(watched)) {
            openMenus.insert(watched);
            // Covers a menu destroyed while shown, which never sends Hide.
            connect(watched, &QObject::destroyed, this, [this, watched] {
                const bool open = !openMenus.isEmpty();
                openMenus.remove(watched);
                if (open && openMenus.isEmpty())
                    GlobalHotkeys::updateEventHandler();
            });
        } else if (event->type() == QEvent::Hide) {
            openMenus.remove(watched);
            // Drops the destroyed connection so a menu shown again does not collect a second one.
            disconnect(watched, &QObject::destroyed, this, nullptr);
        }
        if (wasOpen != !openMenus.isEmpty())
            GlobalHotkeys::updateEventHandler();
    }
    // Never consumes the event; menus still receive their own Show and Hide.
    return false;
}

} // namespace

void setStorage(std::shared_ptr<SettingsStorage> storage) {
    state().storage = std::move(storage);
}

SettingsStorage& storage() {
    return *state().storage;
}

Name::Name(const QString& rawValue, std::optional<Shortcut> defaultShortcut)
    : m_rawValue(rawValue), m_defaultShortcut(std::move(defaultShortcut)) {
    // A default is stored and registered only when storage has no value for the name yet.
    if (m_defaultShortcut && !userDefaultsContains(*this))
        userDefaultsSet(*this, *m_defaultShortcut);
    initialize();
}

std::optional<Shortcut> Name::shortcut() const {
    return getShortcut(*this);
}

void Name::setShortcut(const std::optional<Shortcut>& shortcut) const {
    Hotkeys::setShortcut(shortcut, *this);
}

std::optional<Shortcut> Shortcut::forName(const Name& name) {
    return getShortcut(name);
}

std::optional<Shortcut> getShortcut(const Name& name) {
    return storedShortcut(name.rawValue());
}

void userDefaultsSet(const Name& name, const Shortcut& shortcut) {
    const QString json = QString::fromUtf8(shortcut.toJson());
    // The old shortcut is withdrawn before the new one registers, so a name never keeps the hot
    // key it used to have.
    if (const auto previous = getShortcut(name))
        withdraw(name.rawValue(), *previous);
    registerShortcut(name.rawValue(), shortcut);
    state().storage->setValue(storageKey(name.rawValue()), json);
    userDefaultsDidChange(name);
}

// Passing none clears the shortcut; a name with nothing stored is left untouched and no change is
// posted.
void setShortcut(const std::optional<Shortcut>& shortcut, const Name& name) {
    if (shortcut) {
        userDefaultsSet(name, *shortcut);
        return;
    }
    const auto previous = getShortcut(name);
    if (!previous)
        return;
    // With a default, false is stored so the Name constructor does not bring the default back;
    // without one the key is removed.
    if (name.defaultShortcut())
        state().storage->setValue(storageKey(name.rawValue()), false);
    else
        state().storage->remove(storageKey(name.rawValue()));
    withdraw(name.rawValue(), *previous);
    userDefaultsDidChange(name);
}

void reset(const QList<Name>& names) {
    // A name without a default gets none, which clears its shortcut.
    for (const Name& name : names)
        setShortcut(name.defaultShortcut(), name);
}

void resetAll() {
    QList<Name> names;
    // Collects every prefixed key, including names whose shortcut is stored as false.
    for (const QString& key : state().storage->keys()) {
        if (key.startsWith(kKeyPrefix))
            names.append(Name(key.mid(kKeyPrefix.size())));
    }
    reset(names);
}

void onKeyDown(const Name& name, std::function<void()> action) {
    state().legacyKeyDownHandlers[name.rawValue()].append(std::move(action));
    // Registers only when a shortcut is stored; a later userDefaultsSet registers it then.
    if (const auto shortcut = getShortcut(name))
        registerShortcut(name.rawValue(), *shortcut);
}

void onKeyUp(const Name& name, std::function<void()> action) {
    state().legacyKeyUpHandlers[name.rawValue()].append(std::move(action));
    if (const auto shortcut = getShortcut(name))
        registerShortcut(name.rawValue(), *shortcut);
}

void removeHandler(const Name& name) {
    State& s = state();
    s.legacyKeyDownHandlers.remove(name.rawValue());
    s.legacyKeyUpHandlers.remove(name.rawValue());
    const auto shortcut = getShortcut(name);
    // The hot key stays while stream handlers for the name remain.
    if (shortcut && !hasStreamHandlers(name.rawValue()))
        withdraw(name.rawValue(), *shortcut);
}

void removeAllHandlers() {
    State& s = state();
    QSet<QString> names;
    // Names are gathered before clearing so each one's hot key can be checked afterwards.
    for (auto it = s.legacyKeyDownHandlers.cbegin(); it != s.legacyKeyDownHandlers.cend(); ++it)
        names.insert(it.key());
    for (auto it = s.legacyKeyUpHandlers.cbegin(); it != s.legacyKeyUpHandlers.cend(); ++it)
        names.insert(it.key());
    s.legacyKeyDownHandlers.clear();
    s.legacyKeyUpHandlers.clear();
    for (const QString& rawValue : names) {
        const auto shortcut = storedShortcut(rawValue);
        if (shortcut && !hasStreamHandlers(rawValue))
            withdraw(rawValue, *shortcut);
    }
}

void enable(const QList<Name>& names) {
    for (const Name& name : names) {
        if (const auto shortcut = getShortcut(name))
            registerShortcut(name.rawValue(), *shortcut);
    }
}

void disable(const QList<Name>& names) {
    for (const Name& name : names) {
        // Withdraws the hot key without touching storage or handlers; enable registers it again
        // from the stored value.
        if (const auto shortcut = getShortcut(name))
            withdraw(name.rawValue(), *shortcut);
    }
}

bool isEnabled() {
    return state().enabled;
}

void setEnabled(bool enabled) {
    State& s = state();
    if (s.enabled == enabled)
        return;
    s.enabled = enabled;
    GlobalHotkeys::updateEventHandler();
}

bool isEnabled(const Name& name) {
    const auto shortcut = getShortcut(name);
    // Requires the global switch, this name's shortcut in the registry, and GlobalHotkeys
    // reporting that shortcut as live.
    return isEnabled() && shortcut && state().registeredShortcuts.contains(*shortcut) &&
           GlobalHotkeys::isLive(*shortcut);
}

bool isPaused() {
    return state().activeRecorders > 0;
}

void beginRecording() {
    ++state().activeRecorders;
}

void endRecording() {
    State& s = state();
    // Clamped at zero, so an unmatched endRecording cannot make recording count below zero.
    if (s.activeRecorders > 0)
        --s.activeRecorders;
}

bool isMenuOpen() {
    const State& s = state();
    return s.menuTracker && !s.menuTracker->openMenus.isEmpty();
}

EventStream::EventStream(const Name& name, std::optional<EventType> only)
    : m_name(name), m_id(++state().lastStreamId) {
    State& s = state();
    if (!only || *only == EventType::keyDown)
        s.streamKeyDownHandlers[name.rawValue()].insert(m_id, [this] { emit event(EventType::keyDown); });
    if (!only || *only == EventType::keyUp)
        s.streamKeyUpHandlers[name.rawValue()].insert(m_id, [this] { emit event(EventType::keyUp); });
    if (const auto shortcut = getShortcut(name))
        registerShortcut(name.rawValue(), *shortcut);
}

EventStream::~EventStream() {
    State& s = state();
    const QString rawValue = m_name.rawValue();
    // Removes this stream's id from both tables and erases tables left empty.
    for (auto* table : {&s.streamKeyDownHandlers, &s.streamKeyUpHandlers}) {
        auto it = table->find(rawValue);
        if (it == table->end())
            continue;
        it->remove(m_id);
        if (it->isEmpty())
            table->erase(it);
    }
    const auto shortcut = getShortcut(m_name);
    // The hot key is withdrawn only when no legacy or stream handler for the name remains.
    if (shortcut && !hasLegacyHandlers(rawValue) && !hasStreamHandlers(rawValue))
        withdraw(rawValue, *shortcut);
}

std::unique_ptr<EventStream> events(const Name& name) {
    // No event type given, so the stream receives both key-down and key-up.
    return std::make_unique<EventStream>(name, std::nullopt);
}

std::unique_ptr<EventStream> events(EventType type, const Name& name) {
    return std::make_unique<EventStream>(name, type);
}

} // namespace Hotkeys
