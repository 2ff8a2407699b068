// The General page over the real settings file and history store: the limit trims at once, the
// login switch calls the autostart service once per change, the window-position cards and the
// paste choice are stored as they are clicked, and the warning shows exactly while automatic
// pasting cannot work.
#include "SettingsFixture.h"

#include <Platform/SessionType.h>
#include <UI/Design/QSChoiceCard.h>
#include <UI/Design/WheelGuard.h>
#include <UI/Settings/AppearanceSettingsTab.h>
#include <UI/Settings/GeneralSettingsTab.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using UI::SettingsTab;

namespace {

// Adds helpers that fill the store and reach the General page's controls.
class SettingsGeneral : public SettingsFixture {
protected:
    // Each text gets its own dedupe key so none are merged. Texts run from "clip 0" to "clip
    // count-1", added oldest first.
    void addTexts(int count) {
        for (int i = 0; i < count; ++i) {
            NewClipboardItem text;
            text.plainText = QStringLiteral("clip %1").arg(i);
            text.dedupeKey = QStringLiteral("txt:%1").arg(i);
            store->add(ClipboardItem::make(text));
        }
    }

    int unpinnedTexts() const {
        int count = 0;
        for (const ClipboardItemPtr& item : store->items())
            count += item->type() == ItemType::text && !item->isPinned();
        return count;
    }

    void chooseLimit(int limit) {
        auto* combo = find<QComboBox>(QStringLiteral("historyLimit"));
        // Picks the entry whose item data equals `limit`. A limit not in the list gives index -1,
        // which leaves no entry chosen.
        combo->setCurrentIndex(combo->findData(limit));
    }

    QWidget* warning() { return find<QWidget>(QStringLiteral("accessibilityWarning")); }
};

TEST_F(SettingsGeneral, LoweringTheLimitTrimsAtOnceAndRaisingItDeletesNothing) {
    defaults.setValue(App::SettingsKeys::historyLimit, 500);
    NewClipboardItem pinned;
    pinned.plainText = QStringLiteral("oldest, pinned");
    pinned.dedupeKey = QStringLiteral("txt:pinned");
    store->add(ClipboardItem::make(pinned));
    // The store holds only one item here, so the first item is the one just added.
    store->togglePin(store->items().first());
    store->addSnippet(QStringLiteral("Signature"), QStringLiteral("Anna"));
    addTexts(25);
    open(SettingsTab::General);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("historyLimit"))->currentText(), "500");

    // Starting from 25 unpinned texts, 20 remain: "clip 5" to "clip 24". With the two entries the
    // limit leaves alone, 22 items are counted below.
    chooseLimit(20);
    EXPECT_EQ(defaults.intValue(App::SettingsKeys::historyLimit), 20);
    EXPECT_EQ(unpinnedTexts(), 20) << "trimmed at once";
    // Items are listed newest first, so the first is the last text added.
    EXPECT_EQ(store->items().first()->plainText(), "clip 24") << "the newest stay";
    EXPECT_EQ(store->snippets().size(), 1) << "snippets are never trimmed";
    EXPECT_EQ(store->items().size(), 22) << "nor pinned items";

    // Raising the limit brings nothing back and deletes nothing: the count stays at 22.
    chooseLimit(1000);
    EXPECT_EQ(defaults.intValue(App::SettingsKeys::historyLimit), 1000);
    EXPECT_EQ(store->items().size(), 22);
}

TEST_F(SettingsGeneral, TheLoginSwitchCallsTheAutostartServiceOncePerChange) {
    open(SettingsTab::General);
    auto* toggle = find(QStringLiteral("launchAtLogin"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(loginCalls.isEmpty()) << "opening the page changes nothing";

    // Two clicks make two separate changes, so the service sees true and then false.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(loginCalls, (QList<bool>{true, false}));
    // The fallback is true, so reading false shows that false was really stored.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("launchAtLogin"), true));

    // A page built again reads the stored choice and calls nothing.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Switching away and back rebuilds the General page from the stored value. The call list stays
    // at three, showing that building the page calls nothing.
    controller->view()->selectTab(SettingsTab::Privacy);
    controller->view()->selectTab(SettingsTab::General);
    finishMotion();
    EXPECT_TRUE(find(QStringLiteral("launchAtLogin"))->isChecked());
    EXPECT_EQ(loginCalls, (QList<bool>{true, false, true}));
}

TEST_F(SettingsGeneral, AFailedAutostartChangeIsSaidBesideTheSwitch) {
    loginSucceeds = false;
    open(SettingsTab::General);
    auto* toggle = find(QStringLiteral("launchAtLogin"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("loginItemError"))->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The switch keeps the requested state even though the service failed. The next change that
    // succeeds hides the error again.
    EXPECT_TRUE(toggle->isChecked()) << "the switch keeps the user's choice";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("loginItemError"))->isVisible());
    loginSucceeds = true;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("loginItemError"))->isVisible());
}

TEST_F(SettingsGeneral, TheWarningShowsExactlyWhileSyntheticInputIsUnavailable) {
    struct Case {
        bool trusted;
        bool autoPaste;
    };
    // Covers all four pairings. The window is rebuilt each time so it reads the new `trusted`
    // flag. The warning follows only `trusted`, and the paste radio mirrors the stored
    // `autoPaste`.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(
            QStringLiteral("trusted %1, autoPaste %2").arg(c.trusted).arg(c.autoPaste).toStdString());
        controller.reset();
        trusted = c.trusted;
        defaults.setValue(App::SettingsKeys::autoPaste, c.autoPaste);
        open(SettingsTab::General);
        EXPECT_EQ(warning()->isVisible(), !c.trusted);
        EXPECT_EQ(find<QRadioButton>(QStringLiteral("autoPaste.paste"))->isChecked(), c.autoPaste);
    }
    // The check runs again as settings change on the page.
    trusted = true;
    // The last case left `trusted` false with the warning shown. With `trusted` set true, one
    // click on "paste" both stores the choice and re-runs the check, which hides the warning.
    find(QStringLiteral("autoPaste.paste"))->click();
    EXPECT_FALSE(warning()->isVisible());
    EXPECT_TRUE(defaults.boolValue(App::SettingsKeys::autoPaste, false));
}

// In a Wayland session whose compositor offers no keyboard for Wayland windows, the paste choice
// says that automatic pasting reaches X11 apps only; where it does, and in an X11 session, it says
// nothing of the kind.
TEST_F(SettingsGeneral, TheWaylandNoteShowsWhereOnlyX11AppsArePastedInto) {
    // Compared exactly with each label's text, so any change to this wording must be mirrored
    // here.
    const QString note = "In this Wayland session, automatic pasting reaches only apps that run on X11 "
                         "(XWayland). In other apps the item is copied, and you paste it yourself.";
    struct Case {
        const char* sessionType;
        bool pastesIntoWaylandWindows;
        bool noted;
    };
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    const QByteArray savedDisplay = qgetenv("WAYLAND_DISPLAY");
    // Cleared so that this variable cannot sway the result; only XDG_SESSION_TYPE and the paste
    // flag vary across the cases.
    qunsetenv("WAYLAND_DISPLAY");
    for (const Case c :
         {Case{"wayland", false, true}, Case{"wayland", true, false}, Case{"x11", false, false}}) {
        SCOPED_TRACE(std::string(c.sessionType) +
                     (c.pastesIntoWaylandWindows ? ", Wayland windows pasted into" : ""));
        qputenv("XDG_SESSION_TYPE", c.sessionType);
        // A process-wide flag, set before the window is built and put back to false after the
        // loop.
        Platform::setPastesIntoWaylandWindows(c.pastesIntoWaylandWindows);
        controller.reset();
        open(SettingsTab::General);
        bool shown = false;
        for (const QLabel* label : controller->window()->findChildren<QLabel*>())
            shown = shown || (label->isVisible() && label->text() == note);
        EXPECT_EQ(shown, c.noted);
    }
    Platform::setPastesIntoWaylandWindows(false);
    qputenv("XDG_SESSION_TYPE", savedType);
    // WAYLAND_DISPLAY is restored only when it had a value before the test.
    if (!savedDisplay.isEmpty())
        qputenv("WAYLAND_DISPLAY", savedDisplay);
}

// In GNOME a section says whether Quillstack's Shell extension runs, or what waits for it, and offers
// to enable it while it is not enabled; the page follows the extension as it starts or goes. The
// Wayland note under the paste choice is the section's to say there.
TEST_F(SettingsGeneral, InGnomeTheShellSectionTellsOfTheExtensionAndOffersToEnableIt) {
    using Status = Platform::ShellIntegration::Status;
    const QString waylandNote =
        "In this Wayland session, automatic pasting reaches only apps that run on X11 "
        "(XWayland). In other apps the item is copied, and you paste it yourself.";
    const QString notEnabled =
        "GNOME lets only its Shell paste into Wayland apps and tell which app is in front: "
        "Quillstack's small extension does both. Without it, automatic pasting reaches "
        "only apps that run on X11 (XWayland).";
    const QString waits =
        "GNOME starts the extension at your next login. Until then, automatic pasting reaches "
        "only apps that run on X11 (XWayland).";
    // `state` is the short status label and `footer` the explanation. The not-enabled case has no
    // status label, so its check is skipped.
    const struct {
        Status status;
        QString state;
        QString footer;
    } cases[] = {
        {Status::running, "On",
         "Tells Quillstack which app is in front, and pastes into Wayland apps for it."},
        {Status::waitsForLogin, "Starts at next login", waits},
        {Status::notEnabled, {}, notEnabled},
        {Status::unavailable, "Not available",
         "The extension needs GNOME 43 or later. Automatic pasting reaches only apps that run on X11 "
         "(XWayland)."},
    };
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    const auto labelShows = [this](const QString& text) {
        const QList<QLabel*> labels = controller->window()->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            // `isVisibleTo` judges visibility within the window alone, regardless of whether the
            // window is shown at the moment.
            return label->isVisibleTo(controller->window()) && label->text() == text;
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.footer.toStdString());
        // The fake lives for one iteration only. `shell` is cleared and the window destroyed
        // before it goes out of scope.
        Platform::FakeShellIntegration gnome;
        gnome.current = c.status;
        shell = &gnome;
        controller.reset();
        open(SettingsTab::General);
        auto* enable = find(QStringLiteral("enableShellExtension"));
        EXPECT_EQ(enable->isVisibleTo(controller->window()), c.status == Status::notEnabled);
        if (!c.state.isEmpty()) {
            EXPECT_TRUE(labelShows(c.state));
        }
        EXPECT_TRUE(labelShows(c.footer));
        EXPECT_FALSE(labelShows(waylandNote));
        // The status changes while the window is open: the page must switch to the running footer
        // and hide the button without being rebuilt.
        gnome.setStatus(Status::running);
        EXPECT_TRUE(labelShows(cases[0].footer));
        EXPECT_FALSE(enable->isVisibleTo(controller->window()));
        controller.reset();
        shell = nullptr;
    }

    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "enabled" : "refused");
        Platform::FakeShellIntegration gnome;
        gnome.enableWorks = works;
        shell = &gnome;
        controller.reset();
        open(SettingsTab::General);
        // One click makes exactly one enable request. Success shows the "next login" text; refusal
        // shows the error instead.
        find(QStringLiteral("enableShellExtension"))->click();
        EXPECT_EQ(gnome.enableCalls, 1);
        EXPECT_EQ(labelShows(waits), works);
        EXPECT_EQ(labelShows("The extension could not be enabled."), !works);
        controller.reset();
        shell = nullptr;
    }

    // Elsewhere there is no such section.
    open(SettingsTab::General);
    EXPECT_EQ(controller->window()->findChild<QWidget*>(QStringLiteral("gnomeShell")), nullptr);
    qputenv("XDG_SESSION_TYPE", savedType);
}

TEST_F(SettingsGeneral, PositionCardsShowAndStoreTheStoredChoice) {
    struct Case {
        const char* stored;
        QStringList selected;
    };
    // An unknown stored value such as "somewhere" selects no card.
    const Case cases[] = {{"center", {"center"}}, {"input", {"input"}}, {"somewhere", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        controller.reset();
        defaults.setValue(App::SettingsKeys::windowPosition, QString::fromLatin1(c.stored));
        open(SettingsTab::General);
        QStringList selected;
        for (const char* id : {"center", "cursor", "input"}) {
            if (find<QSChoiceCard>(QStringLiteral("position.") + QLatin1String(id))->isSelected())
                selected << QString::fromLatin1(id);
        }
        EXPECT_EQ(selected, c.selected);
    }
    // A click stores "cursor" and moves the selection, so the previously selected "input" card is
    // no longer selected.
    QTest::mouseClick(find(QStringLiteral("position.cursor")), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue(App::SettingsKeys::windowPosition), "cursor");
    EXPECT_TRUE(find<QSChoiceCard>(QStringLiteral("position.cursor"))->isSelected());
    EXPECT_FALSE(find<QSChoiceCard>(QStringLiteral("position.input"))->isSelected());
}

// The wheel over a value control on a scrolling page scrolls the page and leaves the value alone
// (a lower history limit would delete clips at once); once the control has the keyboard focus, the
// wheel changes its value.
TEST_F(SettingsGeneral, TheWheelChangesAValueOnlyWithFocusAndOtherwiseScrollsThePage) {
    defaults.setValue(App::SettingsKeys::historyLimit, 200);
    // Sixty texts fit under a limit of 200, so a lowered limit would visibly delete some. The item
    // count checked below shows that none were deleted.
    addTexts(60);
    struct Case {
        const char* control;
        std::function<std::unique_ptr<UI::SettingsForm>()> page;
        std::function<QVariant(QWidget*)> value;
    };
    // Each page is built alone as a SettingsForm so it can be sized small enough to scroll. Each
    // case reads its control's value in the way that suits the control's type.
    const Case cases[] = {
        {"historyLimit", [this] { return std::make_unique<UI::GeneralSettingsTab>(services()); },
         [](QWidget* w) {
             return static_cast<QComboBox*>(w)->currentData();
         }},
        {"previewFontSize", [this] { return std::make_unique<UI::AppearanceSettingsTab>(services()); },
         [](QWidget* w) {
             return QVariant(static_cast<QAbstractSlider*>(w)->value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::unique_ptr<UI::SettingsForm> page = c.page();
        page->resize(560, 160);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        auto* control = page->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        QScrollBar* scroll = page->verticalScrollBar();
        ASSERT_GT(scroll->maximum(), 0) << "the page scrolls";
        // Scrolled halfway, so the page can move both down and up from here.
        scroll->setValue(scroll->maximum() / 2);
        const auto wheel = [&](int notches) {
            const QPointF inside = QRectF(control->rect()).center();
            // An angle delta of 120 is one wheel notch in Qt; a negative delta scrolls down. The
            // event goes straight to the control at its centre.
            QWheelEvent event(inside, control->mapToGlobal(inside), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &event);
        };

        // The page takes the focus, so the first wheel events reach a control that does not have
        // it.
        page->setFocus();
        ASSERT_FALSE(control->hasFocus());
        const QVariant before = c.value(control);
        const int scrolled = scroll->value();
        wheel(-1);
        EXPECT_EQ(c.value(control), before) << "the value stays";
        EXPECT_GT(scroll->value(), scrolled) << "the page scrolls down";
        wheel(1);
        EXPECT_EQ(scroll->value(), scrolled) << "and up again";
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
        EXPECT_EQ(store->items().size(), 60) << "nothing is trimmed";

        // With the focus, one notch down changes the value while the page stays where it was.
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        wheel(-1);
        EXPECT_NE(c.value(control), before) << "with focus the wheel changes the value";
        EXPECT_EQ(scroll->value(), scrolled);
    }
}

// Every value control on every page is guarded so.
TEST_F(SettingsGeneral, EveryValueControlOfEveryPageIsGuardedAgainstThePassingWheel) {
    // Visits every tab and checks every combo box, slider and spin box on its page for the guard.
    // A failure names the tab and the control.
    for (SettingsTab tab : UI::SettingsView::tabs()) {
        open(tab);
        for (QWidget* control : controller->view()->page()->findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSlider*>(control) ||
                qobject_cast<QAbstractSpinBox*>(control)) {
                // A scroll area's own scroll bars are what the wheel is for.
                if (qobject_cast<QScrollBar*>(control))
                    continue;
                EXPECT_TRUE(WheelGuard::isApplied(*control)) << UI::SettingsView::rawValue(tab).toStdString()
                                                             << ": " << control->objectName().toStdString();
            }
        }
    }
}

} // namespace

namespace {

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            // Converts an sRGB channel in 0..1 to linear light before the weighted sum.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance goes on top, so the ratio runs from 1 to 21. Black on white gives (1 +
    // 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour at the centre of a radio button's indicator, as drawn.
QColor indicatorCentre(QRadioButton& radio) {
    QStyleOptionButton option;
    // The option takes its state, palette and layout direction from the button, so the indicator
    // rectangle matches what is drawn.
    option.initFrom(&radio);
    const QRect indicator = radio.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio);
    // The rectangle is in widget coordinates, the same as the grabbed image, so its centre reads
    // the indicator's middle pixel.
    return radio.grab().toImage().pixelColor(indicator.center());
}

} // namespace

// The chosen radio button is told from the other at a glance in either scheme, also after a switch
// of the scheme while the page is open.
TEST_F(SettingsGeneral, TheChosenRadioButtonStandsOutInEitherSchemeAfterALiveSwitch) {
    open(SettingsTab::General);
    auto* chosen = find<QRadioButton>(QStringLiteral("autoPaste.paste"));
    auto* other = find<QRadioButton>(QStringLiteral("autoPaste.copy"));
    // The registered defaults choose automatic pasting, so this radio is the checked one.
    ASSERT_TRUE(chosen->isChecked());
    // Dark, light, dark switches the scheme both ways while the page stays open.
    for (const char* scheme : {"dark", "light", "dark"}) {
        defaults.setValue(App::SettingsKeys::appearance, QString::fromLatin1(scheme));
        appearance.apply();
        EXPECT_TRUE(Settle::untilAtRest({controller->window()}));
        // Waits for the repaint to reach the new colours; the check below still fails and prints
        // both colours if it never does.
        Settle::waitUntil([&] { return contrast(indicatorCentre(*chosen), indicatorCentre(*other)) >= 3.0; });
        const QColor dot = indicatorCentre(*chosen);
        const QColor empty = indicatorCentre(*other);
        EXPECT_GE(contrast(dot, empty), 3.0)
            << scheme << ": " << dot.name().toStdString() << " on " << empty.name().toStdString();
    }
}
