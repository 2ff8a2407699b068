/*
 * Builds the Shortcuts page: for each global shortcut, a row with a label, a recorder field and a
 * hidden warning, all kept together in m_entries. A listener on the hot-key notification centre
 * logs when recording starts or stops, and re-checks every row's warning whenever a shortcut
 * changes by name. refreshConflicts runs on construction, on each show and whenever the window
 * comes back to the front, so that the warnings follow what other programs hold. retranslate
 * rewrites labels, warnings and the section footer; the footer depends on the session's shortcut
 * service.
 */
#include "ShortcutsSettingsTab.h"

#include "SettingsServices.h"

#include <App/HotkeysBinding.h>
#include <App/Shortcuts.h>
#include <Hotkeys/GlobalHotkeys.h>
#include <Hotkeys/Notifications.h>
#include <Hotkeys/RecorderControl.h>
#include <Hotkeys/Registry.h>
#include <Hotkeys/Shortcut.h>
#include <UI/Design/KeyNotation.h>

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace UI {

ShortcutsSettingsTab::ShortcutsSettingsTab(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    m_section = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "Global shortcuts"));
    // The titles are only marked with QT_TR_NOOP here; each Entry keeps the raw pointer so that
    // retranslate can pass it to tr() again on every language change.
    const std::pair<const App::ShortcutName*, const char*> shortcuts[] = {
        {&App::Shortcuts::showHistory, QT_TR_NOOP("Show history:")},
        {&App::Shortcuts::pastePlainText, QT_TR_NOOP("Paste last item as plain text:")},
    };
    for (const auto& [shortcut, title] : shortcuts) {
        const Hotkeys::Name name = App::libraryName(*shortcut);
        auto* label = rowLabel(this);
        auto* recorder = new Hotkeys::RecorderControl(name, {}, this);
        // The object name carries the shortcut's library name, so each field can be found by name.
        recorder->setObjectName(QStringLiteral("recorder.") + name.rawValue());
        // Recorded shortcuts are shown in the same notation that is measured below for the field's
        // width.
        recorder->setPresenter([](const Hotkeys::Shortcut& shortcut) { return KeyNotation::text(shortcut); });
        recorder->setFont(bodyFont());
        // Wide enough for a shortcut with every modifier, written out, beside the clear button.
        const QString longest = KeyNotation::text(Hotkeys::Shortcut(
            Hotkeys::Key::f12, Hotkeys::ModifierFlag::Control | Hotkeys::ModifierFlag::Option |
                                   Hotkeys::ModifierFlag::Shift | Hotkeys::ModifierFlag::Command));
        // Worked numbers: if the longest text measures 200 px, the field is at least 256 px wide;
        // any text narrower than 124 px leaves the 180 px floor in force.
        recorder->setMinimumWidth(std::max(180, recorder->fontMetrics().horizontalAdvance(longest) + 56));
        auto* conflict = new TextLabel(Tone::Orange, captionFont(), this);
        conflict->setObjectName(QStringLiteral("conflict.") + name.rawValue());
        conflict->setWordWrap(true);
        // Hidden until refreshConflicts finds the shortcut held elsewhere.
        conflict->hide();
        m_section->addRow(formRow(label, recorder, this, conflict));
        // Rows are appended in the array's order; recorder() and showsConflict() search them in
        // that order by raw name.
        m_entries.append({name, title, label, recorder, conflict});
    }
    connect(&Hotkeys::NotificationCenter::instance(), &Hotkeys::NotificationCenter::posted, this,
            [this](const QString& notification, const QVariantMap& userInfo) {
                // Only two notifications matter: a recording-status change, which only logs, and a
                // change of a shortcut by name, which re-checks every row; any other notification
                // returns without doing anything.
                if (notification == Hotkeys::recorderActiveStatusDidChange) {
                    // Whether a field takes a new chord now: for reading a session's log.
                    const bool recording =
                        std::any_of(m_entries.cbegin(), m_entries.cend(),
                                    [](const Entry& entry) { return entry.recorder->isRecording(); });
                    qCDebug(lcSettings, "shortcut recording %s", recording ? "on" : "off");
                    return;
                }
                if (notification != Hotkeys::shortcutByNameDidChange)
                    return;
                // Every row is re-checked, not just the changed one, before the changed name is
                // read for the log line.
                refreshConflicts();
                const auto name = userInfo.value(QStringLiteral("name")).value<Hotkeys::Name>();
                const std::optional<Hotkeys::Shortcut> shortcut = Hotkeys::getShortcut(name);
                qCDebug(lcSettings, "shortcut %s is now %s (%s)", qPrintable(name.rawValue()),
                        shortcut ? shortcut->toJson().constData() : "none",
                        Hotkeys::isEnabled(name) ? "live" : "not live");
            });
    // retranslate comes after the loop because it fills in the labels and footer of the rows built
    // there.
    retranslate();
    refreshConflicts();
}

// nullptr when no row has that name.
Hotkeys::RecorderControl* ShortcutsSettingsTab::recorder(const QString& name) const {
    for (const Entry& entry : m_entries) {
        if (entry.name.rawValue() == name)
            return entry.recorder;
    }
    return nullptr;
}

// false when no row has that name.
bool ShortcutsSettingsTab::showsConflict(const QString& name) const {
    for (const Entry& entry : m_entries) {
        if (entry.name.rawValue() == name)
            return !entry.conflict->isHidden();
    }
    return false;
}

void ShortcutsSettingsTab::refreshConflicts() {
    for (Entry& entry : m_entries) {
        // Only a stored shortcut that is not live because someone else grabbed it: with hot keys
        // switched off, or without any hot-key service, there is nothing another program took.
        const std::optional<Hotkeys::Shortcut> shortcut = Hotkeys::getShortcut(entry.name);
        // All four must hold. Worked case: hot keys globally off makes the second test false, so
        // every warning hides even when the system reports the chord in use.
        const bool held = shortcut && Hotkeys::isEnabled() && !Hotkeys::isEnabled(entry.name) &&
                          Hotkeys::GlobalHotkeys::isUsedBySystem(*shortcut);
        entry.conflict->setVisible(held);
    }
    // The panel is repainted, since showing or hiding a warning changes what it draws.
    m_section->panel()->update();
}

void ShortcutsSettingsTab::showEvent(QShowEvent* event) {
    // Re-checked before the base show handling, so that the first paint already has the current
    // warnings.
    refreshConflicts();
    SettingsForm::showEvent(event);
    // Once laid out, where the fields are: for reading a session's log.
    QTimer::singleShot(0, this, [this] {
        // std::as_const keeps the QList from detaching while it is iterated.
        for (const Entry& entry : std::as_const(m_entries)) {
            const QPoint centre = entry.recorder->mapTo(this, entry.recorder->rect().center());
            qCDebug(lcSettings, "shortcut field %s at %d,%d in the page", qPrintable(entry.name.rawValue()),
                    centre.x(), centre.y());
        }
    });
}

void ShortcutsSettingsTab::changeEvent(QEvent* event) {
    // Labels, warnings and footer are all rewritten in the new language.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // Back in front: another program may have let a shortcut go, or taken one, meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshConflicts();
    // The base class still gets every event, whether or not it was handled above.
    SettingsForm::changeEvent(event);
}

// Each recorder's accessible name follows its label, so both change language together.
void ShortcutsSettingsTab::retranslate() {
    for (Entry& entry : m_entries) {
        entry.label->setText(tr(entry.title));
        entry.recorder->setAccessibleName(entry.label->text());
        entry.conflict->setText(
            tr("Another application holds this shortcut, so it does nothing here. Record a "
               "different one, or free it in that application."));
    }
    // Where the shortcuts work in this session.
    const App::ShortcutSession session =
        m_services.shortcutSession ? m_services.shortcutSession() : App::ShortcutSession{};
    QString where;
    // Three outcomes: GNOME custom shortcuts give one sentence; X11 grabs in a Wayland session
    // give one sentence, plus one more when GNOME lacks custom shortcuts or its settings daemon;
    // any other session leaves where empty.
    if (session.service == App::ShortcutService::gnomeCustomShortcuts) {
        where = tr("They are GNOME custom shortcuts and work whichever app is in front. GNOME Settings lists "
                   "them too (Keyboard, View and Customize Shortcuts, Custom Shortcuts), and a change made "
                   "there shows here.");
    } else if (session.service == App::ShortcutService::x11Grabs && session.wayland) {
        where = tr("In this Wayland session they work only while a window of an X11 app has the focus.");
        if (session.gnomeLacks == App::GnomeShortcutsLack::customShortcuts)
            where +=
                u' ' + tr("This GNOME has no custom shortcuts, which would make them work in every app.");
        else if (session.gnomeLacks == App::GnomeShortcutsLack::settingsDaemon)
            where +=
                u' ' + tr("GNOME's settings daemon does not carry out custom shortcuts here (gsd-media-keys "
                          "is not running), which would make them work in every app.");
    }
    const QString click = tr("Click a field and press the new key combination.");
    // With where empty, the footer only asks for a click; otherwise both sentences are joined by a
    // space.
    m_section->footer()->setText(where.isEmpty() ? click : click + u' ' + where);
}

} // namespace UI
