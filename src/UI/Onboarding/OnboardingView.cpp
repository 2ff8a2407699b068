/*
 * Shows a three-step onboarding card. The constructor wires each AnimatedValue to one widget
 * setter, builds the three pages on a shared stage plus the bottom controls, fills all texts
 * through retranslate, and starts polling accessibility trust. goTo changes the step, refreshes
 * texts and runs the step's entrance. layoutControls places the controls from the bottom edge
 * upward, and placePages moves and fades the current page from m_contentReveal. Endless swings
 * follow an AmbientClock that runs only while the window is on screen, and painting goes through
 * Backdrop.
 */
#include "OnboardingView.h"

#include "AmbientClock.h"
#include "AnimatedValue.h"
#include "OnboardingWidgets.h"

#include <Platform/Scheduler.h>
#include <Platform/SessionType.h>
#include <Platform/ShellIntegration.h>
#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/KeyNotation.h>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

// The category defaults to QtInfoMsg, so the qCDebug lines below (step texts, trust changes) are
// off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcOnboarding, "quillstack.onboarding", QtInfoMsg)

using namespace std::chrono_literals;
using Onboarding::white;

namespace {

// The card's room around its content, and between the step content and the dots, and between the
// dots and the buttons. A card shorter than its full height (a small screen) takes the compact ones,
// and its steps their compact gaps.
struct Spacing {
    int padding;
    int dotsGap;
    int controlsGap;
};
// layoutControls takes kCompact when m_compact; for example, the bottom row sits 32 px above the
// bottom edge normally and 20 px when compact.
constexpr Spacing kRegular{32, 16, 20};
constexpr Spacing kCompact{20, 10, 12};
// In compact mode the app icon and the halo are drawn at this factor.
constexpr qreal kCompactFigure = 0.75;
// The width of the notes of a Wayland session.
constexpr int kNoteWidth = 440;
// The close button's distance from both the top and right edges.
constexpr int kCloseInset = 12;
// Accessibility trust is checked at this interval for as long as the view exists.
constexpr auto kPollInterval = 500ms;
// The celebration overlay holds its strength this long before fading.
constexpr auto kCelebrationLength = 1400ms;
// The gap between the finishing pulse starting and m_onFinish, so the press motion is seen.
constexpr auto kFinishDelay = 120ms;
// The idle pulse swings between 1.0 and this scale; a finish springs to it.
constexpr qreal kPulseScale = 1.04;
// A full swing takes twice the half-period; for example, the orbs go 0 to 1 in 5 s and back in 5
// s.
constexpr int kPulseHalfPeriodMs = 1100;
constexpr int kOrbHalfPeriodMs = 5000;
constexpr int kRingHalfPeriodMs = 1600;
// The peak strength the celebration overlay rises to.
constexpr qreal kCelebrationOpacity = 0.7;
// How far a step's content rises while it appears.
constexpr qreal kContentRise = 12;

// Symbol names for the three feature rows, in the order of m_rows.
const std::array<QString, 3> kFeatureSymbols = {
    QStringLiteral("keyboard"), QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("curlybraces")};

// Keeps fast()'s curve and replaces only its duration.
QS::Motion::Animation easeOut(int durationMs) {
    QS::Motion::Animation animation = QS::Motion::fast();
    animation.durationMs = durationMs;
    return animation;
}

// Our own texts (never clipboard content), white at `opacity`.
QLabel* makeLabel(qreal points, QFont::Weight weight, qreal opacity, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text format keeps any markup characters in the text shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(QS::Font::system(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, white(opacity));
    label->setPalette(palette);
    return label;
}

QLabel* makeParagraph(qreal points, qreal opacity, int width, QWidget* parent) {
    QLabel* label = makeLabel(points, QFont::Normal, opacity, parent);
    label->setWordWrap(true);
    // Only the width is fixed here; setParagraph sets the height after each text change.
    label->setFixedWidth(width);
    return label;
}

// A wrapped paragraph is exactly as tall as its text at its own width; left to the column it
// would be measured at the column's width and cut off when the text needs more lines.
void setParagraph(QLabel& label, const QString& text) {
    label.setText(text);
    // This must follow every setText on a paragraph, as retranslate does, or a longer text is cut
    // off.
    label.setFixedHeight(label.heightForWidth(label.width()));
}

QVBoxLayout* centredColumn(QWidget* page) {
    // Zero margins and spacing leave the vertical gaps to addGap's spacers alone; callers add
    // stretches above and below to centre the content.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

OnboardingSession OnboardingSession::current() {
    OnboardingSession session;
    session.wayland = Platform::isWaylandSession();
    session.clipboard = Platform::clipboardSession().path;
    session.pastesIntoWaylandWindows = Platform::pastesIntoWaylandWindows();
    session.commandKeys = Platform::commandKeys();
    return session;
}

OnboardingView::OnboardingView(std::function<void()> onFinish, OnboardingServices services, QWidget* parent)
    : QWidget(parent), m_onFinish(std::move(onFinish)), m_services(std::move(services)) {
    // Full size first; resizeEvent then decides whether the card is compact.
    resize(kWidth, kHeight);
    // Without a trust callback, the view starts as not granted.
    m_axGranted = m_services.accessibilityTrusted && m_services.accessibilityTrusted();

    // The callbacks read widgets created further down; a callback runs only when a value changes,
    // and nothing changes one before the pages exist.
    m_appearance = new AnimatedValue(
        0.0, [this] { m_appIcon->setAppearance(m_appearance->value()); }, this);
    m_ambient = new AmbientClock(*m_services.scheduler, this);
    m_orbs = new AnimatedValue(
        0.0, [this] { update(m_backdrop.setPhase(m_orbs->value())); }, this);
    // The reveal drives the current page's rise and fade through placePages.
    m_contentReveal = new AnimatedValue(
        0.0, [this] { placePages(); }, this);
    for (int i = 0; i < 3; ++i)
        m_rowReveal[i] = new AnimatedValue(
            0.0, [this, i] { m_rows[i]->setReveal(m_rowReveal[i]->value()); }, this);
    m_pulse = new AnimatedValue(
        1.0, [this] { m_primaryButton->setScale(m_pulse->value()); }, this);
    m_dots = new AnimatedValue(
        0.0, [this] { m_stepDots->setPosition(m_dots->value()); }, this);
    m_celebrationStrength = new AnimatedValue(
        0.0, [this] { m_celebrationOverlay->setStrength(m_celebrationStrength->value()); }, this);
    // Already trusted at start, the badge is fully present without animation; buildPermission
    // reads this value when it creates the badge.
    m_grantedPresence = new AnimatedValue(
        m_axGranted ? 1.0 : 0.0, [this] { m_grantedBadge->setPresence(m_grantedPresence->value()); }, this);
    m_ring = new AnimatedValue(
        1.0, [this] { m_halo->setRingScale(m_ring->value()); }, this);

    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    // placePages and shownTexts index this array by m_step, so its order must follow the steps.
    m_pages = {buildWelcome(), buildPermission(), buildReady()};
    for (QWidget* page : m_pages) {
        // placePages sets each page's opacity and disables the effect once the page is fully
        // revealed.
        auto* fade = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(fade);
    }

    m_stepDots = new Onboarding::StepDots(this);
    m_backButton = new Onboarding::TextButton(0.85, QMargins(8, 8, 8, 8), this);
    m_backButton->setObjectName(QStringLiteral("back"));
    m_skipButton = new Onboarding::TextButton(0.7, QMargins(12, 8, 12, 8), this);
    m_skipButton->setObjectName(QStringLiteral("skip"));
    m_primaryButton = new Onboarding::PrimaryButton(this);
    m_primaryButton->setObjectName(QStringLiteral("primary"));
    m_closeButton = new Onboarding::CloseButton(this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_celebrationOverlay = new Onboarding::CelebrationOverlay(this);
    m_celebrationOverlay->hide();

    // goTo ignores targets outside the steps, so Back on the first step or Skip on the last does
    // nothing.
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { goTo(m_step - 1); });
    connect(m_skipButton, &QAbstractButton::clicked, this, [this] { goTo(m_step + 1); });
    connect(m_primaryButton, &QAbstractButton::clicked, this, [this] { primaryAction(); });
    // These two buttons exist only after buildPermission, which ran above.
    connect(m_restartButton, &QAbstractButton::clicked, this, [this] { restart(); });
    connect(m_shellButton, &QAbstractButton::clicked, this, [this] { enableShellExtension(); });
    // A change of shell status refreshes the paste note and the offer to enable the extension.
    if (m_services.shell)
        connect(m_services.shell, &Platform::ShellIntegration::statusChanged, this,
                [this] { showPasteNote(); });
    // The primary button is the default action: Return and Enter press it wherever the focus is.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Activating the shortcut clicks the button, so Return goes through the same primaryAction
        // as a mouse click.
        connect(shortcut, &QShortcut::activated, m_primaryButton, &QAbstractButton::click);
    }
    setTabOrder(m_backButton, m_skipButton);
    setTabOrder(m_skipButton, m_primaryButton);
    setTabOrder(m_primaryButton, m_closeButton);

    // retranslate fills every text, updatePermission picks badge or actions, and updateControls
    // sets the buttons and lays them out.
    retranslate();
    updatePermission();
    updateControls();
    // Raised so the overlay stays above every sibling created before it.
    m_celebrationOverlay->raise();

    // The trust is watched for as long as the view exists, on every step; the poll only observes.
    m_axTimer = m_services.scheduler->repeat(kPollInterval, 0ms, [this] { permissionTick(); });
}

OnboardingView::~OnboardingView() = default;

QAbstractButton* OnboardingView::closeButton() const {
    return m_closeButton;
}

// The full height is recorded so setCompact can halve the gap and later restore it.
void OnboardingView::addGap(QVBoxLayout& column, int height) {
    auto* gap = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column.addSpacerItem(gap);
    m_gaps.push_back({gap, height});
}

// Halving uses integer division: a 22 px gap becomes 11, and a 6 px gap becomes 3.
void OnboardingView::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (const auto& [gap, height] : m_gaps)
        gap->changeSize(0, compact ? height / 2 : height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_appIcon->setSizeFactor(compact ? kCompactFigure : 1.0);
    m_halo->setSizeFactor(compact ? kCompactFigure : 1.0);
    // Invalidating makes each page's layout pick up the resized spacers and figures.
    for (QWidget* page : m_pages)
        page->layout()->invalidate();
}

QWidget* OnboardingView::buildWelcome() {
    auto* page = new QWidget(m_stage);
    QVBoxLayout* column = centredColumn(page);
    column->addStretch(1);
    m_appIcon = new Onboarding::AppIconBadge(page);
    column->addWidget(m_appIcon, 0, Qt::AlignHCenter);
    m_welcomeTitle = makeLabel(28, QFont::Bold, 1.0, page);
    column->addWidget(m_welcomeTitle, 0, Qt::AlignHCenter);
    addGap(*column, 6);
    m_welcomeSubtitle = makeLabel(14, QFont::Normal, 0.88, page);
    column->addWidget(m_welcomeSubtitle, 0, Qt::AlignHCenter);
    addGap(*column, 22);
    for (int i = 0; i < 3; ++i) {
        m_rows[i] = new Onboarding::FeatureRow(kFeatureSymbols[i], page);
        column->addWidget(m_rows[i], 0, Qt::AlignHCenter);
        // Only the gaps between rows are added, two for three rows.
        if (i < 2)
            addGap(*column, 8);
    }
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::buildPermission() {
    auto* page = new QWidget(m_stage);
    QVBoxLayout* column = centredColumn(page);
    column->addStretch(1);
    m_halo = new Onboarding::SymbolHalo(QStringLiteral("keyboard"), page);
    column->addWidget(m_halo, 0, Qt::AlignHCenter);
    addGap(*column, 12);
    m_permissionTitle = makeLabel(24, QFont::Bold, 1.0, page);
    column->addWidget(m_permissionTitle, 0, Qt::AlignHCenter);
    addGap(*column, 10);
    m_permissionText = makeParagraph(13, 0.88, 430, page);
    column->addWidget(m_permissionText, 0, Qt::AlignHCenter);
    addGap(*column, 22);

    m_grantedBadge = new Onboarding::StatusBadge(QStringLiteral("checkmark.circle.fill"), page);
    // The badge takes the current presence, since m_grantedPresence was created before this page.
    m_grantedBadge->setPresence(m_grantedPresence->value());
    column->addWidget(m_grantedBadge, 0, Qt::AlignHCenter);

    // The badge and this actions block share a place; updatePermission shows one or the other
    // according to trust.
    m_permissionActions = new QWidget(page);
    QVBoxLayout* actions = centredColumn(m_permissionActions);
    m_unavailableNote = makeLabel(11, QFont::Normal, 0.75, m_permissionActions);
    actions->addWidget(m_unavailableNote, 0, Qt::AlignHCenter);
    addGap(*actions, 10);
    m_restartButton = new Onboarding::CapsuleButton(QStringLiteral("arrow.clockwise"), m_permissionActions);
    m_restartButton->setObjectName(QStringLiteral("restart"));
    actions->addWidget(m_restartButton, 0, Qt::AlignHCenter);
    addGap(*actions, 8);
    m_restartFailed = makeLabel(11, QFont::DemiBold, 0.95, m_permissionActions);
    m_restartFailed->hide();
    actions->addWidget(m_restartFailed, 0, Qt::AlignHCenter);
    column->addWidget(m_permissionActions, 0, Qt::AlignHCenter);
    addGap(*column, 16);
    m_pasteNote = new Onboarding::NoteCard(QStringLiteral("doc.on.clipboard"), kNoteWidth, page);
    // The paste note appears only in a Wayland session; showPasteNote chooses its text.
    m_pasteNote->setVisible(m_services.session.wayland);
    column->addWidget(m_pasteNote, 0, Qt::AlignHCenter);
    // In GNOME, while the Shell extension is not enabled: the offer to enable it.
    m_shellOffer = new QWidget(page);
    QVBoxLayout* offer = centredColumn(m_shellOffer);
    addGap(*offer, 6);
    m_shellButton = new Onboarding::CapsuleButton(QStringLiteral("checkmark.circle.fill"), m_shellOffer);
    m_shellButton->setObjectName(QStringLiteral("enableShellExtension"));
    offer->addWidget(m_shellButton, 0, Qt::AlignHCenter);
    m_shellFailed = makeLabel(11, QFont::DemiBold, 0.95, m_shellOffer);
    m_shellFailed->hide();
    offer->addWidget(m_shellFailed, 0, Qt::AlignHCenter);
    // The offer stays hidden until showPasteNote finds the extension not enabled.
    m_shellOffer->hide();
    column->addWidget(m_shellOffer, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::buildReady() {
    auto* page = new QWidget(m_stage);
    QVBoxLayout* column = centredColumn(page);
    column->addStretch(1);
    m_keyCard = new Onboarding::KeyGlyphCard(page);
    column->addWidget(m_keyCard, 0, Qt::AlignHCenter);
    addGap(*column, 24);
    m_readyTitle = makeLabel(26, QFont::Bold, 1.0, page);
    column->addWidget(m_readyTitle, 0, Qt::AlignHCenter);
    addGap(*column, 10);
    m_readyText = makeParagraph(13, 0.88, 400, page);
    column->addWidget(m_readyText, 0, Qt::AlignHCenter);
    addGap(*column, 22);
    m_trayHint = new Onboarding::HintCard(QStringLiteral("menubar.rectangle"), page);
    column->addWidget(m_trayHint, 0, Qt::AlignHCenter);
    addGap(*column, 14);
    m_shortcutNote = new Onboarding::NoteCard(QStringLiteral("keyboard"), kNoteWidth, page);
    // KDE's shortcut service needs no word; GNOME's custom shortcuts and X11 grabs do.
    m_shortcutNote->setVisible(m_services.session.wayland &&
                               shortcutSession().service != App::ShortcutService::kdeService);
    column->addWidget(m_shortcutNote, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QStringList OnboardingView::shortcutKeys() const {
    // Empty when no callback is set or no showHistory shortcut is bound.
    return m_services.showHistoryKeys ? m_services.showHistoryKeys() : QStringList();
}

// Collects the texts of the current page's visible non-empty labels and chips in findChildren
// order, for the step log in goTo; hidden failure notes are left out by isVisibleTo.
QStringList OnboardingView::shownTexts() const {
    const QWidget* page = m_pages.at(m_step);
    QStringList texts;
    for (const QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(page))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
            texts << label->text();
        else if (const auto* chip = qobject_cast<const Onboarding::Chip*>(widget))
            texts << chip->text();
    }
    return texts;
}

App::ShortcutSession OnboardingView::shortcutSession() const {
    // With no callback, a default ShortcutSession is used, and the Ready note then takes the
    // generic Wayland text.
    return m_services.shortcutSession ? m_services.shortcutSession() : App::ShortcutSession{};
}

bool OnboardingView::hasSystemTray() const {
    // With no callback, a system tray is assumed.
    return !m_services.systemTrayAvailable || m_services.systemTrayAvailable();
}

void OnboardingView::retranslate() {
    // The keys are read again on each call, so a shortcut bound since the last call shows on the
    // next step change or language change.
    const QStringList keys = shortcutKeys();
    const QString shortcut = KeyNotation::joined(keys);

    m_welcomeTitle->setText(tr("Welcome to Quillstack"));
    m_welcomeSubtitle->setText(tr("Everything you copy, always at hand."));
    m_rows[0]->setText(shortcut.isEmpty() ? tr("Instant history with a keyboard shortcut")
                                          : tr("Instant history with %1").arg(shortcut));
    m_rows[1]->setText(tr("Images and screenshots"));
    m_rows[2]->setText(tr("Code with syntax highlighting"));

    // There is no permission to grant: automatic pasting works wherever XTest does in an X11 session;
    // in a Wayland session the note below says which apps it reaches.
    const OnboardingSession& session = m_services.session;
    m_permissionTitle->setText(tr("Automatic pasting"));
    // In GNOME the note below says what pasting there takes: the Shell's extension.
    setParagraph(
        *m_permissionText,
        m_services.shell
            ? tr("Quillstack pastes items directly into other apps by pressing the paste keys for you.")
        : session.wayland
            ? tr("Quillstack pastes items directly into other apps by pressing the paste keys for you. "
                 "Where it cannot, items are only copied to the clipboard.")
            : tr("Quillstack pastes items directly into other apps by pressing the paste keys for you. "
                 "This works in an X11 session with the XTest extension. Without it, items are only "
                 "copied to the clipboard."));
    m_grantedBadge->setText(tr("Automatic pasting is available"));
    m_unavailableNote->setText(tr("Automatic pasting is not available in this session."));
    m_restartButton->setText(tr("Restart Quillstack to check again"));
    m_restartFailed->setText(tr("Quillstack could not be restarted."));
    m_shellButton->setText(tr("Enable GNOME Shell Extension"));
    m_shellFailed->setText(tr("The extension could not be enabled."));
    showPasteNote();

    m_keyCard->setKeys(keys);
    // Without a bound shortcut there are no keys to show, and the key card is hidden.
    m_keyCard->setVisible(!keys.isEmpty());
    m_readyTitle->setText(tr("You're all set!"));
    // With a tray, the texts point to its icon; without one, to the launcher's actions and the
    // command-line options.
    if (hasSystemTray()) {
        setParagraph(*m_readyText,
                     shortcut.isEmpty()
                         ? tr("Open your clipboard history anytime from the clipboard icon in the system "
                              "tray.")
                         : tr("Press %1 anytime to open your clipboard history. Quillstack lives in the "
                              "system tray — look for the clipboard icon.")
                               .arg(shortcut));
        m_trayHint->setSymbol(QStringLiteral("menubar.rectangle"));
        m_trayHint->setText(tr("Look for the clipboard icon in the system tray"));
    } else {
        // No tray, so no status menu: its entries are the desktop entry's actions and commands.
        setParagraph(*m_readyText,
                     shortcut.isEmpty()
                         ? tr("Right-click Quillstack in your application launcher to open your clipboard "
                              "history. Settings, Pause Monitoring, Clear History and Quit are there too, "
                              "as this desktop shows no system tray.")
                         : tr("Press %1 anytime to open your clipboard history. This desktop shows no "
                              "system tray: right-click Quillstack in your application launcher for "
                              "Settings, Pause Monitoring, Clear History and Quit.")
                               .arg(shortcut));
        m_trayHint->setSymbol(QStringLiteral("terminal"));
        m_trayHint->setText(tr("In a terminal: quillstack --settings, --quit, --help"));
    }

    // And where the shortcuts work: GNOME's custom shortcuts everywhere; X11 key grabs only while an
    // X11 window has the focus, where GNOME says what it lacks; keys the desktop binds to the command
    // work from anywhere: in sway's configuration file, which is where sway binds keys, else in the
    // desktop's shortcut settings.
    const App::ShortcutSession shortcuts = shortcutSession();
    // The cases are tried in order: GNOME custom shortcuts, a GNOME that lacks them, sway's
    // configuration file, then any other Wayland desktop.
    if (shortcuts.service == App::ShortcutService::gnomeCustomShortcuts) {
        m_shortcutNote->setText(
            tr("In this GNOME session, Quillstack's shortcuts are GNOME custom shortcuts: they "
               "work whichever app is in front, and GNOME Settings, Keyboard shows them too."));
    } else if (shortcuts.gnomeLacks) {
        const QString where =
            shortcut.isEmpty()
                ? tr("In this Wayland session, Quillstack's shortcuts work only while a window of an X11 app "
                     "has the focus.")
                : tr("In this Wayland session, %1 works only while a window of an X11 app has the focus.")
                      .arg(shortcut);
        const QString lacking =
            *shortcuts.gnomeLacks == App::GnomeShortcutsLack::customShortcuts
                ? tr("This GNOME has no custom shortcuts, which would make them work in every app.")
                : tr("GNOME's settings daemon does not carry out custom shortcuts here (gsd-media-keys is "
                     "not running), which would make them work in every app.");
        // For example, "In this Wayland session, ... focus." followed by a space and the reason
        // GNOME gives no shortcuts in every app.
        m_shortcutNote->setText(where + u' ' + lacking);
    } else if (session.commandKeys == Platform::CommandKeys::swayConfiguration) {
        // The line stands on a line of its own, whole, as it is written in the file.
        const QString line = QStringLiteral("bindsym Mod4+Shift+v exec quillstack --show-history");
        // The shortcut goes to %1 and the configuration line to %2; without a shortcut, the line
        // is %1.
        m_shortcutNote->setText(
            shortcut.isEmpty()
                ? tr("In this Wayland session, Quillstack's shortcuts work only while a window of an X11 app "
                     "has the focus. To open your history from anywhere, add a line such as this one to "
                     "~/.config/sway/config, then reload sway:\n%1")
                      .arg(line)
                : tr("In this Wayland session, %1 works only while a window of an X11 app has the focus. To "
                     "open your history from anywhere, add a line such as this one to ~/.config/sway/config, "
                     "then reload sway:\n%2")
                      .arg(shortcut, line));
    } else {
        m_shortcutNote->setText(
            shortcut.isEmpty()
                ? tr("In this Wayland session, Quillstack's shortcuts work only while a window of an X11 app "
                     "has the focus. To open your history from anywhere, bind the command quillstack "
                     "--show-history to a shortcut in your desktop's keyboard settings.")
                : tr("In this Wayland session, %1 works only while a window of an X11 app has the focus. To "
                     "open your history from anywhere, bind the command quillstack --show-history to a "
                     "shortcut in your desktop's keyboard settings.")
                      .arg(shortcut));
    }

    m_backButton->setText(tr("Back"));
    m_skipButton->setText(tr("Skip"));
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setAccessibleName(tr("Close"));
    // The step-dependent button texts are reset, and the controls are laid out again for their new
    // sizes.
    updateControls();
}

void OnboardingView::updateControls() {
    // Back is hidden and disabled on the first step. Skip shows only on the permission step
    // without trust. The last step's primary button reads Get Started with no arrow.
    const bool first = m_step == Welcome;
    m_backButton->setEnabled(!first);
    m_backButton->setVisible(!first);
    m_skipButton->setVisible(m_step == Permission && !m_axGranted);
    const bool last = m_step == Ready;
    m_primaryButton->setText(last ? tr("Get Started") : tr("Continue"));
    m_primaryButton->setTrailingSymbol(last ? QString() : QStringLiteral("arrow.right"));
    // Text changes alter size hints, so the controls are laid out again.
    layoutControls();
}

void OnboardingView::updatePermission() {
    m_grantedBadge->setVisible(m_axGranted);
    m_permissionActions->setVisible(!m_axGranted);
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Any height below kHeight switches to compact spacing and figures.
    setCompact(height() < kHeight);
    // The overlay covers the whole view.
    m_celebrationOverlay->setGeometry(rect());
    layoutControls();
}

// Places everything from the bottom up. For a 600 px high view with a 40 px capsule and 8 px dots
// at regular spacing: rowBottom = 568, rowCentre = 548, dotsTop = 568 − 40 − 20 − 8 = 500, and the
// stage spans y = 32 to 484.
void OnboardingView::layoutControls() {
    const Spacing spacing = m_compact ? kCompact : kRegular;
    // The sides keep their room; only the height is short on a small screen.
    const int side = kRegular.padding;
    const QMargins margins = Onboarding::PrimaryButton::capsuleMargins();
    const QSize primary = m_primaryButton->sizeHint();
    // The primary button's widget is its capsule grown by capsuleMargins, so the capsule itself
    // lands kRegular.padding from the right and ends at rowBottom.
    const QSize capsule = primary.shrunkBy(margins);
    const int rowBottom = height() - spacing.padding;
    const int rowCentre = rowBottom - capsule.height() / 2;
    const int capsuleRight = width() - side;
    const int capsuleLeft = capsuleRight - capsule.width();
    m_primaryButton->setGeometry(capsuleLeft - margins.left(), rowBottom - capsule.height() - margins.top(),
                                 primary.width(), primary.height());

    const QSize skip = m_skipButton->sizeHint();
    // Skip sits 6 px left of the capsule, centred on the row.
    m_skipButton->setGeometry(capsuleLeft - 6 - skip.width(), rowCentre - skip.height() / 2, skip.width(),
                              skip.height());
    // The Back label lines up with the content's left edge; its padding reaches into the margin.
    const QSize back = m_backButton->sizeHint();
    // The 8 matches the left padding Back was created with at QMargins(8, 8, 8, 8).
    m_backButton->setGeometry(side - 8, rowCentre - back.height() / 2, back.width(), back.height());

    const QSize dots = m_stepDots->sizeHint();
    const int dotsTop = rowBottom - capsule.height() - spacing.controlsGap - dots.height();
    m_stepDots->setGeometry((width() - dots.width()) / 2, dotsTop, dots.width(), dots.height());

    // The stage fills the space between the top padding and the gap above the dots.
    m_stage->setGeometry(side, spacing.padding, width() - 2 * side,
                         dotsTop - spacing.dotsGap - spacing.padding);
    const QSize close = m_closeButton->sizeHint();
    m_closeButton->setGeometry(width() - kCloseInset - close.width(), kCloseInset, close.width(),
                               close.height());
    // The stage may have changed size, so the current page is placed again.
    placePages();
}

void OnboardingView::placePages() {
    const qreal reveal = m_contentReveal->value();
    // Only the current step's page is visible.
    for (int i = 0; i < kStepCount; ++i)
        m_pages[i]->setVisible(i == m_step);
    QWidget* page = m_pages[m_step];
    // The page sits kContentRise × (1 − reveal) lower: 12 px at reveal 0, 6 px at 0.5, and 0 px at
    // 1.
    page->setGeometry(m_stage->rect().translated(0, qRound(kContentRise * (1.0 - reveal))));
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect())) {
        // A reveal outside 0...1 is clamped for the opacity; the effect is disabled once the page
        // is fully shown.
        fade->setOpacity(std::clamp(reveal, 0.0, 1.0));
        fade->setEnabled(reveal < 1.0);
    }
    // The key card grows from 0.85 to 1.0 with the reveal, whichever step is shown.
    m_keyCard->setScale(0.85 + 0.15 * reveal);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window handle may be missing before the window exists; each new handle gets the
    // filter once.
    if (QWindow* handle = window()->windowHandle(); handle && handle != m_watchedWindow) {
        handle->installEventFilter(this);
        m_watchedWindow = handle;
    }
    updateOnScreen();
    // The entrance runs once for the view's lifetime; later shows only update whether the clock
    // runs.
    if (m_entranceRun)
        return;
    m_entranceRun = true;
    m_primaryButton->setFocus(Qt::OtherFocusReason);
    runEntrance();
}

void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateOnScreen();
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    // The window is exposed while some of it can be seen; unmapped (minimised, on another
    // workspace) it is not.
    if (watched == m_watchedWindow && event->type() == QEvent::Expose)
        updateOnScreen();
    return QWidget::eventFilter(watched, event);
}

bool OnboardingView::isOnScreen() const {
    const QWindow* handle = window()->windowHandle();
    // All four must hold: shown, not minimised, a native window, and exposed.
    return isVisible() && !window()->isMinimized() && handle && handle->isExposed();
}

void OnboardingView::updateOnScreen() {
    // The ambient clock, and with it every swing, pauses while the window cannot be seen.
    m_ambient->setOnScreen(isOnScreen());
}

void OnboardingView::runEntrance() {
    // Under Reduce Motion, everything takes its final state at once and nothing swings.
    if (QS::Motion::reduceMotion()) {
        m_appeared = true;
        m_appearance->set(1.0);
        for (int i = 0; i < 3; ++i)
            setFeatureVisible(i, true, QS::Motion::plain());
        setStepContentReady(true, QS::Motion::plain());
        m_orbPhase = true;
        m_orbs->set(1.0);
        return;
    }
    Platform::Scheduler& scheduler = *m_services.scheduler;
    // The schedule otherwise runs as follows: the icon appears at 50 ms, the feature rows at 280,
    // 380 and 480 ms, and the pulse starts at 800 ms. The orbs and ring swing from the start on
    // the ambient clock.
    scheduler.schedule(50ms, this, [this] {
        m_appeared = true;
        m_appearance->animateTo(1.0, QS::Motion::springWith<0.55, 0.78>());
    });
    m_orbPhase = true;
    m_orbs->swing(0.0, 1.0, kOrbHalfPeriodMs, *m_ambient);
    // The halo's ring breathes between 0.92 and 1.08, so it is at 1.0 about 800 ms into each
    // half-period.
    m_ring->swing(0.92, 1.08, kRingHalfPeriodMs, *m_ambient);
    setStepContentReady(true, QS::Motion::plain());
    const std::array delays{280ms, 380ms, 480ms};
    for (int i = 0; i < 3; ++i) {
        scheduler.schedule(delays[i], this,
                           [this, i] { setFeatureVisible(i, true, QS::Motion::springWith<0.45, 0.8>()); });
    }
    scheduler.schedule(800ms, this, [this] {
        // A finish already under way keeps its own motion of the button.
        if (m_finishing)
            return;
        m_ctaPulse = true;
        m_pulse->swing(1.0, kPulseScale, kPulseHalfPeriodMs, *m_ambient);
    });
}

void OnboardingView::setStepContentReady(bool ready, const QS::Motion::Animation& motion) {
    m_stepContentReady = ready;
    m_contentReveal->animateTo(ready ? 1.0 : 0.0, motion);
}

void OnboardingView::setFeatureVisible(int row, bool visible, const QS::Motion::Animation& motion) {
    m_featureVisible[row] = visible;
    m_rowReveal[row]->animateTo(visible ? 1.0 : 0.0, motion);
}

void OnboardingView::goTo(int target) {
    // The same step or one outside the range is ignored, so no entrance or signal repeats.
    if (target < 0 || target >= kStepCount || target == m_step)
        return;
    m_step = target;
    // The dots move to the step index, for example from 0 to 1.
    m_dots->animateTo(target, QS::Motion::springWith<0.38, 0.84>());
    // retranslate runs before the log, so shownTexts reports the new step's texts.
    retranslate();
    qCDebug(lcOnboarding).noquote() << "onboarding step" << target
                                    << "says:" << shownTexts().join(QStringLiteral(" | "));
    emit stepChanged(target);
    runStepEntrance(target);
}

void OnboardingView::runStepEntrance(int newStep) {
    m_stepContentReady = false;
    if (QS::Motion::reduceMotion()) {
        setStepContentReady(true, QS::Motion::plain());
        if (newStep == Ready)
            celebrateBriefly();
        return;
    }
    // The content drops to hidden over 10 ms, then springs back in at 20 ms, so every step arrives
    // with the rise and fade.
    setStepContentReady(false, easeOut(10));
    m_services.scheduler->schedule(
        20ms, this, [this] { setStepContentReady(true, QS::Motion::springWith<0.4, 0.82>()); });
    if (newStep == Ready) {
        celebrateBriefly();
    } else if (newStep == Welcome) {
        // Returning to Welcome hides the rows at once and brings them back staggered at 120, 200
        // and 280 ms.
        for (int i = 0; i < 3; ++i)
            setFeatureVisible(i, false, QS::Motion::plain());
        const std::array delays{120ms, 200ms, 280ms};
        for (int i = 0; i < 3; ++i) {
            m_services.scheduler->schedule(delays[i], this, [this, i] {
                setFeatureVisible(i, true, QS::Motion::springWith<0.4, 0.8>());
            });
        }
    }
}

void OnboardingView::celebrateBriefly() {
    if (QS::Motion::reduceMotion())
        return;
    // Each celebration takes a new number; the fade-out below runs only for the latest.
    // Celebrations at 0 ms and 1000 ms mean the first timer, at 1400 ms, sees 2 ≠ 1 and returns,
    // and the fade starts at 2400 ms.
    const quint64 celebration = ++m_celebration;
    m_celebrate = true;
    m_celebrationOverlay->burst();
    m_celebrationOverlay->raise();
    m_celebrationStrength->animateTo(kCelebrationOpacity, easeOut(200));
    m_services.scheduler->schedule(kCelebrationLength, this, [this, celebration] {
        if (celebration != m_celebration)
            return;
        m_celebrate = false;
        m_celebrationStrength->animateTo(0.0, easeOut(400));
    });
}

void OnboardingView::primaryAction() {
    // Steps before Ready advance by one; on Ready the button finishes.
    if (m_step < Ready)
        goTo(m_step + 1);
    else
        finishWithAnimation();
}

void OnboardingView::finishWithAnimation() {
    // However often the button is pressed, the onboarding finishes once.
    if (m_finishing)
        return;
    // Setting this also keeps the pulse scheduled in runEntrance from starting.
    m_finishing = true;
    qCDebug(lcOnboarding) << "onboarding finished";
    // Under Reduce Motion, m_onFinish is called at once with no motion.
    if (QS::Motion::reduceMotion()) {
        m_onFinish();
        return;
    }
    m_ctaPulse = true;
    // animateTo stops any running pulse swing before springing to kPulseScale.
    m_pulse->animateTo(kPulseScale, QS::Motion::springWith<0.25, 0.6>());
    m_services.scheduler->schedule(kFinishDelay, this, [this] { m_onFinish(); });
}

void OnboardingView::permissionTick() {
    // Without a trust callback, trust reads false.
    const bool trusted = m_services.accessibilityTrusted && m_services.accessibilityTrusted();
    if (trusted == m_axGranted)
        return;
    qCDebug(lcOnboarding) << "accessibility trust" << trusted;
    m_axGranted = trusted;
    // Setting the far end first makes the badge move the full way: gaining trust animates from 0
    // to 1, and losing it from 1 to 0.
    m_grantedPresence->set(trusted ? 0.0 : 1.0);
    m_grantedPresence->animateTo(trusted ? 1.0 : 0.0, QS::Motion::spring());
    updatePermission();
    updateControls();
    // Only a gain of trust is celebrated.
    if (trusted)
        celebrateBriefly();
}

void OnboardingView::restart() {
    // An earlier failure note is cleared before each attempt.
    m_restartFailed->hide();
    // On success this process is on its way out; otherwise the user is told, and it goes on.
    if (!m_services.relaunch || !m_services.relaunch())
        m_restartFailed->show();
}

void OnboardingView::showPasteNote() {
    using Status = Platform::ShellIntegration::Status;
    // Without shell integration the status is empty; compared with notEnabled it is unequal, so
    // the offer stays hidden.
    const std::optional<Status> shell =
        m_services.shell ? std::optional(m_services.shell->status()) : std::nullopt;
    m_shellOffer->setVisible(shell == Status::notEnabled);
    // Once the status leaves notEnabled, an earlier failure note is hidden with the offer.
    if (shell != Status::notEnabled)
        m_shellFailed->hide();
    // In GNOME the Shell's extension decides where it pastes and whether copies have their source.
    if (shell) {
        switch (*shell) {
        case Status::running:
            m_pasteNote->setText(
                tr("In this GNOME session Quillstack keeps every app's copies with the app they "
                   "come from, and its GNOME Shell extension pastes automatically into Wayland "
                   "and X11 apps alike."));
            break;
        case Status::waitsForLogin:
            m_pasteNote->setText(
                tr("Quillstack's GNOME Shell extension is enabled and starts at your next login. "
                   "Until then Quillstack pastes automatically only into X11 apps (XWayland), "
                   "and copies made in Wayland apps show no app they come from."));
            break;
        case Status::notEnabled:
            m_pasteNote->setText(
                tr("In GNOME only the Shell may paste into Wayland apps and name the app in front. "
                   "Quillstack's small Shell extension does both from your next login; without it, "
                   "pasting reaches X11 apps only."));
            break;
        case Status::unavailable:
            m_pasteNote->setText(
                tr("This GNOME cannot run Quillstack's Shell extension (it needs GNOME 43 or "
                   "later): Quillstack pastes automatically only into X11 apps (XWayland), and "
                   "copies made in Wayland apps show no app they come from."));
            break;
        }
        return;
    }
    // What it sees of the clipboard depends on whether the compositor offers data control, and where
    // it pastes on whether the compositor offers a keyboard for Wayland windows.
    const OnboardingSession& session = m_services.session;
    // Without shell integration, the text follows two session facts: whether copies come through
    // data control, and whether pasting reaches Wayland windows, giving four texts.
    const bool dataControl = session.clipboard == Platform::ClipboardPath::DataControl;
    if (session.pastesIntoWaylandWindows)
        m_pasteNote->setText(
            dataControl ? tr("In this Wayland session Quillstack keeps every app's copies and pastes "
                             "automatically into Wayland and X11 apps alike.")
                        : tr("In this Wayland session Quillstack sees copies only via XWayland's "
                             "clipboard; it pastes automatically into Wayland and X11 apps alike."));
    else
        m_pasteNote->setText(dataControl ? tr("In this Wayland session Quillstack keeps every app's copies "
                                              "but pastes automatically only "
                                              "into X11 apps (XWayland); elsewhere, you paste.")
                                         : tr("In this Wayland session Quillstack sees copies only via "
                                              "XWayland's clipboard and pastes "
                                              "automatically only into X11 apps; elsewhere, you paste."));
}

void OnboardingView::enableShellExtension() {
    // Asked once: the user's answer is GNOME's setting from now on, and the onboarding does not
    // come back.
    m_shellFailed->setVisible(!m_services.shell || !m_services.shell->enable());
}

void OnboardingView::changeEvent(QEvent* event) {
    // A language change refreshes every text; a window state change, such as minimising, updates
    // whether the clock runs.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::WindowStateChange)
        updateOnScreen();
    QWidget::changeEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // prepare returns early unless the size, corner radius or pixel ratio changed, so most frames
    // only blend the cached pixmaps.
    m_backdrop.prepare(size(), kCornerRadius, devicePixelRatioF());
    // Only the exposed region is passed, so an orb's rim update paints just the rim bands.
    m_backdrop.paint(painter, event->region());
}

void OnboardingView::mousePressEvent(QMouseEvent* event) {
    // m_drag gets each press, move and release first; an event it takes is accepted, and otherwise
    // QWidget's handling runs.
    if (m_drag.press(*this, *event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void OnboardingView::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag.move(*this, *event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void OnboardingView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag.release(*event))
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}
