// The onboarding window offscreen: its flow, its motion under a manual clock and Reduce Motion,
// the trust poll, the shortcut texts, the live language change, and screenshots of every step.
#include "LiveRestyle.h"
#include "Settle.h"

#include <App/AppDelegate.h>
#include <App/AppearanceManager.h>
#include <Capture/DefaultSettings.h>
#include <Hotkeys/Hotkeys.h>
#include <Platform/Fakes/FakeAppearanceProvider.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeShellIntegration.h>
#include <Platform/Fakes/FakeSingleInstance.h>
#include <Platform/Fakes/FakeSystemTray.h>
#include <Platform/UserDefaults.h>
#include <UI/Design/KeyNotation.h>
#include <UI/Design/Motion.h>
#include <UI/Onboarding/Backdrop.h>
#include <UI/Onboarding/OnboardingWidgets.h>
#include <UI/Onboarding/OnboardingWindowController.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVariantAnimation>

#include <Platform/SessionType.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Every service the controller gets is a lambda over this fixture's fields, read each time it is
// called, so a test changes `trusted`, `keys`, `trayAvailable` or `shortcutSession` and the window
// sees the new value at its next trust poll or build. All timed behaviour runs on the fake
// scheduler, so the tests move time by hand with `scheduler.advance`.
class OnboardingTest : public ::testing::Test {
protected:
    // Motion reads Reduce Motion from this fake for as long as the test runs; TearDown clears the
    // pointer so nothing reads the fixture's fake after the fixture is gone.
    void SetUp() override { QS::Motion::setAppearanceProvider(&appearance); }
    void TearDown() override { QS::Motion::setAppearanceProvider(nullptr); }

    // Builds a fresh set of services for each controller. The lambdas capture `this`, so a later
    // change to `trusted` reaches an open window. `session` and `shell` are copied here instead,
    // so a test must set them before makeController for them to take effect.
    OnboardingServices services() {
        OnboardingServices made;
        made.scheduler = &scheduler;
        made.accessibilityTrusted = [this] {
            return trusted;
        };
        made.showHistoryKeys = [this] {
            return keys;
        };
        made.systemTrayAvailable = [this] {
            return trayAvailable;
        };
        made.shortcutSession = [this] {
            return shortcutSession;
        };
        // Counts every relaunch request and answers with `relaunchSucceeds`, so the restart test
        // can check both how often a relaunch was asked for and what the view shows when it fails.
        made.relaunch = [this] {
            ++relaunches;
            return relaunchSucceeds;
        };
        made.session = session;
        made.shell = shell;
        return made;
    }

    // The finish callback only counts, so tests can tell "not finished" (0) from "finished once"
    // (1). Translucency defaults to on; the centring test also builds the opaque window, which is
    // masked to the card's shape.
    std::unique_ptr<UI::OnboardingWindowController> makeController(bool translucent = true) {
        return std::make_unique<UI::OnboardingWindowController>([this] { ++finished; }, services(),
                                                                translucent);
    }

    // Shows the window, in front, and lets its entrance run to the end.
    OnboardingView& open(UI::OnboardingWindowController& controller) {
        // The window must be active and not just exposed, because pressReturn sends its key to the
        // window and needs keyboard focus there.
        controller.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(controller.window()));
        // One second covers the whole entrance traced in TheEntranceAndEachStep…: icon at 50 ms,
        // rows at 280, 380 and 480 ms, pulse from 800 ms. Tests that use open therefore start with
        // everything revealed.
        scheduler.advance(1s);
        return *controller.view();
    }

    // Looks a button up by object name anywhere in the view, on any step. It returns null for an
    // unknown name, and the callers dereference the result, so every name used must exist.
    static QAbstractButton* button(const OnboardingView& view, const char* name) {
        return view.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Sends Return to the window rather than to a button. The test then checks that it presses the
    // primary button wherever the focus is.
    static void pressReturn(UI::OnboardingWindowController& controller) {
        QTest::keyClick(controller.window(), Qt::Key_Return);
    }

    // Every text the view shows, labels and drawn pieces alike.
    static QStringList texts(const OnboardingView& view) {
        // Gathers texts from every step, visible or not, in findChildren order. The translation
        // tests compare two such lists index by index, which works only because the same widgets
        // come back in the same order both times.
        QStringList all;
        for (const QLabel* label : view.findChildren<QLabel*>())
            all << label->text();
        for (const auto* row : view.findChildren<Onboarding::FeatureRow*>())
            all << row->text();
        for (const auto* hint : view.findChildren<Onboarding::HintCard*>())
            all << hint->text();
        for (const auto* badge : view.findChildren<Onboarding::StatusBadge*>())
            all << badge->text();
        for (const auto* button : view.findChildren<QAbstractButton*>())
            all << button->text();
        return all;
    }

    // The labels and drawn pieces visible on the current step.
    static bool showsText(const OnboardingView& view, const QString& text) {
        // Only widgets visible within the view count, so texts of the steps not shown, and hidden
        // notes, are not found. Only labels and status badges are compared, and only by exact
        // equality; texts of feature rows and hint cards are never matched here.
        for (const QWidget* widget : view.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&view))
                continue;
            const auto* label = qobject_cast<const QLabel*>(widget);
            const auto* badge = qobject_cast<const Onboarding::StatusBadge*>(widget);
            if ((label && label->text() == text) || (badge && badge->text() == text))
                return true;
        }
        return false;
    }

    Platform::FakeScheduler scheduler;
    Platform::FakeAppearanceProvider appearance;
    bool trusted = false;
    bool trayAvailable = true;
    // Default-constructed shortcut session; the Wayland and GNOME tests set its service, and the
    // GNOME tests also set what GNOME lacks.
    App::ShortcutSession shortcutSession;
    OnboardingSession session;
    // The default shortcut as key caps; the expected English texts below spell it "Shift+Super+V".
    QStringList keys{QStringLiteral("Shift"), QStringLiteral("Super"), QStringLiteral("V")};
    int relaunches = 0;
    bool relaunchSucceeds = true;
    // Incremented by the controller's finish callback.
    int finished = 0;
    // In a GNOME session, Quillstack's Shell extension.
    Platform::FakeShellIntegration* shell = nullptr;
};

// Out-of-range targets (-1 and 3) and the current step (0) must leave the step where it is, emit
// no stepChanged and start no step entrance. A second goTo(2) right after the first is also a
// no-op, so the spy counts exactly one change.
TEST_F(OnboardingTest, GoToIgnoresStepsOutsideTheFlowAndTheCurrentOne) {
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    QSignalSpy changes(&view, &OnboardingView::stepChanged);
    for (const int target : {-1, 3, 0}) {
        view.goTo(target);
        EXPECT_EQ(view.step(), 0) << target;
        EXPECT_TRUE(view.isStepContentReady()) << "no step entrance for " << target;
    }
    EXPECT_EQ(changes.count(), 0);

    view.goTo(2);
    view.goTo(2);
    EXPECT_EQ(view.step(), 2);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(OnboardingTest, TheButtonsWalkTheStepsAndReturnPressesThePrimaryOne) {
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    QAbstractButton* back = button(view, "back");
    QAbstractButton* primary = button(view, "primary");
    // A static_cast, because the object named "primary" is a PrimaryButton; the small-screen test
    // uses qobject_cast instead.
    auto* primaryButton = static_cast<Onboarding::PrimaryButton*>(primary);

    // On the first step Back is both hidden and disabled, so it cannot be reached by keyboard
    // either.
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(primary->text(), "Continue");
    EXPECT_EQ(primaryButton->trailingSymbol(), "arrow.right");

    pressReturn(*controller);
    EXPECT_EQ(view.step(), 1);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(primary->text(), "Continue");

    // Return presses the primary button even while another button has the focus.
    back->setFocus(Qt::TabFocusReason);
    // Back has the focus now, yet Return still moves forward, to step 2.
    pressReturn(*controller);
    EXPECT_EQ(view.step(), 2);
    // On the last step the primary button reads "Get Started" and loses its arrow symbol, so its
    // trailing symbol is an empty string.
    EXPECT_EQ(primary->text(), "Get Started");
    EXPECT_TRUE(primaryButton->trailingSymbol().isEmpty());

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(view.step(), 1);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(view.step(), 0);
    EXPECT_FALSE(back->isVisible());
    // Walking back to the start must not count as finishing.
    EXPECT_EQ(finished, 0);
}

TEST_F(OnboardingTest, SkipIsOfferedOnlyOnThePermissionStepWhileUntrusted) {
    struct Case {
        int step;
        bool trusted;
        bool skip;
    };
    // Of these six cases only step 1 while untrusted offers Skip. Trust, or any other step, hides
    // it.
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, false},
                         Case{2, false, false}, Case{0, true, false}, Case{2, true, false}}) {
        trusted = c.trusted;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(c.step);
        EXPECT_EQ(button(view, "skip")->isVisible(), c.skip) << c.step << " trusted " << c.trusted;
    }

    trusted = false;
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    view.goTo(1);
    // Skip passes over the permission step without trust being granted.
    QTest::mouseClick(button(view, "skip"), Qt::LeftButton);
    EXPECT_EQ(view.step(), 2) << "Skip goes on to the last step";
}

TEST_F(OnboardingTest, ATrustChangeOnAnyStepFlipsTheStateWithoutMoving) {
    for (const int step : {0, 1, 2}) {
        trusted = false;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(step);
        // On step 2 the arrival is celebrated for 1.4 s; two seconds later that celebration is
        // over, so a celebration seen below can only come from the grant.
        scheduler.advance(2s); // the ready step's own celebration is over
        ASSERT_FALSE(view.isCelebrating());

        trusted = true;
        // The poll runs every 0.5 s from the moment the window is shown. One second in open plus 2
        // s here is 3 s, a multiple of 0.5 s, so the next poll falls 500 ms later: 400 ms is still
        // too early and 100 ms more reaches it.
        scheduler.advance(400ms);
        EXPECT_FALSE(view.isAccessibilityGranted()) << "polled every 0.5 s, not sooner";
        scheduler.advance(100ms);
        EXPECT_TRUE(view.isAccessibilityGranted()) << step;
        EXPECT_EQ(view.step(), step);
        EXPECT_TRUE(view.isCelebrating()) << "granting is celebrated";
        // The "available" badge belongs to the permission step only, so it is visible only when
        // that step is the current one.
        EXPECT_EQ(showsText(view, "Automatic pasting is available"), step == 1);
        EXPECT_FALSE(button(view, "skip")->isVisible());
        EXPECT_FALSE(button(view, "restart")->isVisibleTo(&view));
        // 1.4 s after the grant the celebration has ended.
        scheduler.advance(1400ms);
        EXPECT_FALSE(view.isCelebrating()) << "the celebration is brief";

        trusted = false;
        // The next poll, 500 ms later, reads the trust as lost.
        scheduler.advance(500ms);
        EXPECT_FALSE(view.isAccessibilityGranted()) << step;
        EXPECT_EQ(view.step(), step);
        EXPECT_FALSE(view.isCelebrating()) << "losing the trust is not celebrated";
        // Losing trust brings back Skip, and the restart offer, on the permission step alone. The
        // view stays on the same step.
        EXPECT_EQ(button(view, "skip")->isVisible(), step == 1) << "Skip is back on the permission step";
        EXPECT_FALSE(showsText(view, "Automatic pasting is available"));
        EXPECT_EQ(button(view, "restart")->isVisible(), step == 1);
    }
}

// Uses the fake scheduler alone, so every reveal can be pinned to the exact millisecond.
TEST_F(OnboardingTest, TheEntranceAndEachStepRevealTheirContentOnTime) {
    auto controller = makeController();
    OnboardingView& view = *controller->view();
    // Shown without open, so no scheduler time has passed yet. Before the first tick the step
    // content counts as ready and the orb phase is on, but the view has not appeared.
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    EXPECT_FALSE(view.hasAppeared());
    EXPECT_TRUE(view.isStepContentReady());
    EXPECT_TRUE(view.isOrbPhaseOn());

    // The icon settles after 0.05 s, the rows follow one by one, the button starts to pulse last.
    const auto rows = [&view] {
        return QList<bool>{view.isFeatureVisible(0), view.isFeatureVisible(1), view.isFeatureVisible(2)};
    };
    // Timeline: 50 ms appeared; 279 ms no row; 280 ms first row; 380 ms second; 480 ms third; 800
    // ms the button pulses.
    scheduler.advance(50ms);
    EXPECT_TRUE(view.hasAppeared());
    scheduler.advance(229ms);
    EXPECT_EQ(rows(), (QList<bool>{false, false, false}));
    scheduler.advance(1ms);
    EXPECT_EQ(rows(), (QList<bool>{true, false, false}));
    scheduler.advance(100ms);
    EXPECT_EQ(rows(), (QList<bool>{true, true, false}));
    scheduler.advance(100ms);
    EXPECT_EQ(rows(), (QList<bool>{true, true, true}));
    EXPECT_FALSE(view.isPulsing());
    // The pulse begins 320 ms after the third row, at 800 ms in all.
    scheduler.advance(320ms);
    EXPECT_TRUE(view.isPulsing());

    // A new step hides the content for a moment and brings it back 0.02 s later.
    view.goTo(1);
    // Changing step hides the content at once; 20 ms later it is shown again.
    EXPECT_FALSE(view.isStepContentReady());
    scheduler.advance(20ms);
    EXPECT_TRUE(view.isStepContentReady());

    // Back on the welcome step the rows are revealed again, one by one.
    view.goTo(0);
    // Returning to the welcome step hides the rows and reveals them again from the start: the
    // first one 120 ms later, all three by 280 ms.
    EXPECT_EQ(rows(), (QList<bool>{false, false, false}));
    scheduler.advance(120ms);
    EXPECT_EQ(rows(), (QList<bool>{true, false, false}));
    scheduler.advance(160ms);
    EXPECT_EQ(rows(), (QList<bool>{true, true, true}));

    // Arriving at the last step is celebrated, for 1.4 s.
    view.goTo(2);
    // The celebration lasts exactly 1400 ms: still on at 1399 ms, off at 1400 ms.
    EXPECT_TRUE(view.isCelebrating());
    scheduler.advance(1399ms);
    EXPECT_TRUE(view.isCelebrating());
    scheduler.advance(1ms);
    EXPECT_FALSE(view.isCelebrating());
}

TEST_F(OnboardingTest, ReduceMotionShowsEverythingAtOnceWithoutFadeOrCelebration) {
    // With Reduce Motion on before the controller is built, the entrance, the step changes and the
    // celebrations are all skipped.
    appearance.setReduceMotion(true);
    auto controller = makeController();
    OnboardingView& view = *controller->view();
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    // No fade: the window is fully opaque as soon as it is exposed.
    EXPECT_DOUBLE_EQ(controller->window()->windowOpacity(), 1.0) << "no fade";
    // Everything is in place before any time passes.
    EXPECT_TRUE(view.hasAppeared());
    EXPECT_TRUE(view.isStepContentReady());
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(view.isFeatureVisible(row)) << row;

    view.goTo(2);
    EXPECT_TRUE(view.isStepContentReady()) << "no step animation";
    EXPECT_FALSE(view.isCelebrating());
    trusted = true;
    // The trust poll still runs on its 0.5 s period under Reduce Motion; only the celebration of
    // the grant is dropped.
    scheduler.advance(500ms);
    EXPECT_TRUE(view.isAccessibilityGranted());
    EXPECT_FALSE(view.isCelebrating());

    // On the last step Return finishes at once, and nothing is left waiting on the scheduler.
    pressReturn(*controller);
    EXPECT_EQ(finished, 1) << "finishes at once";
    EXPECT_TRUE(scheduler.pendingDelays().empty());
}

TEST_F(OnboardingTest, WithMotionTheWindowFadesInAndFinishingWaitsForTheButtonsSpring) {
    auto controller = makeController();
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    EXPECT_LT(controller->window()->windowOpacity(), 1.0) << "starts transparent";
    // The fade-in is waited for in real time, up to 2 s, rather than with the fake scheduler.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->window()->windowOpacity() == 1.0; }, 2000));

    OnboardingView& view = *controller->view();
    // Lets the entrance finish on the fake clock before jumping to the last step.
    scheduler.advance(1s);
    view.goTo(2);
    pressReturn(*controller);
    // With motion, finishing waits for the button's spring: nothing at 119 ms, finished at 120 ms.
    EXPECT_EQ(finished, 0);
    scheduler.advance(119ms);
    EXPECT_EQ(finished, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(finished, 1);
}

// The endless motions (orbs, ring, the button's pulse) run on a clock of 20 ticks a second, and only
// while the window can be seen and motion is not reduced: a window closed without finishing stays
// with the delegate, and must not keep the process busy meanwhile. Resting, the motions hold where
// they are and go on from there.
TEST_F(OnboardingTest, TheEndlessMotionsTickTwentyTimesASecondOnlyWhileTheWindowCanBeSeen) {
    // Two repeating timers run while the window is shown: the trust poll and the ambient clock.
    // Each resting state below must leave only the poll running.
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    const auto* primary = static_cast<Onboarding::PrimaryButton*>(button(view, "primary"));
    ASSERT_TRUE(view.isPulsing());
    // The trust poll, and the ambient clock.
    EXPECT_EQ(scheduler.activeRepeatingTimers(), 2);

    // One tick in 50 ms moves the pulse; nothing in between.
    scheduler.advance(50ms);
    // Right after a tick. Another 49 ms brings no frame, and the 50th millisecond brings the next
    // one.
    const qreal atTick = primary->scale();
    scheduler.advance(49ms);
    EXPECT_EQ(primary->scale(), atTick) << "no frame between ticks";
    scheduler.advance(1ms);
    EXPECT_NE(primary->scale(), atTick) << "a frame at the tick";

    // A resting window runs only the trust poll, and the pulse holds its scale through a whole
    // second.
    const auto rests = [&](const char* why) {
        EXPECT_EQ(scheduler.activeRepeatingTimers(), 1) << why << ": only the trust poll runs";
        const qreal held = primary->scale();
        scheduler.advance(1s);
        EXPECT_EQ(primary->scale(), held) << why;
    };
    // Once running again, one tick moves the scale by less than 0.01. The motion goes on from
    // where it rested rather than jumping ahead by the time spent resting.
    const auto runsAgain = [&](const char* why) {
        EXPECT_EQ(scheduler.activeRepeatingTimers(), 2) << why;
        const qreal held = primary->scale();
        scheduler.advance(50ms);
        EXPECT_NE(primary->scale(), held) << why << ": goes on";
        EXPECT_LT(std::abs(primary->scale() - held), 0.01) << why << ": from where it was";
    };

    // The close button hides the window. The controller is kept, so it can be shown again below.
    QTest::mouseClick(view.closeButton(), Qt::LeftButton);
    ASSERT_FALSE(controller->window()->isVisible());
    rests("closed");
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    runsAgain("shown again");

    // Minimising must stop the ambient clock just as hiding does; the wait is in real time, up to
    // 2 s, for the window system to report it.
    controller->window()->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->window()->isMinimized(); }, 2000));
    rests("minimised");
    controller->window()->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    runsAgain("restored");

    // Switching Reduce Motion while the window is shown stops and restarts the clock, with no need
    // to reopen the window.
    appearance.setReduceMotion(true);
    rests("Reduce Motion switched on");
    appearance.setReduceMotion(false);
    runsAgain("Reduce Motion switched off");
}

// A frame repaints only where an orb has moved, and only once it has moved by a whole device pixel.
TEST(OnboardingBackdrop, AFrameRepaintsOnlyWhereAnOrbHasMovedByAPixel) {
    // Runs at device pixel ratios 1 and 2, so the "one device pixel" threshold is checked in both.
    for (const qreal ratio : {1.0, 2.0}) {
        Backdrop backdrop;
        backdrop.prepare(QSize(580, 560), 16, ratio);
        // Setting the phase the backdrop already has changes nothing.
        EXPECT_TRUE(backdrop.setPhase(0.0).isEmpty()) << ratio;
        // The orbs travel 30 points over the whole phase: a tenth of a device pixel moves nothing.
        EXPECT_TRUE(backdrop.setPhase(0.1 / 30 / ratio).isEmpty()) << ratio;
        // A phase of 1/30 moves the orbs 1 point, which is 1 device pixel at ratio 1 and 2 at
        // ratio 2. The earlier step of 0.1/30/ratio came to a tenth of a device pixel and
        // repainted nothing.
        const QRegion moved = backdrop.setPhase(1.0 / 30);
        EXPECT_FALSE(moved.isEmpty()) << ratio;
        // Both orbs' soft rims, where they were and where they are; not their flat middles.
        const QRect card(0, 0, 580, 560);
        qint64 area = 0;
        // A QRegion's rectangles do not overlap, so summing their areas gives the area of the
        // region inside the card.
        for (const QRect& rect : moved.intersected(card))
            area += qint64(rect.width()) * rect.height();
        EXPECT_GT(area, 0) << ratio;
        // (360·360 + 440·440) / 2 = 161,800 square points. The region must stay under that, which
        // a repaint of the orbs' whole squares would not.
        EXPECT_LT(area, (360 * 360 + 440 * 440) / 2) << ratio << ": less than half their squares";
        EXPECT_FALSE(moved.contains(QPoint(75, 95))) << "the middle of the top-left orb";
        EXPECT_FALSE(moved.contains(card.center())) << "the middle of the card is no orb's";

        // What is painted there matches a backdrop drawn afresh at that phase.
        const auto render = [ratio](Backdrop& drawn, const QRect& exposed) {
            // The image is in device pixels: 1160 × 1120 at ratio 2, mapped back to 580 × 560
            // points by its device pixel ratio.
            QImage image(QSize(580, 560) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawn.paint(painter, exposed);
            return image;
        };
        Backdrop fresh;
        fresh.prepare(QSize(580, 560), 16, ratio);
        fresh.setPhase(1.0 / 30);
        // A backdrop moved step by step must paint exactly what one set straight to that phase
        // paints.
        EXPECT_EQ(render(backdrop, card), render(fresh, card)) << ratio;
        // Everything that differs from the frame before lies in the area said to have changed.
        Backdrop before;
        // Prepared but never moved, so this one stands for the frame at phase 0.
        before.prepare(QSize(580, 560), 16, ratio);
        const QImage earlier = render(before, card);
        const QImage later = render(fresh, card);
        int outside = 0;
        for (int y = 0; y < earlier.height(); ++y) {
            for (int x = 0; x < earlier.width(); ++x) {
                // Device pixel to logical point, for the region test. At ratio 2, pixel (151, 33)
                // is point (75, 16).
                const QPoint logical(int(x / ratio), int(y / ratio));
                if (earlier.pixel(x, y) != later.pixel(x, y) && !moved.contains(logical))
                    ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << ratio << ": changed pixels left unpainted";
        // The top-left corner pixel stays fully transparent after the moves.
        EXPECT_EQ(render(backdrop, card).pixelColor(QPoint(0, 0)).alpha(), 0)
            << "the rounded corner stays clear";
    }
}

// The real delegate with this window and a real settings file: the flag is written once, however
// often Return is pressed, and the window goes.
TEST_F(OnboardingTest, FinishingStoresTheFlagExactlyOnce) {
    // Runs once with motion and once under Reduce Motion, since finishing takes a different path
    // in each: after a 120 ms spring, or at once.
    for (const bool reduceMotion : {false, true}) {
        appearance.setReduceMotion(reduceMotion);
        // A fresh temporary directory holds a new settings file, so the delegate finds onboarding
        // not yet completed.
        QTemporaryDir home;
        Platform::UserDefaults defaults(home.filePath(QStringLiteral("settings.json")));
        Platform::FakeSingleInstance instance;
        Platform::FakeSystemTray tray;
        UI::OnboardingWindowController* controller = nullptr;
        App::AppServices appServices;
        appServices.defaults = &defaults;
        appServices.scheduler = &scheduler;
        appServices.instance = &instance;
        appServices.tray = &tray;
        // The delegate asks for the window through this factory. The test keeps a raw pointer to
        // it and leaves ownership with the delegate.
        appServices.makeOnboardingWindow = [&](std::function<void()> onFinish) {
            auto made =
                std::make_unique<UI::OnboardingWindowController>(std::move(onFinish), services(), true);
            controller = made.get();
            return made;
        };
        App::AppDelegate delegate(std::move(appServices));
        // Launching with a fresh settings file makes the delegate open the onboarding window; the
        // factory above records it.
        delegate.applicationDidFinishLaunching({QStringLiteral("quillstack")});
        ASSERT_NE(controller, nullptr);
        QWidget* window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        scheduler.advance(1s);

        // The spy is made after the entrance, so it counts only what finishing writes.
        QSignalSpy writes(&defaults, &Platform::UserDefaults::valueChanged);
        // From step 0, press 1 reaches step 1, press 2 step 2, and press 3 starts finishing.
        // Presses 4 and 5 come before the spring delay has run and must not write a second time.
        for (int press = 0; press < 5; ++press)
            QTest::keyClick(window, Qt::Key_Return);
        // One second covers the 120 ms spring wait in the motion case.
        scheduler.advance(1s);

        EXPECT_EQ(writes.count(), 1) << "reduce motion " << reduceMotion;
        // The signal's first argument is the key that was written.
        EXPECT_EQ(writes.value(0).value(0).toString(), App::SettingsKeys::hasCompletedOnboarding);
        EXPECT_FALSE(delegate.isOnboardingShown());
        QFile file(defaults.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reads the file itself, so the flag is known to have been saved, not only signalled.
        EXPECT_TRUE(
            QJsonDocument::fromJson(file.readAll()).object().value("hasCompletedOnboarding").toBool());
    }
}

TEST_F(OnboardingTest, TheRestartButtonRelaunchesAndSaysSoWhenItCannot) {
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    view.goTo(1);
    QAbstractButton* restart = button(view, "restart");
    ASSERT_TRUE(restart->isVisible());

    // A successful relaunch shows no message.
    QTest::mouseClick(restart, Qt::LeftButton);
    EXPECT_EQ(relaunches, 1);
    EXPECT_FALSE(showsText(view, "Quillstack could not be restarted."));

    relaunchSucceeds = false;
    // A failed relaunch shows its message and leaves the view on the permission step.
    QTest::mouseClick(restart, Qt::LeftButton);
    EXPECT_EQ(relaunches, 2);
    EXPECT_TRUE(showsText(view, "Quillstack could not be restarted.")) << "a failed relaunch is not hidden";
    EXPECT_EQ(view.step(), 1);
}

TEST_F(OnboardingTest, TheShortcutInTheTextsIsTheOneTheUserHas) {
    // A shortcut of many keys, written out in words.
    keys = {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Super"),
            QStringLiteral("H")};
    {
        // The window is not shown; its texts already carry the shortcut once the controller is
        // constructed.
        auto controller = makeController();
        OnboardingView& view = *controller->view();
        const QStringList shown = texts(view);
        EXPECT_TRUE(shown.contains("Instant history with Ctrl+Alt+Shift+Super+H"))
            << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains(
            "Press Ctrl+Alt+Shift+Super+H anytime to open your clipboard history. Quillstack lives in the "
            "system tray — look for the clipboard icon."));
        // The key card holds the keys exactly as the service gave them, one cap each.
        const auto* card = view.findChild<Onboarding::KeyGlyphCard*>();
        EXPECT_EQ(card->keys(), keys);
        for (const Onboarding::FeatureRow* row : view.findChildren<Onboarding::FeatureRow*>())
            EXPECT_TRUE(row->showsWholeText()) << row->text().toStdString();
        EXPECT_FALSE(card->isHidden());
        // Neither the default shortcut nor a "menu bar" wording may appear anywhere.
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains("Shift+Super+V") || text.contains("menu bar")) << text.toStdString();
    }

    // No shortcut at all: the texts point to the tray instead, and there is no key card.
    keys.clear();
    // An empty key list switches the texts to the tray wording and hides the key card.
    auto controller = makeController();
    OnboardingView& view = *controller->view();
    const QStringList shown = texts(view);
    EXPECT_TRUE(shown.contains("Instant history with a keyboard shortcut"));
    EXPECT_TRUE(
        shown.contains("Open your clipboard history anytime from the clipboard icon in the system tray."));
    EXPECT_TRUE(view.findChild<Onboarding::KeyGlyphCard*>()->isHidden());
}

// On X11 there is no permission to grant: the step says whether pasting works here, and why.
TEST_F(OnboardingTest, ThePermissionStepSaysWhetherAutomaticPastingIsAvailableAndWhy) {
    // Checked both untrusted and trusted. On X11 only the status line and the restart offer
    // change.
    for (const bool available : {false, true}) {
        trusted = available;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(1);
        EXPECT_TRUE(showsText(view, "Automatic pasting")) << "the title";
        EXPECT_TRUE(showsText(view, "Quillstack pastes items directly into other apps by pressing the paste "
                                    "keys for you. This works in an X11 session with the XTest extension. "
                                    "Without it, items are only copied to the clipboard."));
        EXPECT_EQ(showsText(view, "Automatic pasting is available"), available);
        EXPECT_EQ(showsText(view, "Automatic pasting is not available in this session."), !available);
        EXPECT_EQ(button(view, "restart")->isVisible(), !available);
        EXPECT_EQ(button(view, "restart")->text(), "Restart Quillstack to check again");
        // These fragments match both capitalisations: "ccessibility" is found in "Accessibility"
        // and "accessibility", "rant" in "Grant" and "granted".
        for (const QString& text : texts(view)) {
            EXPECT_FALSE(text.contains("ccessibility") || text.contains("ermission") || text.contains("rant"))
                << text.toStdString();
        }
    }
}

// The status menu is the only way to the settings and to Quit where there is a tray; without one the
// last step says where they are instead.
TEST_F(OnboardingTest, TheLastStepPointsToTheTrayOrWithoutOneToTheLaunchersMenuAndTheCommands) {
    struct Case {
        bool tray;
        QStringList keys;
        QString text;
        QString hint;
        QString hintSymbol;
    };
    const QString trayHint = "Look for the clipboard icon in the system tray";
    const QString commandsHint = "In a terminal: quillstack --settings, --quit, --help";
    // The key lists are copies of the fixture's default `keys`, taken when the array is built.
    const Case cases[] = {
        {true, keys,
         "Press Shift+Super+V anytime to open your clipboard history. Quillstack lives in the system tray — "
         "look for "
         "the clipboard icon.",
         trayHint, "menubar.rectangle"},
        {true,
         {},
         "Open your clipboard history anytime from the clipboard icon in the system tray.",
         trayHint,
         "menubar.rectangle"},
        {false, keys,
         "Press Shift+Super+V anytime to open your clipboard history. This desktop shows no system tray: "
         "right-click "
         "Quillstack in your application launcher for Settings, Pause Monitoring, Clear History and Quit.",
         commandsHint, "terminal"},
        {false,
         {},
         "Right-click Quillstack in your application launcher to open your clipboard history. Settings, "
         "Pause Monitoring, Clear History and Quit are there too, as this desktop shows no system tray.",
         commandsHint,
         "terminal"},
    };
    // Each case builds its own controller after setting the tray and keys, since those are read
    // when the view is built.
    for (const Case& c : cases) {
        trayAvailable = c.tray;
        keys = c.keys;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(2);
        EXPECT_TRUE(showsText(view, c.text))
            << "tray " << c.tray << ": " << texts(view).join(" | ").toStdString();
        // findChild returns the first hint card found.
        const auto* hint = view.findChild<Onboarding::HintCard*>();
        EXPECT_EQ(hint->text(), c.hint);
        EXPECT_EQ(hint->symbol(), c.hintSymbol);
        EXPECT_TRUE(hint->isVisible());
    }
}

// The sessions the steps tell apart, by what each offers.
OnboardingSession x11Session() {
    // The default session, which the permission step treats as X11.
    return {};
}
// sway: data control, a virtual keyboard for Wayland windows, keys bound in its configuration file.
OnboardingSession swaySession() {
    return {true, Platform::ClipboardPath::DataControl, true, Platform::CommandKeys::swayConfiguration};
}
// KWin: data control and fake input (with the desktop entry's grant); its shortcut service fires
// Quillstack's shortcuts in every window.
OnboardingSession kwinSession() {
    return {true, Platform::ClipboardPath::DataControl, true, Platform::CommandKeys::desktopSettings};
}
// A compositor that offers nothing of its own (mutter, weston): XWayland's clipboard and windows only.
OnboardingSession xwaylandOnlySession() {
    return {true, Platform::ClipboardPath::XWayland, false, Platform::CommandKeys::desktopSettings};
}

// The pasting step says what automatic pasting needs and, in a Wayland session, which clipboard
// Quillstack watches and which apps it pastes into; the last step says, where the shortcuts are
// XWayland's key grabs, that they fire only in X11 windows and how to bind the command instead: in
// sway's configuration, else in the desktop's keyboard settings. All chosen by what the session
// offers.
TEST_F(OnboardingTest, EachSessionIsToldWhatPastingAndTheShortcutReach) {
    const QString x11Paragraph =
        "Quillstack pastes items directly into other apps by pressing the paste keys for you. This works in "
        "an X11 session with the XTest extension. Without it, items are only copied to the clipboard.";
    const QString waylandParagraph =
        "Quillstack pastes items directly into other apps by pressing the paste keys for you. Where it "
        "cannot, items are only copied to the clipboard.";
    const QString everywhere = "In this Wayland session Quillstack keeps every app's copies and pastes "
                               "automatically into Wayland and X11 apps alike.";
    const QString x11AppsOnly = "In this Wayland session Quillstack keeps every app's copies but pastes "
                                "automatically only into X11 apps (XWayland); elsewhere, you paste.";
    const QString throughXWayland =
        "In this Wayland session Quillstack sees copies only via XWayland's "
        "clipboard and pastes automatically only into X11 apps; elsewhere, you paste.";
    const QString throughXWaylandEverywhere =
        "In this Wayland session Quillstack sees copies only via XWayland's clipboard; it pastes "
        "automatically into Wayland and X11 apps alike.";
    const QString grabOnly = "In this Wayland session, Shift+Super+V works only while a window of an X11 app "
                             "has the focus. To open your history from anywhere, ";
    const QString grabsOnly = "In this Wayland session, Quillstack's shortcuts work only while a window of "
                              "an X11 app has the focus. To open your history from anywhere, ";
    const QString inSettings =
        "bind the command quillstack --show-history to a shortcut in your desktop's keyboard settings.";
    const QString inSwayConfig = "add a line such as this one to ~/.config/sway/config, then reload sway:\n"
                                 "bindsym Mod4+Shift+v exec quillstack --show-history";
    struct Case {
        const char* what;
        OnboardingSession session;
        bool desktopShortcuts;
        QString paragraph;
        // Empty: no note.
        QString pasteNote;
        QString shortcutNote;
        QString noShortcutNote;
    };
    // Sway with pasting into Wayland windows turned off: only the paste note changes, to
    // x11AppsOnly.
    OnboardingSession withoutKeyboard = swaySession();
    withoutKeyboard.pastesIntoWaylandWindows = false;
    // XWayland's clipboard but pasting into Wayland windows: the paste note becomes
    // throughXWaylandEverywhere.
    OnboardingSession xwaylandWithKeyboard = xwaylandOnlySession();
    xwaylandWithKeyboard.pastesIntoWaylandWindows = true;
    // An empty QString means no note is expected for that case. KWin gets no shortcut note because
    // its shortcut service reaches every window.
    const Case cases[] = {
        {"X11", x11Session(), false, x11Paragraph, {}, {}, {}},
        {"sway with a virtual keyboard", swaySession(), false, waylandParagraph, everywhere,
         grabOnly + inSwayConfig, grabsOnly + inSwayConfig},
        {"KWin", kwinSession(), true, waylandParagraph, everywhere, {}, {}},
        {"XWayland only", xwaylandOnlySession(), false, waylandParagraph, throughXWayland,
         grabOnly + inSettings, grabsOnly + inSettings},
        {"sway without a virtual keyboard", withoutKeyboard, false, waylandParagraph, x11AppsOnly,
         grabOnly + inSwayConfig, grabsOnly + inSwayConfig},
        {"XWayland's clipboard, a keyboard for Wayland windows", xwaylandWithKeyboard, false,
         waylandParagraph, throughXWaylandEverywhere, grabOnly + inSettings, grabsOnly + inSettings},
    };
    // The default shortcut, kept so each run can pick between it and none.
    const QStringList shortcut = keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the KWin case uses the desktop's shortcut service; every other case relies on X11
        // key grabs, which is what triggers the shortcut notes.
        shortcutSession.service =
            c.desktopShortcuts ? App::ShortcutService::kdeService : App::ShortcutService::x11Grabs;
        // Trusted, so the "available" badge can be checked in each case.
        trusted = true;
        // With a shortcut the note names it (grabOnly); without one it speaks of "Quillstack's
        // shortcuts" in general (grabsOnly).
        for (const bool withShortcut : {true, false}) {
            keys = withShortcut ? shortcut : QStringList();
            const QString shortcutNote = withShortcut ? c.shortcutNote : c.noShortcutNote;
            session = c.session;
            auto controller = makeController();
            OnboardingView& view = open(*controller);
            const std::string what = withShortcut ? "with a shortcut" : "without one";
            view.goTo(1);
            EXPECT_TRUE(showsText(view, c.paragraph))
                << what << ": " << texts(view).join(" | ").toStdString();
            EXPECT_TRUE(showsText(view, "Automatic pasting is available"))
                << "X11 apps are still pasted into";
            // Exactly the case's own paste note is shown and none of the others. A case whose note
            // is empty shows none of them.
            for (const QString& note : {everywhere, x11AppsOnly, throughXWayland, throughXWaylandEverywhere})
                EXPECT_EQ(showsText(view, note), note == c.pasteNote) << what << ": " << note.toStdString();
            // The shortcut note belongs to the last step, never the pasting step.
            EXPECT_FALSE(showsText(view, shortcutNote)) << what << ": not on the pasting step";
            view.goTo(2);
            if (!shortcutNote.isEmpty()) {
                EXPECT_TRUE(showsText(view, shortcutNote))
                    << what << ": " << texts(view).join(" | ").toStdString();
            }
            // On the last step no shortcut note but the expected one is shown.
            for (const QString& note : {grabOnly + inSettings, grabsOnly + inSettings,
                                        grabOnly + inSwayConfig, grabsOnly + inSwayConfig}) {
                if (note != shortcutNote) {
                    EXPECT_FALSE(showsText(view, note)) << what << ": " << note.toStdString();
                }
            }
            // The paste note is shown only on the pasting step.
            EXPECT_FALSE(showsText(view, c.pasteNote)) << what << ": only on the pasting step";
            view.goTo(0);
            EXPECT_FALSE(showsText(view, c.paragraph)) << what << ": not on the welcome step";
        }
    }
    keys = shortcut;
    shortcutSession = {};
    session = {};
}

// In GNOME's Wayland session the last step says that the shortcuts are GNOME custom shortcuts, shown in
// GNOME Settings too; where GNOME lacks what they need, that they work in X11 windows only, and what is
// missing (binding the command by hand would need the same).
TEST_F(OnboardingTest, GnomesSessionIsToldWhereItsShortcutsWork) {
    // Each case pairs the shortcut service with what GNOME lacks; `note` is the whole text
    // expected on the last step.
    const struct {
        const char* what;
        App::ShortcutService service;
        std::optional<App::GnomeShortcutsLack> lacks;
        bool withShortcut;
        QString note;
    } cases[] = {
        {"custom shortcuts", App::ShortcutService::gnomeCustomShortcuts, std::nullopt, true,
         "In this GNOME session, Quillstack's shortcuts are GNOME custom shortcuts: they work whichever app "
         "is in front, and GNOME Settings, Keyboard shows them too."},
        {"no custom shortcuts in the schemas", App::ShortcutService::x11Grabs,
         App::GnomeShortcutsLack::customShortcuts, true,
         "In this Wayland session, Shift+Super+V works only while a window of an X11 app has the focus. This "
         "GNOME has no custom shortcuts, which would make them work in every app."},
        {"no settings daemon, no shortcut set", App::ShortcutService::x11Grabs,
         App::GnomeShortcutsLack::settingsDaemon, false,
         "In this Wayland session, Quillstack's shortcuts work only while a window of an X11 app has the "
         "focus. GNOME's settings daemon does not carry out custom shortcuts here (gsd-media-keys is not "
         "running), which would make them work in every app."},
    };
    // The GNOME cases use the XWayland-only session.
    session = xwaylandOnlySession();
    const QStringList shortcut = keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The middle value is the Wayland flag; the third says what GNOME lacks, or nullopt when
        // it lacks nothing.
        shortcutSession = {c.service, true, c.lacks};
        keys = c.withShortcut ? shortcut : QStringList();
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(2);
        EXPECT_TRUE(showsText(view, c.note)) << texts(view).join(u'|').toStdString();
        // In GNOME no case suggests binding the command by hand.
        EXPECT_FALSE(texts(view).join(u' ').contains(QStringLiteral("bind the command")));
    }
    keys = shortcut;
    shortcutSession = {};
    session = {};
}

// In GNOME the pasting step says what Quillstack's Shell extension brings, or what waits for it, and
// offers once to enable it; enabling it leaves it waiting for the next login, as GNOME does.
TEST_F(OnboardingTest, InGnomeThePastingStepTellsOfTheShellExtensionAndOffersToEnableIt) {
    using Status = Platform::ShellIntegration::Status;
    // The XWayland-only session stands for GNOME here; the fake Shell integration then decides
    // which note is shown.
    session = xwaylandOnlySession();
    trusted = true;
    const QString waits =
        "Quillstack's GNOME Shell extension is enabled and starts at your next login. Until then "
        "Quillstack pastes automatically only into X11 apps (XWayland), and copies made in Wayland "
        "apps show no app they come from.";
    const struct {
        Status status;
        QString note;
    } cases[] = {
        {Status::running,
         "In this GNOME session Quillstack keeps every app's copies with the app they come from, "
         "and its GNOME Shell extension pastes automatically into Wayland and X11 apps alike."},
        {Status::waitsForLogin, waits},
        {Status::notEnabled, "In GNOME only the Shell may paste into Wayland apps and name the app in front. "
                             "Quillstack's small Shell extension does both from your next login; without it, "
                             "pasting reaches X11 apps only."},
        {Status::unavailable,
         "This GNOME cannot run Quillstack's Shell extension (it needs GNOME 43 or later): "
         "Quillstack pastes automatically only into X11 apps (XWayland), and copies made in "
         "Wayland apps show no app they come from."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        // A fake per case, set to that case's status before the controller is made, since `shell`
        // is copied into the services there.
        Platform::FakeShellIntegration gnome;
        gnome.current = c.status;
        shell = &gnome;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(1);
        EXPECT_TRUE(showsText(view, c.note)) << texts(view).join(" | ").toStdString();
        // Only the notEnabled status offers the enable button.
        EXPECT_EQ(button(view, "enableShellExtension")->isVisibleTo(&view), c.status == Status::notEnabled);
        // The shell changes while the step is open: the extension starts (a login, the screen unlocked).
        gnome.setStatus(Status::running);
        EXPECT_TRUE(showsText(view, cases[0].note));
        EXPECT_FALSE(button(view, "enableShellExtension")->isVisibleTo(&view));
        // Cleared before this case's fake is destroyed at the end of the iteration, so the fixture
        // never points at a dead fake.
        shell = nullptr;
    }

    // Enabled from the step, which then says what waits for the next login; a refusal is said.
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "enabled" : "refused");
        Platform::FakeShellIntegration gnome;
        // Decides whether enabling succeeds.
        gnome.enableWorks = works;
        shell = &gnome;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(1);
        // A single click must make a single enable call. On success the step shows the "waits for
        // login" note and the button goes; on refusal the button stays and an error is shown.
        button(view, "enableShellExtension")->click();
        EXPECT_EQ(gnome.enableCalls, 1);
        EXPECT_EQ(showsText(view, waits), works);
        EXPECT_EQ(button(view, "enableShellExtension")->isVisibleTo(&view), !works);
        EXPECT_EQ(showsText(view, "The extension could not be enabled."), !works);
        shell = nullptr;
    }
    session = {};
}

TEST_F(OnboardingTest, TheTextsFollowTheLanguageWhileTheWindowIsOpen) {
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    view.goTo(1);
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/quillstack_pl.qm")));
    // Installing the translator posts LanguageChange events; processEvents delivers them to the
    // open window before its texts are read.
    QCoreApplication::installTranslator(&polish);
    QCoreApplication::processEvents();
    EXPECT_EQ(button(view, "primary")->text(), "Dalej");
    EXPECT_EQ(button(view, "back")->text(), "Wstecz");
    EXPECT_EQ(controller->window()->windowTitle(), "Witaj w Quillstack");
    // The longer Polish paragraphs take the lines they need, on both steps that have them.
    for (const int step : {1, 2}) {
        view.goTo(step);
        QCoreApplication::processEvents();
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            // Each wrapping label visible on the step must be at least as tall as its text needs
            // at its width.
            if (label->wordWrap() && label->isVisible()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString();
            }
        }
    }
    // The rows show their whole texts, the shortcut's too.
    for (const Onboarding::FeatureRow* row : view.findChildren<Onboarding::FeatureRow*>())
        EXPECT_TRUE(row->showsWholeText()) << row->text().toStdString();
    // Every text of every step has its translation.
    const QStringList polishTexts = texts(view);
    // Removing the translator must bring the English back too, which the list below is taken from.
    QCoreApplication::removeTranslator(&polish);
    QCoreApplication::processEvents();
    const QStringList englishTexts = texts(view);
    ASSERT_EQ(polishTexts.size(), englishTexts.size());
    // Compared index by index in findChildren order. Each non-empty English text must differ in
    // Polish; empty texts are skipped.
    for (qsizetype i = 0; i < englishTexts.size(); ++i) {
        if (!englishTexts[i].isEmpty()) {
            EXPECT_NE(polishTexts[i], englishTexts[i]) << englishTexts[i].toStdString();
        }
    }
    // The loop left the view on the last step, so the primary button reads "Get Started" again.
    EXPECT_EQ(button(view, "primary")->text(), "Get Started");
}

// Without a tray the last step's texts are other ones: translated too, and given the lines they need.
TEST_F(OnboardingTest, TheLastStepWithoutATrayFollowsTheLanguage) {
    // Without a tray, the last step's texts are taken from a different set.
    trayAvailable = false;
    // Runs with the default shortcut and with none, since each picks its own no-tray wording.
    for (const QStringList& shortcut : {keys, QStringList()}) {
        keys = shortcut;
        auto controller = makeController();
        OnboardingView& view = open(*controller);
        view.goTo(2);
        // The English texts are read before the translator is installed.
        const QStringList english = texts(view);
        QTranslator polish;
        ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/quillstack_pl.qm")));
        QCoreApplication::installTranslator(&polish);
        QCoreApplication::processEvents();
        const QStringList translated = texts(view);
        ASSERT_EQ(translated.size(), english.size());
        for (qsizetype i = 0; i < english.size(); ++i) {
            if (!english[i].isEmpty()) {
                EXPECT_NE(translated[i], english[i]) << english[i].toStdString();
            }
        }
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->wordWrap() && label->isVisible()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString();
            }
        }
        // Removed before the translator, which is local to this iteration, is destroyed.
        QCoreApplication::removeTranslator(&polish);
    }
}

// Runs translucent and opaque. The card's size, centring and rounded corner must hold in both;
// only the shadow and the mask differ.
TEST_F(OnboardingTest, TheWindowIsCentredRoundedAndShadowedOnlyWhereTranslucencyWorks) {
    for (const bool translucent : {true, false}) {
        auto controller = makeController(translucent);
        OnboardingWindowWidget* window = controller->window();
        open(*controller);
        // The card is 580 × 560 whichever the window's mode.
        EXPECT_EQ(controller->view()->size(), QSize(580, 560));
        const QRect available = window->screen()->availableGeometry();
        const QPoint cardCentre = window->mapToGlobal(controller->view()->geometry().center());
        EXPECT_LE(std::abs(cardCentre.x() - available.center().x()), 1) << "the card is centred";
        // A window taller than the free area cannot be centred, so it is pinned to the free area's
        // top instead.
        if (window->height() <= available.height())
            EXPECT_LE(std::abs(cardCentre.y() - available.center().y()), 1);
        else
            EXPECT_EQ(window->y(), available.top());
        EXPECT_EQ(window->testAttribute(Qt::WA_TranslucentBackground), translucent);

        // The rendered image starts transparent, so what lies outside the card keeps alpha 0
        // unless something is painted there.
        QImage shot(window->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        window->render(&shot, {}, {}, QWidget::DrawChildren);
        const QPoint card = controller->view()->pos();
        // The pixel at (1, 1) inside the card lies in its rounded corner, so it is mostly
        // transparent. The card's centre (290, 280) is fully opaque.
        EXPECT_LT(shot.pixelColor(card + QPoint(1, 1)).alpha(), 64) << "rounded corner";
        EXPECT_EQ(shot.pixelColor(card + QPoint(290, 280)).alpha(), 255) << "opaque card";
        if (translucent) {
            EXPECT_GT(window->width(), 580);
            // 12 points below the card's bottom edge, in the margin the translucent window keeps
            // around the card.
            const QPoint belowCard = card + QPoint(290, 560 + 12);
            EXPECT_GT(shot.pixelColor(belowCard).alpha(), 0) << "shadow under the card";
        } else {
            // Opaque, the window is exactly the card, and its mask leaves out the rounded corner
            // at (0, 0).
            EXPECT_EQ(window->size(), QSize(580, 560));
            EXPECT_FALSE(window->mask().contains(QPoint(0, 0)))
                << "the window takes the card's rounded shape";
            EXPECT_TRUE(window->mask().contains(QPoint(290, 280)));
        }

        // The close button hides the window without finishing.
        QTest::mouseClick(controller->view()->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(finished, 0);
    }
}

// The appearance switched while the onboarding is open restyles it as a window built after the
// switch, on every step.
TEST_F(OnboardingTest, ALiveAppearanceSwitchRestylesItAsAWindowBuiltAfterIt) {
    // Reduce Motion puts both windows at rest at once, so they can be compared without waiting for
    // animations.
    appearance.setReduceMotion(true);
    const QPalette light = App::AppearanceManager::lightPalette();
    const QPalette dark = App::AppearanceManager::darkPalette();
    // Both directions, on every step: the live window is built under one palette and the fresh one
    // after the switch.
    for (const auto& [from, to] : {std::pair{light, dark}, std::pair{dark, light}}) {
        for (int step = 0; step < OnboardingView::kStepCount; ++step) {
            QApplication::setPalette(from);
            auto live = makeController();
            open(*live).goTo(step);
            scheduler.advance(1s);
            // The switch happens while `live` is open; `fresh` is built after it and serves as the
            // reference.
            QApplication::setPalette(to);
            auto fresh = makeController();
            open(*fresh).goTo(step);
            scheduler.advance(1s);
            ASSERT_TRUE(Settle::untilAtRest({live->view(), fresh->view()}));
            // The focus is cleared in both views before comparing, so a focus highlight does not
            // count as a styling difference.
            const auto differences = [&] {
                for (QWidget* window :
                     {static_cast<QWidget*>(live->view()), static_cast<QWidget*>(fresh->view())}) {
                    if (QWidget* focused = window->focusWidget())
                        focused->clearFocus();
                }
                return LiveRestyle::differences(*live->view(), *fresh->view());
            };
            // Waits until the two views agree, then asserts, so a failure lists whatever
            // differences remain.
            Settle::waitUntil([&] { return differences().isEmpty(); });
            EXPECT_EQ(differences().join(u'\n').toStdString(), "")
                << "step " << step << (to == dark ? ", to dark" : ", to light");
        }
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

TEST_F(OnboardingTest, DraggingTheBackgroundMovesTheWindowAndButtonsDoNot) {
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    QWidget* window = controller->window();
    // Presses, sends one move with the left button held, and releases at the end point. The move
    // event carries its global position, which is what a window drag works from.
    const auto drag = [&view](QWidget* target, QPoint from, QPoint by) {
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), target->mapToGlobal(QPointF(from + by)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + by);
        Q_UNUSED(view);
    };
    const QPoint start = window->pos();
    // (12, 300) lies near the card's left edge, away from the buttons: the window must move by
    // exactly (40, 25).
    drag(&view, QPoint(12, 300), QPoint(40, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));

    const QPoint before = window->pos();
    // The same drag started on the primary button leaves the window where it was.
    drag(button(view, "primary"), QPoint(30, 20), QPoint(40, 25));
    EXPECT_EQ(window->pos(), before) << "a button is no handle";
}

// The key card shows the shortcut key by key, in the desktop's order and words, and the key as the
// layout types it.
TEST(OnboardingKeyCaps, OneCapPerModifierThenTheKey) {
    using Hotkeys::Key;
    using Hotkeys::ModifierFlag;
    // A US and a German layout, so the last case can show a key typed differently under another
    // layout.
    const auto us = Hotkeys::KeyboardLayout::fromNames(QStringLiteral("us"));
    const auto german = Hotkeys::KeyboardLayout::fromNames(QStringLiteral("de"));
    ASSERT_TRUE(us && german);
    struct Case {
        Hotkeys::Shortcut shortcut;
        const Hotkeys::KeyboardLayout& layout;
        QStringList glyphs;
    };
    // Modifiers always come in the order Ctrl, Alt, Shift, Super (Fn for Function), then the key.
    // Under the German layout the semicolon key shows as "Ö".
    const Case cases[] = {
        {{Key::v, ModifierFlag::Command | ModifierFlag::Shift}, *us, {"Shift", "Super", "V"}},
        {{Key::space,
          ModifierFlag::Command | ModifierFlag::Option | ModifierFlag::Control | ModifierFlag::Shift},
         *us,
         {"Ctrl", "Alt", "Shift", "Super", "Space"}},
        {{Key::f5, ModifierFlag::Function}, *us, {"Fn", "F5"}},
        {{Key::f5, {}}, *us, {"F5"}},
        {{Key::semicolon, ModifierFlag::Command}, *german, {"Super", "Ö"}},
    };
    for (const Case& c : cases) {
        const QStringList glyphs = KeyNotation::keyCaps(c.shortcut, c.layout);
        EXPECT_EQ(glyphs, c.glyphs) << glyphs.join(u' ').toStdString();
        // The caps joined must read exactly as the shortcut's text form.
        EXPECT_EQ(KeyNotation::joined(glyphs), KeyNotation::text(c.shortcut, c.layout))
            << "the same rendering";
    }
}

// Screenshots of every step, and of the permission step granted, for a person to look at. The card
// itself looks the same in light and dark; the desktop behind it and its shadow do not.
TEST_F(OnboardingTest, Screenshots) {
    // QS_TEST_BINARY_DIR comes from the build; mkpath also succeeds when the directory exists
    // already.
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    // Reduce Motion, so each shot shows its step complete, with no entrance or celebration
    // half-way.
    appearance.setReduceMotion(true);
    // Later fields have defaults, so a shot only spells out what differs from the X11 session with
    // a tray.
    struct Shot {
        const char* name;
        int step;
        bool trusted;
        bool tray = true;
        OnboardingSession session = x11Session();
        App::ShortcutService shortcuts = App::ShortcutService::x11Grabs;
        // In GNOME: the Shell extension's status.
        std::optional<Platform::ShellIntegration::Status> gnome{};
        std::optional<App::GnomeShortcutsLack> gnomeLacks = std::nullopt;
    };
    // Paints a desktop gradient behind the window first, so the translucent window's shadow and
    // rounded corners show on it.
    const auto save = [&directory](QWidget* window, const QString& name, bool dark,
                                   const QString& suffix = QString()) {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        QLinearGradient desktop(0, 0, window->width(), window->height());
        desktop.setColorAt(0, dark ? QColor(28, 30, 36) : QColor(222, 226, 234));
        desktop.setColorAt(1, dark ? QColor(44, 46, 54) : QColor(196, 204, 218));
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), desktop);
        }
        window->render(&image, {}, {}, QWidget::DrawChildren);
        const QString path =
            QStringLiteral("%1/onboarding-%2-%3%4.png").arg(directory, name, dark ? "dark" : "light", suffix);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    };
    // The default shortcut, written as the binding writes it.
    const auto us = Hotkeys::KeyboardLayout::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    // The default shortcut as keyCaps writes it for the US layout, so the texts match the app's
    // own notation.
    keys = KeyNotation::keyCaps(
        Hotkeys::Shortcut(Hotkeys::Key::v, Hotkeys::ModifierFlag::Shift | Hotkeys::ModifierFlag::Command),
        *us);
    // Sway's data control without pasting into Wayland windows, with commands bound in the
    // desktop's settings.
    OnboardingSession dataControlOnly = swaySession();
    dataControlOnly.pastesIntoWaylandWindows = false;
    dataControlOnly.commandKeys = Platform::CommandKeys::desktopSettings;
    const Shot shots[] = {
        {"welcome", 0, false},
        {"permission", 1, false},
        {"permission-granted", 1, true},
        {"ready", 2, true},
        {"ready-no-tray", 2, true, false},
        {"permission-wayland", 1, true, true, xwaylandOnlySession()},
        {"permission-wayland-data-control", 1, true, true, dataControlOnly},
        {"ready-wayland", 2, true, true, xwaylandOnlySession()},
        {"ready-wayland-desktop-shortcuts", 2, true, true, kwinSession(), App::ShortcutService::kdeService},
        {"permission-wayland-virtual-keyboard", 1, true, true, swaySession()},
        {"ready-wayland-sway", 2, true, true, swaySession()},
        {"permission-gnome-not-enabled", 1, true, true, xwaylandOnlySession(), App::ShortcutService::x11Grabs,
         Platform::ShellIntegration::Status::notEnabled},
        {"permission-gnome-waits-for-login", 1, true, true, xwaylandOnlySession(),
         App::ShortcutService::x11Grabs, Platform::ShellIntegration::Status::waitsForLogin},
        {"permission-gnome-running", 1, true, true, xwaylandOnlySession(), App::ShortcutService::x11Grabs,
         Platform::ShellIntegration::Status::running},
        {"ready-gnome-custom-shortcuts", 2, true, false, xwaylandOnlySession(),
         App::ShortcutService::gnomeCustomShortcuts},
        {"ready-gnome-without-settings-daemon", 2, true, false, xwaylandOnlySession(),
         App::ShortcutService::x11Grabs, std::nullopt, App::GnomeShortcutsLack::settingsDaemon}};
    // Light and dark in English, and light in Polish, whose longer texts must fit too.
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/quillstack_pl.qm")));
    // Light and dark in English, then light in Polish; the translator is installed only for the
    // last pass.
    for (const auto& [dark, inPolish] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        if (inPolish)
            QCoreApplication::installTranslator(&polish);
        for (const Shot& shot : shots) {
            trusted = shot.trusted;
            trayAvailable = shot.tray;
            // The shortcut session follows each shot: its service, the session's Wayland flag and
            // what GNOME lacks.
            shortcutSession = {shot.shortcuts, shot.session.wayland, shot.gnomeLacks};
            session = shot.session;
            Platform::FakeShellIntegration gnome;
            if (shot.gnome)
                gnome.current = *shot.gnome;
            // Shots without a Shell status get no shell; the pointer is cleared again before this
            // iteration's fake is destroyed.
            shell = shot.gnome ? &gnome : nullptr;
            auto controller = makeController();
            OnboardingView& view = open(*controller);
            view.goTo(shot.step);
            save(controller->window(), QString::fromLatin1(shot.name), dark,
                 inPolish ? QStringLiteral("-pl") : QString());
            shell = nullptr;
        }
        if (inPolish)
            QCoreApplication::removeTranslator(&polish);
    }
    // Puts the fixture back to a tray and the X11 session before the celebration shot.
    trayAvailable = true;
    shortcutSession = {};
    session = {};

    // The arrival at the last step, a moment into its celebration.
    appearance.setReduceMotion(false);
    // Built with motion on, so the arrival at the last step starts its celebration.
    auto controller = makeController();
    OnboardingView& view = open(*controller);
    view.goTo(2);
    // 20 ms brings the step's content back.
    scheduler.advance(20ms);
    // The picture is of a moment into the celebration, which runs on the real clock.
    QTest::qWait(450);
    // Saved in light only, in English.
    save(controller->window(), QStringLiteral("ready-celebration"), false);
}

} // namespace
