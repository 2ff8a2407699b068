// The settings window: made once and brought back by the tray menu's "Settings…", its fixed size,
// its title and tab titles in the in-app language, the tab cards' states and motions, and
// screenshots of every page in light and dark.
#include "LiveRestyle.h"
#include "SettingsFixture.h"

#include <App/AppDelegate.h>
#include <App/AppearanceManager.h>
#include <App/Shortcuts.h>
#include <Hotkeys/Hotkeys.h>
#include <Platform/Fakes/FakeSingleInstance.h>
#include <Platform/Fakes/FakeSystemTray.h>
#include <Platform/SessionType.h>
#include <Platform/ShellIntegration.h>
#include <UI/Settings/ApplicationPicker.h>
#include <UI/Settings/PrivacySettingsTab.h>
#include <UI/Settings/SettingsTabButton.h>
#include <UI/Settings/SnippetsSettingsTab.h>

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>

using UI::SettingsTab;
using UI::SettingsView;

namespace {

// Fixture for the window itself: hover sends enter and leave events straight to a card, and
// offCentre measures how far the frame sits from the centre of the screen's available area.
class SettingsWindow : public SettingsFixture {
protected:
    // Events are sent directly instead of moving the real pointer, so hover state does not depend
    // on where the cursor actually is; the enter point (5, 5) lies inside the card, and its global
    // position comes from mapToGlobal.
    void hover(QWidget* widget, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
    }

    // The available area leaves out panels, so centring is measured within the space a window can
    // use.
    QPoint screenCentre() const { return controller->window()->screen()->availableGeometry().center(); }
    // Manhattan distance in pixels between the frame centre and that centre; 0 means exactly
    // centred, and the tests accept up to 10.
    int offCentre() const {
        return (controller->window()->frameGeometry().center() - screenCentre()).manhattanLength();
    }
};

// Drives the real application delegate with a fake tray and single-instance service. The factory
// counts how many windows it builds and keeps a raw pointer to the last one, while the delegate
// owns it through the returned unique_ptr.
TEST_F(SettingsWindow, TheTrayMenuMakesTheWindowOnceAndBringsItBackCentredOnItsTab) {
    Platform::FakeSystemTray tray;
    Platform::FakeSingleInstance instance;
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    int made = 0;
    UI::SettingsWindowController* made1 = nullptr;
    App::AppServices shell;
    shell.defaults = &defaults;
    shell.scheduler = &scheduler;
    shell.instance = &instance;
    shell.tray = &tray;
    // quit does nothing, so no tray choice can end the test run.
    shell.quit = [] {
    };
    // Ownership passes to the delegate; made1 stays valid only as long as the delegate does.
    shell.makeSettingsWindow = [&]() -> std::unique_ptr<App::SettingsWindow> {
        ++made;
        auto window = std::make_unique<UI::SettingsWindowController>(services());
        made1 = window.get();
        return window;
    };
    App::AppDelegate delegate(shell);
    delegate.applicationDidFinishLaunching({QStringLiteral("quillstack")});
    EXPECT_EQ(made, 0) << "nothing is made before it is asked for";

    ASSERT_TRUE(tray.choose(QStringLiteral("Settings…")));
    ASSERT_EQ(made, 1);
    QWidget* window = made1->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Quillstack Settings");
    EXPECT_LE(
        (window->frameGeometry().center() - window->screen()->availableGeometry().center()).manhattanLength(),
        10);
    made1->view()->selectTab(SettingsTab::Privacy);

    // The window is moved to the corner before closing, so its reappearance near the centre shows
    // that it is recentred, not put back where it was.
    window->move(0, 0);
    window->close();
    EXPECT_FALSE(window->isVisible()) << "closing hides";
    ASSERT_TRUE(tray.choose(QStringLiteral("Settings…")));
    EXPECT_EQ(made, 1) << "the same window again";
    EXPECT_TRUE(window->isVisible());
    EXPECT_LE(
        (window->frameGeometry().center() - window->screen()->availableGeometry().center()).manhattanLength(),
        10)
        << "centred again after being moved";
    // Hiding keeps the chosen tab, and the page shown is still Privacy's.
    EXPECT_EQ(made1->view()->tab(), SettingsTab::Privacy) << "the tab chosen before";
    EXPECT_EQ(made1->view()->page()->objectName(), "page.privacy");

    // The history panel's warning about automatic pasting leads to the General page, where the
    // warning explains it: the same window, brought back on that page.
    window->close();
    // Same delegate, same window: this path must reuse it and switch it to General.
    delegate.openGeneralSettings();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(made1->view()->tab(), SettingsTab::General);
    // The page switch may still be moving, so the wait is on the page's object name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made1->view()->page()->objectName() == "page.general"; }, 2000));
}

TEST_F(SettingsWindow, FixedSizeAndClosedByCtrlWAndEscape) {
    open();
    QWidget* window = controller->window();
    EXPECT_EQ(window->size(), QSize(640, 540));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_LE(offCentre(), 10);
    // For each key sequence the window is shown again and must be active before the keys are sent;
    // the sequence must then hide it within a second.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 1000))
            << keys.toString().toStdString();
    }
}

TEST_F(SettingsWindow, TheLanguageChangeRetitlesTheWindowTabsAndPageWhileOpen) {
    open(SettingsTab::Language);
    QStringList english;
    for (SettingsTab tab : SettingsView::tabs())
        english << controller->view()->tabButton(tab)->title();
    EXPECT_EQ(english,
              (QStringList{"General", "Shortcuts", "Snippets", "Appearance", "Privacy", "Language"}));

    // The selection changes at once, but the title follows later, which is why the title is waited
    // for.
    find(QStringLiteral("language.pl"))->click();
    EXPECT_EQ(language.selection(), "pl");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controller->window()->windowTitle() == QStringLiteral("Ustawienia Quillstack"); },
        2000));
    QStringList polish;
    for (SettingsTab tab : SettingsView::tabs())
        polish << controller->view()->tabButton(tab)->title();
    EXPECT_EQ(polish, (QStringList{"Ogólne", "Skróty", "Fragmenty", "Wygląd", "Prywatność", "Język"}));
    EXPECT_TRUE(controller->window()->isVisible()) << "no reopening needed";
    const auto* note = find<QLabel>(QStringLiteral("languageNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Język interfejsu zmienia się od razu — bez ponownego uruchamiania.");

    controller->view()->selectTab(SettingsTab::General);
    finishMotion();
    // Only checks that the text is no longer English, not which Polish wording it has.
    EXPECT_NE(find<QAbstractButton>(QStringLiteral("autoPaste.paste"))->text(), "Paste automatically")
        << "a page built after the change speaks the new language too";
    // Goes back through the tab card, as a user would, then switches back to English.
    find(QStringLiteral("tab.language"))->click();
    finishMotion();
    find(QStringLiteral("language.en"))->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controller->window()->windowTitle() == QStringLiteral("Quillstack Settings"); }, 2000));
    EXPECT_EQ(controller->view()->tabButton(SettingsTab::Privacy)->title(), "Privacy");
}

TEST_F(SettingsWindow, ASelectedCardNeverShowsHoverAndAnUnselectedOneGrows) {
    open(SettingsTab::General);
    UI::SettingsTabButton* selected = controller->view()->tabButton(SettingsTab::General);
    UI::SettingsTabButton* other = controller->view()->tabButton(SettingsTab::Snippets);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_FALSE(other->isSelected());

    hover(selected, true);
    hover(other, true);
    finishMotion();
    EXPECT_DOUBLE_EQ(selected->currentScale(), 1.0) << "the selected card does not grow";
    // A hovered unselected card ends at 1.03 of its size with its hover fully shown, while the
    // selected card stays at 1.0.
    EXPECT_NEAR(other->currentScale(), 1.03, 1e-9);
    EXPECT_DOUBLE_EQ(other->hoverProgress(), 1.0);

    hover(other, false);
    finishMotion();
    EXPECT_DOUBLE_EQ(other->currentScale(), 1.0);
    EXPECT_DOUBLE_EQ(other->hoverProgress(), 0.0);
}

// Runs once with motion and once with Reduce Motion: with it, the new page appears at its final
// geometry and no switch is in progress; without it, the page starts lower and rises.
TEST_F(SettingsWindow, ReduceMotionSwitchesPagesAtOnceButHoverStillFades) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "motion");
        appearanceProvider.setReduceMotion(reduce);
        open(SettingsTab::General);
        const QWidget* before = controller->view()->page();
        const QRect area = before->geometry();
        find(QStringLiteral("tab.snippets"))->click();
        QWidget* after = controller->view()->page();
        EXPECT_NE(after, before);
        EXPECT_EQ(after->objectName(), "page.snippets");
        EXPECT_EQ(controller->view()->isSwitching(), !reduce);
        if (reduce)
            EXPECT_EQ(after->geometry(), area) << "in place at once";
        else
            EXPECT_GT(after->y(), area.y()) << "rising from the bottom edge";
        finishMotion();
        EXPECT_FALSE(controller->view()->isSwitching());

        UI::SettingsTabButton* card = controller->view()->tabButton(SettingsTab::Privacy);
        hover(card, true);
        // Right after entering, the hover has not yet reached 1 in either mode; it must reach 1
        // within a second.
        EXPECT_LT(card->hoverProgress(), 1.0) << "the hover fades in either way";
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->hoverProgress() == 1.0; }, 1000));
        hover(card, false);
        finishMotion();
    }
}

// Closing only hides, so the page with its unsaved edit survives; switching away and back rebuilds
// it from the store, which dropping the edit shows, and the stored title is unchanged.
TEST_F(SettingsWindow, EachSwitchBuildsTheNewPageAfreshWhileClosingKeepsIt) {
    store->addSnippet(QStringLiteral("Signature"), QStringLiteral("Anna"));
    open(SettingsTab::Snippets);
    auto* title = find<QLineEdit>(QStringLiteral("snippetTitle"));
    title->setText(QStringLiteral("Signature, edited"));

    controller->window()->close();
    controller->show();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("snippetTitle"))->text(), "Signature, edited")
        << "closing keeps the page as it was";

    controller->view()->selectTab(SettingsTab::General);
    controller->view()->selectTab(SettingsTab::Snippets);
    finishMotion();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("snippetTitle"))->text(), "Signature")
        << "unsaved edits are gone";
    EXPECT_EQ(store->snippets().first()->snippetTitle(), "Signature");
}

// The ignore list matches the app in front when a copy is made. In a Wayland session the page says
// how Quillstack reads the clipboard there, and that the list sees X11 apps only where the desktop
// does not name the Wayland window in front; the longer footer still fits, in Polish too.
TEST_F(SettingsWindow, PrivacySaysWhatTheIgnoreListSeesInThisSession) {
    // Page switches happen at once, so the footer is read from the page placed in its final
    // position.
    appearanceProvider.setReduceMotion(true);
    const QString always = "Clipboard changes from these apps are never stored.";
    // Each case pairs a clipboard path and whether the desktop names the Wayland app in front with
    // the footer English must show.
    const struct {
        const char* name;
        Platform::ClipboardPath path;
        bool namesWaylandApps;
        QString footer;
    } cases[] = {
        {"an X11 session", Platform::ClipboardPath::X11, false, always},
        {"data control, the app in front named", Platform::ClipboardPath::DataControl, true,
         always + " In this Wayland session Quillstack reads the clipboard through the desktop's data "
                  "control, and the desktop tells which app copied."},
        {"data control, no app named", Platform::ClipboardPath::DataControl, false,
         always + " In this Wayland session Quillstack reads the clipboard through the desktop's data "
                  "control, but the desktop does not tell which Wayland app copied: the "
                  "list applies to X11 apps only."},
        {"XWayland's clipboard only", Platform::ClipboardPath::XWayland, false,
         always + " In this Wayland session Quillstack reads the clipboard of X11 apps (XWayland) and cannot "
                  "tell which Wayland app copied: the list applies to X11 apps only."},
    };
    open(SettingsTab::General);
    // The English pass checks each footer's exact text and that nothing is cut off; the Polish
    // pass only checks the fit, since no Polish text is given here.
    for (const bool inPolish : {false, true}) {
        if (inPolish) {
            controller->view()->selectTab(SettingsTab::Language);
            finishMotion();
            find(QStringLiteral("language.pl"))->click();
            finishMotion();
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inPolish ? " (Polish)" : ""));
            // Set before the page is rebuilt, so the new page reads this session.
            Platform::setClipboardSession({c.path, c.namesWaylandApps});
            // Each switch builds the page afresh.
            controller->view()->selectTab(SettingsTab::General);
            controller->view()->selectTab(SettingsTab::Privacy);
            finishMotion();
            QStringList texts;
            for (const QLabel* label : controller->window()->findChildren<QLabel*>())
                texts << label->text();
            if (!inPolish) {
                EXPECT_TRUE(texts.contains(c.footer)) << texts.join(u'|').toStdString();
            }
            EXPECT_EQ(LiveRestyle::clippedTexts(*controller->window()).join(u'\n').toStdString(), "");
        }
    }
    // Back to the default session, so the next part starts from it.
    Platform::setClipboardSession({});

    // In GNOME, the extension names the app that copied once it runs.
    const QString gnome = always +
                          " In this GNOME session Quillstack cannot tell which Wayland app copied until "
                          "its GNOME Shell extension runs: the list applies to X11 apps only.";
    // XWayland with no app named: the case in which the GNOME extension's status decides the
    // footer.
    Platform::setClipboardSession({Platform::ClipboardPath::XWayland, false});
    // A running extension leaves only the base sentence; waiting for login and not enabled both
    // give the GNOME footer.
    for (const auto& [status, footer] : {std::pair{Platform::ShellIntegration::Status::running, always},
                                         std::pair{Platform::ShellIntegration::Status::waitsForLogin, gnome},
                                         std::pair{Platform::ShellIntegration::Status::notEnabled, gnome}}) {
        Platform::FakeShellIntegration extension;
        extension.current = status;
        // The fixture points at this local fake; the window is destroyed and the pointer cleared
        // at the end of each pass, while the fake still exists.
        shell = &extension;
        // The first part left Polish selected; English is needed for the exact footer comparison.
        language.setSelection(QStringLiteral("en"));
        controller.reset();
        open(SettingsTab::Privacy);
        QStringList texts;
        for (const QLabel* label : controller->window()->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(footer)) << texts.join(u'|').toStdString();
        controller.reset();
        shell = nullptr;
    }
    Platform::setClipboardSession({});
}

// Every page in light and dark, for a person to look at.
// Polish words are longer: after a live switch every text on every page still fits its label,
// the Language page's three-line card included.
TEST_F(SettingsWindow, EveryTextFitsOnEveryPageInPolish) {
    // Page switches without motion, so each page is measured in its final place.
    appearanceProvider.setReduceMotion(true);
    open(SettingsTab::Language);
    find(QStringLiteral("language.pl"))->click();
    finishMotion();
    // The page that made the switch: the desktop-language card holds its wrapped detail.
    const auto* systemCard = find<QWidget>(QStringLiteral("language.system"));
    // Each label's rectangle, mapped into the card's coordinates, must lie wholly inside the card,
    // which catches a wrapped detail that runs past the bottom.
    for (const QLabel* label : systemCard->findChildren<QLabel*>()) {
        const QRect inCard(label->mapTo(systemCard, QPoint(0, 0)), label->size());
        EXPECT_TRUE(systemCard->rect().contains(inCard)) << label->text().toStdString();
    }
    EXPECT_EQ(LiveRestyle::clippedTexts(*controller->window()).join(u'\n').toStdString(), "") << "language";
    // Every page is built after the switch to Polish and must show no clipped text.
    for (const SettingsTab tab : SettingsView::tabs()) {
        controller->view()->selectTab(tab);
        finishMotion();
        EXPECT_EQ(LiveRestyle::clippedTexts(*controller->window()).join(u'\n').toStdString(), "")
            << SettingsView::rawValue(tab).toStdString();
    }
}

// Screenshot setup: a temporary XDG tree with two apps and drawn icons, an ignore list naming both
// plus an id without a desktop file, three snippets, and the warnings for automatic pasting and a
// held shortcut, so every state shows in the pictures.
TEST_F(SettingsWindow, Screenshots) {
    QTemporaryDir xdg;
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_DIRS", xdg.path().toUtf8());
    qputenv("XDG_DATA_HOME", xdg.filePath(QStringLiteral("home")).toUtf8());
    // Draws a coloured rounded square with a white dot at 64 × 64, saves it as PNG and writes a
    // desktop entry whose Icon key gives that file's absolute path.
    const auto installApp = [&](const QString& id, const QString& name, QColor color) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(22, 22, 20, 20));
        painter.end();
        // XDG_DATA_DIRS is the temporary root itself, so entries under its applications directory
        // are found as system entries.
        QDir().mkpath(xdg.filePath(QStringLiteral("applications")));
        const QString iconPath = xdg.filePath(id + QStringLiteral(".png"));
        icon.save(iconPath);
        QFile file(xdg.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\nExec=true\n")
                       .arg(name, iconPath)
                       .toUtf8());
    };
    installApp(QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), QColor(108, 170, 80));
    installApp(QStringLiteral("bitwarden"), QStringLiteral("Bitwarden"), QColor(23, 93, 220));
    // The third id has no desktop file, so its row shows how an app that is gone looks.
    defaults.setValue(App::SettingsKeys::ignoredBundleIDs,
                      QJsonArray{"bitwarden", "org.keepassxc.KeePassXC", "com.1password.1password"});
    store->addSnippet(QStringLiteral("Address"), QStringLiteral("ul. Długa 12/4\n00-238 Warszawa"));
    store->addSnippet(QStringLiteral("Meeting link"), QStringLiteral("https://meet.example.org/weekly-sync"));
    store->addSnippet(QStringLiteral("Signature"),
                      QStringLiteral("Kind regards,\nAnna Kowalska\nRelease engineering"));
    defaults.setValue(App::SettingsKeys::windowPosition, QStringLiteral("cursor"));
    // Automatic pasting unavailable and one shortcut held elsewhere, so the warnings show too.
    trusted = false;
    // This shortcut is marked refused and held elsewhere in the fake before its handler is
    // registered, so the attempt to take it fails and the Shortcuts page shows the conflict.
    const Hotkeys::Shortcut held(Hotkeys::Key::v, Hotkeys::ModifierFlag::Option |
                                                      Hotkeys::ModifierFlag::Shift |
                                                      Hotkeys::ModifierFlag::Command);
    hotkeys->refused.insert(held);
    hotkeys->takenElsewhere.insert(held);
    Hotkeys::onKeyUp(App::libraryName(App::Shortcuts::pastePlainText), [] {});
    appearanceProvider.setReduceMotion(true);

    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    // The body runs once for each look, with the suffix naming that look in the file names.
    inEveryLook([&](const QString& suffix) {
        for (SettingsTab tab : SettingsView::tabs()) {
            controller->view()->selectTab(tab);
            finishMotion();
            const QString path =
                QStringLiteral("%1/settings-%2-%3.png").arg(directory, SettingsView::rawValue(tab), suffix);
            EXPECT_TRUE(controller->window()->grab().save(path)) << path.toStdString();
        }
        // The windows the Privacy page opens: the application picker and a confirmation.
        controller->view()->selectTab(SettingsTab::Privacy);
        auto& privacy = page<UI::PrivacySettingsTab>();
        // The picker is opened through the page directly, and it is grabbed only after it is
        // exposed and at rest.
        UI::ApplicationPicker* picker = privacy.openPicker();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        EXPECT_TRUE(Settle::untilAtRest({picker}));
        EXPECT_TRUE(
            picker->grab().save(QStringLiteral("%1/settings-privacy-picker-%2.png").arg(directory, suffix)));
        // The picker is closed before the erase question opens, so only one dialog is shown at a
        // time.
        picker->reject();
        find(QStringLiteral("eraseAllData"))->click();
        QMessageBox* question = dialog();
        ASSERT_NE(question, nullptr);
        // Both the question and the window behind it must stop moving before the grab.
        EXPECT_TRUE(Settle::untilAtRest({question, controller->window()}));
        EXPECT_TRUE(
            question->grab().save(QStringLiteral("%1/settings-privacy-erase-%2.png").arg(directory, suffix)));
        // Cancelled, so nothing is erased and the next look starts from the same data.
        answer(QStringLiteral("cancel"));

        // The Privacy page of Wayland sessions, which says what the ignore list can see there.
        for (const auto& [name, path, named] :
             {std::tuple{"data-control", Platform::ClipboardPath::DataControl, true},
              std::tuple{"data-control-unnamed", Platform::ClipboardPath::DataControl, false},
              std::tuple{"xwayland", Platform::ClipboardPath::XWayland, false}}) {
            // The page is rebuilt by switching away and back; a fixed wait of 150 ms is used
            // instead of finishMotion.
            Platform::setClipboardSession({path, named});
            controller->view()->selectTab(SettingsTab::General);
            controller->view()->selectTab(SettingsTab::Privacy);
            QTest::qWait(150);
            const QString wayland = QStringLiteral("%1/settings-privacy-wayland-%2-%3.png")
                                        .arg(directory, QLatin1String(name), suffix);
            EXPECT_TRUE(controller->window()->grab().save(wayland)) << wayland.toStdString();
        }
        Platform::setClipboardSession({});

        // The General and Privacy pages of a GNOME session, as they tell of Quillstack's Shell
        // extension: not yet enabled (with the offer), waiting for the next login, running.
        {
            // The session type is set to wayland only for this block and put back afterwards.
            const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
            qputenv("XDG_SESSION_TYPE", "wayland");
            Platform::setClipboardSession({Platform::ClipboardPath::XWayland, false});
            for (const auto& [name, status] :
                 {std::pair{"not-enabled", Platform::ShellIntegration::Status::notEnabled},
                  std::pair{"waits-for-login", Platform::ShellIntegration::Status::waitsForLogin},
                  std::pair{"running", Platform::ShellIntegration::Status::running}}) {
                Platform::FakeShellIntegration extension;
                extension.current = status;
                shell = &extension;
                // A new window is built for each status, so both pages read the fake the fixture
                // now points at.
                controller.reset();
                for (const SettingsTab tab : {SettingsTab::General, SettingsTab::Privacy}) {
                    open(tab);
                    // The General page's GNOME section is at its end.
                    if (auto* form = qobject_cast<QScrollArea*>(controller->view()->page()))
                        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
                    const QString shot =
                        QStringLiteral("%1/settings-%2-gnome-%3-%4.png")
                            .arg(directory, SettingsView::rawValue(tab), QLatin1String(name), suffix);
                    EXPECT_TRUE(controller->window()->grab().save(shot)) << shot.toStdString();
                }
                // The window goes first, then the pointer is cleared, before the fake goes out of
                // scope.
                controller.reset();
                shell = nullptr;
            }
            Platform::setClipboardSession({});
            qputenv("XDG_SESSION_TYPE", savedType);
        }
        // The Shortcuts page in GNOME's Wayland session: custom shortcuts, and without its settings
        // daemon.
        for (const auto& [name, session] :
             {std::pair{"gnome", App::ShortcutSession{App::ShortcutService::gnomeCustomShortcuts, true}},
              std::pair{"gnome-without-settings-daemon",
                        App::ShortcutSession{App::ShortcutService::x11Grabs, true,
                                             App::GnomeShortcutsLack::settingsDaemon}}}) {
            // The shortcut session is read when the window is built, hence the reset before
            // opening.
            shortcutSession = session;
            controller.reset();
            open(SettingsTab::Shortcuts);
            const QString shot =
                QStringLiteral("%1/settings-shortcuts-%2-%3.png").arg(directory, QLatin1String(name), suffix);
            EXPECT_TRUE(controller->window()->grab().save(shot)) << shot.toStdString();
        }
        // Default session and a fresh window on General for the shots that follow.
        shortcutSession = {};
        controller.reset();
        open(SettingsTab::General);

        // The General page of a Wayland session whose compositor offers no keyboard for Wayland
        // windows, which says that automatic pasting reaches X11 apps only.
        {
            const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
            qputenv("XDG_SESSION_TYPE", "wayland");
            // Switching away and back builds General again while XDG_SESSION_TYPE reads wayland.
            controller->view()->selectTab(SettingsTab::Privacy);
            controller->view()->selectTab(SettingsTab::General);
            finishMotion();
            const QString general =
                QStringLiteral("%1/settings-general-wayland-%2.png").arg(directory, suffix);
            EXPECT_TRUE(controller->window()->grab().save(general)) << general.toStdString();
            qputenv("XDG_SESSION_TYPE", savedType);
        }

        // A save refused for good: another program deleted the snippet's row meanwhile.
        controller->view()->selectTab(SettingsTab::Snippets);
        finishMotion();
        // An edit is left unsaved before the row behind it is deleted.
        find<QLineEdit>(QStringLiteral("snippetTitle"))->setText(QStringLiteral("Signature (work)"));
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("screenshot-other"));
            other.setDatabaseName(dir.filePath(QStringLiteral("data/history.sqlite")));
            ASSERT_TRUE(other.open());
            // A second connection deletes the snippet's row by its stored title, so the pending
            // save points at a row that no longer exists.
            EXPECT_TRUE(QSqlQuery(other).exec(
                QStringLiteral("DELETE FROM ClipboardItem WHERE snippetTitle = 'Signature'")));
            other.close();
        }
        // Called after the handle has gone out of scope, so no copy of the connection is left
        // open.
        QSqlDatabase::removeDatabase(QStringLiteral("screenshot-other"));
        page<UI::SnippetsSettingsTab>().save();
        // The page must report the refused save before the shot is taken.
        EXPECT_TRUE(page<UI::SnippetsSettingsTab>().showsSaveFailure());
        finishMotion();
        EXPECT_TRUE(controller->window()->grab().save(
            QStringLiteral("%1/settings-snippets-save-failed-%2.png").arg(directory, suffix)));
        // The next look starts from the same snippets.
        store->addSnippet(QStringLiteral("Signature"),
                          QStringLiteral("Kind regards,\nAnna Kowalska\nRelease engineering"));
    });
    // The XDG variables are restored once, after every look has run.
    qputenv("XDG_DATA_DIRS", savedDirs);
    qputenv("XDG_DATA_HOME", savedHome);
}

} // namespace
