/*
 * Builds the General settings page as a column of sections: launch at login with the history
 * limit, where the panel appears, paste versus copy, an optional GNOME Shell extension section,
 * and a warning shown when automatic pasting cannot work. The constructor creates the widgets with
 * empty texts and reads each starting value from the user defaults; each control writes its value
 * back on change and then calls refreshTrustWarning(), so the warning follows the
 * accessibilityTrusted service. retranslate() fills in every text, once at the end of construction
 * and again on each LanguageChange. showEvent() re-reads the trust and shell state whenever the
 * tab is shown.
 */
#include "GeneralSettingsTab.h"

#include <Platform/SessionType.h>
#include <Platform/ShellIntegration.h>

#include <App/LanguageManager.h>
#include <Capture/DefaultSettings.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/QSChoiceCard.h>
#include <UI/Design/SchemeFollower.h>
#include <UI/Design/WheelGuard.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace UI {

namespace {
const QString kLaunchAtLogin = QStringLiteral("launchAtLogin");
constexpr int kDefaultLimit = 200;

// id is the value stored under windowPosition and the suffix of the card's object name. title is
// marked with QT_TRANSLATE_NOOP in the UI::GeneralSettingsTab context, so that tr(position.title)
// in retranslate() finds its translation.
struct PositionChoice {
    const char* id;
    const char* symbol;
    const char* title;
};

// The cards are laid out left to right in this order.
const PositionChoice kPositionChoices[] = {
    {"center", "rectangle.center.inset.filled",
     QT_TRANSLATE_NOOP("UI::GeneralSettingsTab", "Center of screen")},
    {"cursor", "cursorarrow.click.2", QT_TRANSLATE_NOOP("UI::GeneralSettingsTab", "Near cursor")},
    {"input", "character.cursor.ibeam", QT_TRANSLATE_NOOP("UI::GeneralSettingsTab", "Near text field")},
};
} // namespace

// The history limits offered, in order. Each becomes a combo item whose data is the number;
// retranslate() writes its text in the user's locale.
const QList<int>& GeneralSettingsTab::limits() {
    static const QList<int> values{20, 50, 100, 200, 300, 500, 1000};
    return values;
}

GeneralSettingsTab::GeneralSettingsTab(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    Platform::UserDefaults& defaults = *m_services.defaults;

    // Launch at login and the history limit.
    m_limitSection = addSection();
    m_launchLabel = rowLabel(this);
    m_launchAtLogin = new SettingsSwitch(this);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    // Set before the toggled connection below, so restoring the stored value neither writes it
    // back nor registers the login item again.
    m_launchAtLogin->setChecked(defaults.boolValue(kLaunchAtLogin, false));
    m_loginItemError = new TextLabel(Tone::Orange, captionFont(), this);
    m_loginItemError->setObjectName(QStringLiteral("loginItemError"));
    m_loginItemError->setWordWrap(true);
    m_loginItemError->hide();
    m_limitSection->addRow(formRow(m_launchLabel, m_launchAtLogin, this, m_loginItemError));
    connect(m_launchAtLogin, &QAbstractButton::toggled, this, [this](bool on) {
        // The choice is stored before registration is tried, so it is kept even when registration
        // fails.
        m_services.defaults->setValue(kLaunchAtLogin, on);
        // The switch keeps the user's choice; a registration that failed is said beside it.
        const bool registered = !m_services.setLoginItem || m_services.setLoginItem(on);
        m_loginItemError->setVisible(!registered);
        refreshTrustWarning();
    });

    m_limitLabel = rowLabel(this);
    m_limit = new QComboBox(this);
    m_limit->setObjectName(QStringLiteral("historyLimit"));
    m_limit->setFont(bodyFont());
    WheelGuard::apply(*m_limit);
    // Items start without text; retranslate() writes the numbers.
    for (int limit : limits())
        m_limit->addItem(QString(), limit);
    // For example, a stored 300 selects index 4. A stored value that is not in limits() makes
    // findData return -1, which leaves the box with no current item.
    m_limit->setCurrentIndex(m_limit->findData(
        static_cast<int>(defaults.intValue(App::SettingsKeys::historyLimit, kDefaultLimit))));
    m_limitSection->addRow(formRow(m_limitLabel, m_limit, this));
    connect(m_limit, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A current index of -1 means no item is chosen, so there is no value to store.
        if (index < 0)
            return;
        m_services.defaults->setValue(App::SettingsKeys::historyLimit, m_limit->itemData(index).toInt());
        // The store is asked to enforce the limit only after the new value has been written.
        m_services.store->enforceLimit();
        refreshTrustWarning();
    });

    // Where the panel appears.
    m_positionSection = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "Show window"));
    auto* cards = new QWidget(this);
    QHBoxLayout* cardRow = choiceCardRow(cards);
    for (const PositionChoice& choice : kPositionChoices) {
        auto* content = new QWidget;
        content->setMinimumHeight(72 - 2 * 12);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* symbol = new SymbolLabel(QString::fromLatin1(choice.symbol), 22, Tone::Secondary, content);
        symbol->setFixedHeight(28);
        stack->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* title = new TextLabel(Tone::Secondary, QS::Font::system(11, QFont::Medium), content);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title->setWordWrap(true);
        stack->addWidget(title);
        const QString id = QString::fromLatin1(choice.id);
        // Starts unselected; showPositionSelection() marks the stored choice. A click passes the
        // card's id, captured by value, to choosePosition().
        auto* card = new QSChoiceCard(
            false, [this, id] { choosePosition(id); }, content, cards);
        card->setObjectName(QStringLiteral("position.") + id);
        cardRow->addWidget(card, 1);
        // Each card is kept together with its symbol and title so that showPositionSelection() can
        // recolour them and retranslate() can relabel them.
        m_positions.append({id, choice.title, card, symbol, title});
    }
    m_positionSection->addRow(cards);
    showPositionSelection();

    // Paste or only copy.
    FormSection* behaviour = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "After selecting an item"));
    m_behaviourSection = behaviour;
    auto* radios = new QWidget(this);
    auto* radioColumn = new QVBoxLayout(radios);
    radioColumn->setContentsMargins(12, 8, 12, 8);
    radioColumn->setSpacing(6);
    m_paste = new QRadioButton(radios);
    m_paste->setObjectName(QStringLiteral("autoPaste.paste"));
    m_copyOnly = new QRadioButton(radios);
    m_copyOnly->setObjectName(QStringLiteral("autoPaste.copy"));
    auto* group = new QButtonGroup(radios);
    for (QRadioButton* radio : {m_paste, m_copyOnly}) {
        radio->setFont(bodyFont());
        group->addButton(radio);
        radioColumn->addWidget(radio);
        // The style fills the ring with the base colour and draws the chosen dot in the text colour:
        // in dark both come out near black and grey. A ring that stands off the page and a dot in
        // the brand colour tell the choice apart in either scheme.
        QS::Color::follow(*radio, [radio](QS::Color::Scheme scheme) {
            // Going back to the default palette first makes each scheme's colours start from the
            // style's palette rather than from the last scheme's overrides.
            radio->setPalette(QPalette());
            QPalette palette = radio->palette();
            const bool dark = scheme == QS::Color::Scheme::Dark;
            palette.setColor(QPalette::Base, dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(Qt::white));
            palette.setColor(QPalette::Text, dark ? QS::Color::brand().lighter(150) : QS::Color::brand());
            radio->setPalette(palette);
        });
    }
    (defaults.boolValue(App::SettingsKeys::autoPaste, true) ? m_paste : m_copyOnly)->setChecked(true);
    // Only the paste button is connected. The button group is exclusive, so choosing "copy only"
    // unchecks this button, and its toggled(false) stores false.
    connect(m_paste, &QAbstractButton::toggled, this, [this](bool paste) {
        m_services.defaults->setValue(App::SettingsKeys::autoPaste, paste);
        refreshTrustWarning();
    });
    behaviour->addRow(radios);

    // GNOME lets only its Shell paste into Wayland apps and name the app in front: Quillstack's
    // extension does it there.
    if (m_services.shell) {
        // This section and its widgets are created only when a shell service exists; later code
        // reaches them only behind a check of m_shellSection.
        m_shellSection = addSection(QT_TRANSLATE_NOOP("QSSectionHeader", "GNOME Shell"));
        m_shellSection->setObjectName(QStringLiteral("gnomeShell"));
        m_shellLabel = rowLabel(this);
        auto* control = new QWidget(this);
        auto* controlRow = new QHBoxLayout(control);
        controlRow->setContentsMargins(0, 0, 0, 0);
        controlRow->setSpacing(8);
        m_shellState = new TextLabel(Tone::Secondary, bodyFont(), control);
        m_shellState->setObjectName(QStringLiteral("shellExtensionState"));
        controlRow->addWidget(m_shellState);
        m_enableShell = new TonedButton(Tone::Primary, control);
        m_enableShell->setObjectName(QStringLiteral("enableShellExtension"));
        controlRow->addWidget(m_enableShell);
        m_shellError = new TextLabel(Tone::Orange, captionFont(), this);
        m_shellError->setObjectName(QStringLiteral("shellExtensionError"));
        m_shellError->setWordWrap(true);
        m_shellError->hide();
        m_shellSection->addRow(formRow(m_shellLabel, control, this, m_shellError));
        connect(m_enableShell, &QPushButton::clicked, this,
                [this] { m_shellError->setVisible(!m_services.shell->enable()); });
        connect(m_services.shell, &Platform::ShellIntegration::statusChanged, this,
                [this] { showShellExtension(); });
    }

    // Why automatic pasting cannot work in this session.
    m_trustWarning = addSection();
    m_trustWarning->setObjectName(QStringLiteral("accessibilityWarning"));
    auto* warning = new QWidget(this);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(12, 10, 12, 10);
    warningRow->setSpacing(10);
    warningRow->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 22, Tone::Orange, warning), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_trustTitle = new TextLabel(Tone::Primary, QS::Font::system(12, QFont::DemiBold), warning);
    m_trustTitle->setWordWrap(true);
    m_trustDetail = new TextLabel(Tone::Secondary, QS::Font::system(12), warning);
    m_trustDetail->setWordWrap(true);
    texts->addWidget(m_trustTitle);
    texts->addWidget(m_trustDetail);
    warningRow->addLayout(texts, 1);
    m_trustWarning->addRow(warning);

    // retranslate() also calls showShellExtension() when the shell section exists, so the section
    // starts out filled in.
    retranslate();
    refreshTrustWarning();
}

void GeneralSettingsTab::choosePosition(const QString& id) {
    m_services.defaults->setValue(App::SettingsKeys::windowPosition, id);
    showPositionSelection();
    refreshTrustWarning();
}

void GeneralSettingsTab::showPositionSelection() {
    // The stored id is compared with each card's id. A stored value that matches none of them
    // leaves every card unselected.
    const QString stored = m_services.defaults->stringValue(App::SettingsKeys::windowPosition);
    for (PositionCard& position : m_positions) {
        const bool selected = position.id == stored;
        position.card->setSelected(selected);
        position.symbol->setTone(selected ? Tone::Brand : Tone::Secondary);
        position.label->setTone(selected ? Tone::Primary : Tone::Secondary);
    }
}

void GeneralSettingsTab::refreshTrustWarning() {
    // With no accessibilityTrusted service, the session counts as trusted and the warning stays
    // hidden.
    const bool trusted = !m_services.accessibilityTrusted || m_services.accessibilityTrusted();
    m_trustWarning->setVisible(!trusted);
}

void GeneralSettingsTab::showShellExtension() {
    using Status = Platform::ShellIntegration::Status;
    const Status status = m_services.shell->status();
    // Exactly one of the Enable button and the state label is visible: the button only while the
    // extension is not enabled.
    m_enableShell->setVisible(status == Status::notEnabled);
    m_shellState->setVisible(status != Status::notEnabled);
    if (status != Status::notEnabled)
        m_shellError->hide();
    switch (status) {
    case Status::running:
        m_shellState->setText(tr("On"));
        m_shellSection->footer()->setText(
            tr("Tells Quillstack which app is in front, and pastes into Wayland apps for it."));
        break;
    case Status::waitsForLogin:
        m_shellState->setText(tr("Starts at next login"));
        m_shellSection->footer()->setText(
            tr("GNOME starts the extension at your next login. Until then, "
               "automatic pasting reaches only apps that run on X11 (XWayland)."));
        break;
    // No state text is set here, because the label is hidden for this status.
    case Status::notEnabled:
        m_shellSection->footer()->setText(tr(
            "GNOME lets only its Shell paste into Wayland apps and tell which app is in front: Quillstack's "
            "small extension does both. Without it, automatic pasting reaches only apps that run on X11 "
            "(XWayland)."));
        break;
    case Status::unavailable:
        m_shellState->setText(tr("Not available"));
        m_shellSection->footer()->setText(
            tr("The extension needs GNOME 43 or later. Automatic pasting reaches "
               "only apps that run on X11 (XWayland)."));
        break;
    }
}

void GeneralSettingsTab::showEvent(QShowEvent* event) {
    refreshTrustWarning();
    // The shell status is checked again each time the tab opens, as it may have changed while the
    // tab was hidden.
    if (m_shellSection)
        showShellExtension();
    SettingsForm::showEvent(event);
}

void GeneralSettingsTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    SettingsForm::changeEvent(event);
}

void GeneralSettingsTab::retranslate() {
    m_launchLabel->setText(tr("Launch at Login"));
    m_launchAtLogin->setAccessibleName(m_launchLabel->text());
    m_loginItemError->setText(tr("The autostart entry could not be changed, so this may not take effect."));
    m_limitLabel->setText(tr("Remember last items"));
    m_limit->setAccessibleName(m_limitLabel->text());
    // Without a language manager, the default locale formats the numbers; in an English locale
    // 1000 shows as "1,000".
    const QLocale locale = m_services.language ? m_services.language->locale() : QLocale();
    for (int i = 0; i < m_limit->count(); ++i)
        m_limit->setItemText(i, locale.toString(m_limit->itemData(i).toInt()));
    m_limitSection->footer()->setText(tr("How many recent clipboard items to keep. Pinned items and snippets "
                                         "are never removed by this limit."));
    for (PositionCard& position : m_positions) {
        // The untranslated title stored in the array is the key tr() looks up.
        position.label->setText(tr(position.title));
        position.card->setAccessibleName(position.label->text());
    }
    m_positionSection->footer()->setText(tr("Where the history panel appears when you press the shortcut."));
    m_paste->setText(tr("Paste automatically"));
    m_copyOnly->setText(tr("Only copy to clipboard"));
    // In a Wayland session whose compositor offers no keyboard for Wayland windows, XTest reaches X11
    // windows only (in GNOME, the Shell's section says what its extension does).
    if (Platform::isWaylandSession() && !Platform::pastesIntoWaylandWindows() && !m_services.shell) {
        m_behaviourSection->footer()->setText(
            tr("In this Wayland session, automatic pasting reaches only apps that run on X11 (XWayland). In "
               "other apps the item is copied, and you paste it yourself."));
    }
    if (m_shellSection) {
        m_shellLabel->setText(tr("Quillstack extension"));
        m_enableShell->setText(tr("Enable"));
        m_shellError->setText(tr("The extension could not be enabled."));
        showShellExtension();
    }
    m_trustTitle->setText(tr("Automatic pasting is unavailable in this session."));
    // In a Wayland session the keys go through XWayland, whose X server lacks the extension then.
    m_trustDetail->setText(
        Platform::isWaylandSession()
            ? tr("It needs the XTest extension of the X server, which XWayland does not offer here. Picked "
                 "items are still copied to the clipboard.")
            : tr("It needs an X11 session with the XTest extension. Picked items are still copied "
                 "to the clipboard."));
}

} // namespace UI
