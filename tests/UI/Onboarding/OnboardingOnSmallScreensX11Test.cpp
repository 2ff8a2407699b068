// The onboarding on screens that offer fewer coordinate units than its card asks for: this program
// runs at twice the scale, as a laptop at 200% does, on a 1920 × 1080 server (960 × 540) and on a
// 2048 × 1200 one (1024 × 600), each a session of its own whose window manager keeps the window at
// its own size. On every step, in English and Polish, with and without the pasting available, in an
// X11 session, Wayland ones (whose notes make two steps taller: the longest pasting note where only
// XWayland's clipboard is seen, the longest shortcut note under sway) and GNOME's (whose pasting step
// offers to enable Quillstack's Shell extension below its note), the card lies within the screen's
// free area, the step's content within the card above the step dots, its texts whole, and every
// button can be clicked. Screenshots of the whole screen for every step in light, dark and Polish.
#include "LiveRestyle.h"
#include "Settle.h"

#include <App/AppearanceManager.h>
#include <Platform/Fakes/FakeAppearanceProvider.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeShellIntegration.h>
#include <UI/Design/Motion.h>
#include <UI/Onboarding/OnboardingWidgets.h>
#include <UI/Onboarding/OnboardingWindowController.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Read by Qt when the test main makes the application, after static initialisation.
const bool kTwiceTheScale = qputenv("QT_SCALE_FACTOR", "2");

class OnboardingOnSmallScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kTwiceTheScale);
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(available.size().boundedTo(QSize(1024, 600)) == available.size())
            << "a small screen: " << available.width() << "x" << available.height();
        // Everything in place at once: the layout is what is looked at.
        appearance.setReduceMotion(true);
        QS::Motion::setAppearanceProvider(&appearance);
        ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/quillstack_pl.qm")));
    }
    void TearDown() override {
        controller.reset();
        QCoreApplication::removeTranslator(&polish);
        QS::Motion::setAppearanceProvider(nullptr);
    }

    // A window as one session would see it, shown and in front.
    // `gnome`: in GNOME, whose Shell extension is not enabled yet: the step offers it.
    OnboardingView& open(bool inPolish, const OnboardingSession& session, bool translucent,
                         bool gnome = false) {
        if (inPolish)
            QCoreApplication::installTranslator(&polish);
        else
            QCoreApplication::removeTranslator(&polish);
        OnboardingServices services;
        services.session = session;
        services.scheduler = &scheduler;
        services.accessibilityTrusted = [this] {
            return trusted;
        };
        services.showHistoryKeys = [] {
            return QStringList{QStringLiteral("Shift"), QStringLiteral("Super"), QStringLiteral("V")};
        };
        services.relaunch = [] {
            return false;
        };
        if (gnome)
            services.shell = &gnomeShell;
        controller.reset();
        controller = std::make_unique<UI::OnboardingWindowController>([] {}, services, translucent);
        controller->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        scheduler.advance(1s);
        EXPECT_TRUE(Settle::untilAtRest({controller->window()}));
        return *controller->view();
    }

    // `widget` in the coordinates of `view`.
    static QRect inView(const QWidget& widget, const QWidget& view) {
        return QRect(widget.mapTo(&view, QPoint(0, 0)), widget.size());
    }

    void expectUsable(OnboardingView& view, const std::string& what) {
        const QRect card(view.mapToGlobal(QPoint(0, 0)), view.size());
        EXPECT_TRUE(available.contains(card)) << what << ": card " << card.y() << "+" << card.height()
                                              << " in " << available.y() << "+" << available.height();
        auto* stage = view.findChild<QWidget*>(QStringLiteral("stage"));
        ASSERT_NE(stage, nullptr);
        for (int step = 0; step < OnboardingView::kStepCount; ++step) {
            view.goTo(step);
            QCoreApplication::processEvents();
            const std::string where = what + ", step " + std::to_string(step);
            QWidget* page = nullptr;
            for (QWidget* child : stage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible())
                    page = child;
            }
            ASSERT_NE(page, nullptr) << where;
            EXPECT_LE(page->minimumSizeHint().height(), page->height())
                << where << ": the step's column fits";
            const QRect stageArea = inView(*stage, view);
            for (const QWidget* part : page->findChildren<QWidget*>()) {
                if (part->isVisibleTo(&view)) {
                    EXPECT_TRUE(stageArea.contains(inView(*part, view)))
                        << where << ": " << part->metaObject()->className() << " at "
                        << inView(*part, view).y() << "+" << part->height() << " outside " << stageArea.y()
                        << "+" << stageArea.height();
                }
            }
            // Every button shown is on the card and is what a click there reaches.
            for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
                if (!button->isVisibleTo(&view))
                    continue;
                QRect area = inView(*button, view);
                // The primary button's widget leaves room around its capsule for the shadow.
                if (qobject_cast<Onboarding::PrimaryButton*>(button))
                    area = area.marginsRemoved(Onboarding::PrimaryButton::capsuleMargins());
                EXPECT_TRUE(view.rect().contains(area))
                    << where << ": " << button->objectName().toStdString();
                const QPoint centre = button->mapToGlobal(button->rect().center());
                EXPECT_EQ(QApplication::widgetAt(centre), button)
                    << where << ": " << button->objectName().toStdString() << " cannot be clicked";
            }
            EXPECT_EQ(LiveRestyle::clippedTexts(view).join(u'\n').toStdString(), "") << where;
        }
    }

    Platform::FakeScheduler scheduler;
    Platform::FakeAppearanceProvider appearance;
    Platform::FakeShellIntegration gnomeShell;
    QTranslator polish;
    std::unique_ptr<UI::OnboardingWindowController> controller;
    QRect available;
    bool trusted = false;
};

// The sessions whose words take the most room.
const OnboardingSession kX11;
const OnboardingSession kXWaylandOnly{true, Platform::ClipboardPath::XWayland, false,
                                      Platform::CommandKeys::desktopSettings};
const OnboardingSession kSway{true, Platform::ClipboardPath::DataControl, true,
                              Platform::CommandKeys::swayConfiguration};

TEST_F(OnboardingOnSmallScreens, EveryStepFitsTheScreenWithItsContentAndButtonsInReach) {
    const struct {
        const char* name;
        OnboardingSession session;
        bool gnome;
    } sessions[] = {{"X11", kX11, false},
                    {"XWayland only", kXWaylandOnly, false},
                    {"sway", kSway, false},
                    {"GNOME", kXWaylandOnly, true}};
    for (const bool inPolish : {false, true}) {
        for (const auto& [name, session, gnome] : sessions) {
            for (const bool pasting : {false, true}) {
                for (const bool translucent : {false, true}) {
                    // GNOME's XWayland always has XTest.
                    if (gnome && !pasting)
                        continue;
                    trusted = pasting;
                    OnboardingView& view = open(inPolish, session, translucent, gnome);
                    expectUsable(view, std::string(inPolish ? "Polish, " : "English, ") + name +
                                           (pasting ? ", pasting" : ", no pasting") +
                                           (translucent ? ", translucent" : ", opaque"));
                }
            }
        }
    }
}

TEST_F(OnboardingOnSmallScreens, Screenshots) {
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString screen = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    struct Look {
        bool dark;
        bool inPolish;
        OnboardingSession session;
        const char* suffix;
        bool gnome = false;
    };
    for (const Look& look :
         {Look{false, false, kX11, "light"}, Look{true, false, kX11, "dark"},
          Look{false, true, kX11, "light-pl"}, Look{false, false, kXWaylandOnly, "light-wayland"},
          Look{true, false, kXWaylandOnly, "dark-wayland"}, Look{false, false, kSway, "light-sway"},
          Look{true, false, kSway, "dark-sway"}, Look{false, true, kSway, "light-sway-pl"},
          Look{false, false, kXWaylandOnly, "light-gnome", true},
          Look{true, false, kXWaylandOnly, "dark-gnome", true},
          Look{false, true, kXWaylandOnly, "light-gnome-pl", true}}) {
        QApplication::setPalette(look.dark ? App::AppearanceManager::darkPalette()
                                           : App::AppearanceManager::lightPalette());
        trusted = look.session.wayland;
        OnboardingView& view = open(look.inPolish, look.session, false, look.gnome);
        for (int step = 0; step < OnboardingView::kStepCount; ++step) {
            view.goTo(step);
            ASSERT_TRUE(Settle::untilAtRest({controller->window()}));
            // The whole screen, as the user sees the window on it.
            const QString path = QStringLiteral("%1/onboarding-small-%2-step%3-%4.png")
                                     .arg(directory, screen)
                                     .arg(step)
                                     .arg(QString::fromLatin1(look.suffix));
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
        }
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace
