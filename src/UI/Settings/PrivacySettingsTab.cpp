/*
 * The Privacy page has a switch that skips concealed clipboard content, the list of applications
 * whose copies are never stored, a button that clears the history and one that erases all app
 * data. The switch and the list write to the user defaults as soon as they change. The list lives
 * in m_ignored; after every add or remove, persist() writes it whole and rebuildList() redraws it.
 * Both destructive buttons go through confirmDestructive before calling the history store or the
 * erase service. The applications footer depends on the clipboard session and, in GNOME, on the
 * Shell extension's status, so retranslate() runs again whenever that status changes.
 */
#include "PrivacySettingsTab.h"

#include "ApplicationPicker.h"

#include <Capture/DefaultSettings.h>
#include <Platform/SessionType.h>
#include <Platform/ShellIntegration.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <UI/Design/AppIconCache.h>
#include <UI/Design/ThinScrollbarConfigurator.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QListWidget>
#include <QMessageBox>

namespace UI {

// m_ignored starts from the stored list of desktop ids, or empty when the key holds none.
PrivacySettingsTab::PrivacySettingsTab(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), m_services(services),
      m_ignored(services.defaults->stringList(App::SettingsKeys::ignoredBundleIDs).value_or(QStringList())) {
    m_concealedSection = addSection();
    m_ignoreConcealedLabel = rowLabel(this);
    m_ignoreConcealed = new SettingsSwitch(this);
    m_ignoreConcealed->setObjectName(QStringLiteral("ignoreConcealed"));
    // Concealed content is skipped unless the user has turned this off, because the default is
    // true.
    m_ignoreConcealed->setChecked(m_services.defaults->boolValue(App::SettingsKeys::ignoreConcealed, true));
    m_concealedSection->addRow(formRow(m_ignoreConcealedLabel, m_ignoreConcealed, this));
    // Each toggle writes the setting at once; nothing else on this page reads it.
    connect(m_ignoreConcealed, &QAbstractButton::toggled, this,
            [this](bool on) { m_services.defaults->setValue(App::SettingsKeys::ignoreConcealed, on); });

    m_appsSection = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "Ignored applications"));
    m_apps = new QListWidget(this);
    m_apps->setObjectName(QStringLiteral("ignoredApplications"));
    m_apps->setFrameShape(QFrame::NoFrame);
    m_apps->setFixedHeight(120);
    m_apps->setItemDelegate(new ApplicationRowDelegate(m_apps));
    m_apps->setUniformItemSizes(true);
    m_apps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the list paints its own background.
    m_apps->viewport()->setAutoFillBackground(false);
    ThinScrollbarConfigurator::apply(*m_apps);
    m_apps->setAutoFillBackground(false);
    m_apps->setContentsMargins(0, 4, 0, 4);
    m_appsSection->addRow(m_apps);
    auto* buttons = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(10, 6, 10, 6);
    buttonLayout->setSpacing(6);
    m_add = new TonedButton(Tone::Primary, buttons);
    m_add->setObjectName(QStringLiteral("addApplication"));
    m_remove = new TonedButton(Tone::Primary, buttons);
    m_remove->setObjectName(QStringLiteral("removeApplication"));
    buttonLayout->addWidget(m_add);
    buttonLayout->addWidget(m_remove);
    buttonLayout->addStretch(1);
    m_appsSection->addRow(buttons);
    // The picker pointer that openPicker returns is discarded here; the dialog deletes itself when
    // closed.
    connect(m_add, &QPushButton::clicked, this, &PrivacySettingsTab::openPicker);
    connect(m_remove, &QPushButton::clicked, this, &PrivacySettingsTab::removeSelected);
    // Remove is enabled only while a row is current; rebuildList clears the current row and
    // disables the button again.
    connect(m_apps, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { m_remove->setEnabled(current != nullptr); });
    // This must come after m_remove is created, because rebuildList disables that button.
    rebuildList();

    FormSection* clear = addSection();
    m_clear = new TonedButton(Tone::Red, this);
    m_clear->setObjectName(QStringLiteral("clearHistory"));
    clear->addRow(buttonRow(m_clear, this));
    connect(m_clear, &QPushButton::clicked, this, &PrivacySettingsTab::confirmClear);

    m_dangerSection = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "Danger zone"));
    m_erase = new TonedButton(Tone::Red, this);
    m_erase->setObjectName(QStringLiteral("eraseAllData"));
    m_dangerSection->addRow(buttonRow(m_erase, this));
    connect(m_erase, &QPushButton::clicked, this, &PrivacySettingsTab::confirmErase);

    // shell is null outside GNOME, so only there does a status change redraw the texts, which the
    // applications footer depends on.
    if (m_services.shell)
        connect(m_services.shell, &Platform::ShellIntegration::statusChanged, this,
                [this] { retranslate(); });
    retranslate();
}

// Rebuilds every row from m_ignored in its order. Each row shows the icon cache's display name and
// carries its desktop id under kDesktopIdRole, which removeSelected reads back. No row is left
// current, so Remove starts disabled.
void PrivacySettingsTab::rebuildList() {
    m_apps->clear();
    for (const QString& id : std::as_const(m_ignored)) {
        auto* item = new QListWidgetItem(AppIconCache::displayName(id), m_apps);
        item->setData(ApplicationRowDelegate::kDesktopIdRole, id);
    }
    m_apps->setCurrentItem(nullptr);
    m_remove->setEnabled(false);
}

void PrivacySettingsTab::persist() {
    // The whole list is written as a JSON array under the same key the constructor and reportErase
    // read.
    m_services.defaults->setValue(App::SettingsKeys::ignoredBundleIDs, QJsonArray::fromStringList(m_ignored));
}

// The picker is parented to the window and deleted on close, so the returned pointer is not owned
// by the caller. open() returns at once. Only an accepted dialog with a chosen id adds anything.
ApplicationPicker* PrivacySettingsTab::openPicker() {
    bringToFront(this);
    auto* picker = new ApplicationPicker(window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, this, [this, picker] {
        if (const std::optional<QString> id = picker->chosenId())
            addApplication(*id);
    });
    picker->open();
    picker->raise();
    picker->activateWindow();
    return picker;
}

void PrivacySettingsTab::addApplication(const QString& desktopId) {
    // Empty ids and ids already listed are ignored, so the list never holds duplicates. A new id
    // goes to the end, so the list shows apps in the order they were added.
    if (desktopId.isEmpty() || m_ignored.contains(desktopId))
        return;
    m_ignored.append(desktopId);
    persist();
    rebuildList();
}

void PrivacySettingsTab::removeSelected() {
    const QListWidgetItem* current = m_apps->currentItem();
    if (!current)
        return;
    const QString id = current->data(ApplicationRowDelegate::kDesktopIdRole).toString();
    // removeAll drops every entry with this id; because addApplication allows no duplicates, that
    // is a single entry.
    m_ignored.removeAll(id);
    persist();
    rebuildList();
}

// The store call runs only after the user confirms. Per the dialog text, pinned items go too and
// snippets stay.
void PrivacySettingsTab::confirmClear() {
    confirmDestructive(this, tr("Clear entire history?"),
                       tr("Every item goes, pinned ones too. Snippets are kept. This cannot be undone."),
                       tr("Clear History"), [this] { m_services.store->clearAll(false, false); });
}

void PrivacySettingsTab::confirmErase() {
    confirmDestructive(
        this, tr("Reset Quillstack?"),
        tr("This deletes the entire history, all images and every setting, restoring the app to a "
           "fresh install. Quillstack will restart automatically."),
        tr("Erase and Restart"), [this] {
            // When no erase service was provided, confirming does nothing.
            if (!m_services.eraseAllData)
                return;
            const App::ResetService::WipeOutcome outcome = m_services.eraseAllData();
            // On Relaunched nothing more happens here. Any other outcome is reported, and this
            // instance keeps running.
            if (outcome != App::ResetService::WipeOutcome::Relaunched)
                reportErase(outcome);
        });
}

void PrivacySettingsTab::reportErase(App::ResetService::WipeOutcome outcome) {
    // This instance goes on with its settings as they are now; the page shows them.
    m_ignored = m_services.defaults->stringList(App::SettingsKeys::ignoredBundleIDs).value_or(QStringList());
    rebuildList();
    // Blocking signals keeps the toggled handler from writing the value just read back into the
    // defaults.
    const QSignalBlocker blocker(m_ignoreConcealed);
    m_ignoreConcealed->setChecked(m_services.defaults->boolValue(App::SettingsKeys::ignoreConcealed, true));
    // Any outcome other than EraseIncomplete gets the failed-restart message, since Relaunched
    // never reaches this function.
    if (outcome == App::ResetService::WipeOutcome::EraseIncomplete) {
        warn(this, tr("Not everything could be erased"),
             tr("Some of Quillstack's data could not be removed, so Quillstack has not restarted. It goes on "
                "with "
                "its default settings. Make sure no other program is using its files, then try again."));
    } else {
        warn(this, tr("Quillstack could not restart"),
             tr("All data has been erased, but a new instance could not be started. Quillstack goes on with "
                "its "
                "default settings; quit and start it again to begin afresh."));
    }
}

void PrivacySettingsTab::changeEvent(QEvent* event) {
    // A language change refreshes every text before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    SettingsForm::changeEvent(event);
}

// Sets every visible text and the switch's accessible name. It runs from the constructor, on a
// language change, and on each Shell extension status change.
void PrivacySettingsTab::retranslate() {
    m_ignoreConcealedLabel->setText(tr("Ignore concealed content (password managers)"));
    m_ignoreConcealed->setAccessibleName(m_ignoreConcealedLabel->text());
    m_concealedSection->footer()->setText(
        tr("Skips content marked secret by 1Password, Bitwarden and similar apps."));
    // In a Wayland session the list can only name the apps the session tells copies apart by.
    QString apps = tr("Clipboard changes from these apps are never stored.");
    const Platform::ClipboardSession session = Platform::clipboardSession();
    // In GNOME, Quillstack's Shell extension names the app that copied, once it runs.
    if (m_services.shell) {
        if (m_services.shell->status() != Platform::ShellIntegration::Status::running)
            apps +=
                u' ' + tr("In this GNOME session Quillstack cannot tell which Wayland app copied until its "
                          "GNOME Shell extension runs: the list applies to X11 apps only.");
    } else if (session.path == Platform::ClipboardPath::DataControl && session.namesWaylandApps)
        apps += u' ' + tr("In this Wayland session Quillstack reads the clipboard through the desktop's data "
                          "control, and the desktop tells which app copied.");
    else if (session.path == Platform::ClipboardPath::DataControl)
        apps += u' ' + tr("In this Wayland session Quillstack reads the clipboard through the desktop's data "
                          "control, but the desktop does not tell which Wayland app "
                          "copied: the list applies to X11 apps only.");
    else if (session.path == Platform::ClipboardPath::XWayland)
        apps += u' ' + tr("In this Wayland session Quillstack reads the clipboard of X11 apps (XWayland) and "
                          "cannot tell which Wayland app copied: the list applies to X11 apps only.");
    // The footer gets the base sentence plus at most one session note.
    m_appsSection->footer()->setText(apps);
    m_add->setText(tr("Add…"));
    m_remove->setText(tr("Remove"));
    m_clear->setText(tr("Clear entire history now"));
    m_dangerSection->footer()->setText(tr("Restores Quillstack to the state of a fresh installation."));
    m_erase->setText(tr("Erase all app data…"));
}

} // namespace UI
