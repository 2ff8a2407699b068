// The Appearance page: the colour scheme applies to every window at once, and the preview font
// size is written through the settings, whose change signal reaches open previews.
#include "LiveRestyle.h"
#include "SettingsFixture.h"

#include <UI/Design/Color.h>
#include <UI/Design/QSChoiceCard.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

using UI::SettingsTab;

namespace {

using SettingsAppearance = SettingsFixture;

// The desktop reports light and the scheme is applied before the window opens, so the system card
// is expected to be the chosen one.
TEST_F(SettingsAppearance, ASchemeAppliesToTheWholeApplicationAtOnce) {
    appearanceProvider.setSystemColorScheme(Platform::ColorScheme::Light);
    appearance.apply();
    open(SettingsTab::Appearance);
    EXPECT_TRUE(find<QSChoiceCard>(QStringLiteral("appearance.system"))->isSelected());

    QTest::mouseClick(find(QStringLiteral("appearance.dark")), Qt::LeftButton);
    // One click stores "dark" and changes the application palette right away; the settings window
    // may follow later, hence the wait of up to a second.
    EXPECT_EQ(defaults.stringValue(App::SettingsKeys::appearance), "dark");
    EXPECT_EQ(QS::Color::schemeOf(QApplication::palette()), QS::Color::Scheme::Dark);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QS::Color::schemeOf(*controller->window()) == QS::Color::Scheme::Dark; }, 1000))
        << "this window too";
    EXPECT_TRUE(find<QSChoiceCard>(QStringLiteral("appearance.dark"))->isSelected());
    EXPECT_FALSE(find<QSChoiceCard>(QStringLiteral("appearance.system"))->isSelected());

    // Going back to the system card returns to the desktop's light scheme.
    QTest::mouseClick(find(QStringLiteral("appearance.system")), Qt::LeftButton);
    EXPECT_EQ(QS::Color::schemeOf(QApplication::palette()), QS::Color::Scheme::Light)
        << "the desktop's again";
}

// The scheme chosen while the window is open restyles each page as a window opened after the
// choice would show it: radio buttons, labels, icons and tints alike, both ways.
TEST_F(SettingsAppearance, ALiveSchemeSwitchRestylesEveryPageAsAWindowOpenedAfterIt) {
    // With no cursor blinking and motion reduced, neither window changes on its own while the two
    // are compared.
    QApplication::setCursorFlashTime(0);
    appearanceProvider.setReduceMotion(true);
    // Each page is checked in both directions of the switch.
    for (const auto& [from, to] : {std::pair{"light", "dark"}, std::pair{"dark", "light"}}) {
        for (const SettingsTab tab : UI::SettingsView::tabs()) {
            defaults.setValue(App::SettingsKeys::appearance, QString::fromLatin1(from));
            appearance.apply();
            // The window under test is opened in the starting scheme, then switched while open.
            controller.reset();
            open(tab);
            // On its own page the choice is made on its card, which shows it as chosen.
            if (tab == SettingsTab::Appearance) {
                QTest::mouseClick(find(QStringLiteral("appearance.") + QString::fromLatin1(to)),
                                  Qt::LeftButton);
            } else {
                defaults.setValue(App::SettingsKeys::appearance, QString::fromLatin1(to));
                appearance.apply();
            }
            // A second window opened after the switch is the reference each page is compared with.
            UI::SettingsWindowController fresh(services());
            fresh.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.window()));
            fresh.view()->selectTab(tab);
            finishMotion();
            EXPECT_TRUE(Settle::untilAtRest({fresh.window()}));
            const auto differences = [&] {
                // Focus is drawn, and only one of them has it.
                for (QWidget* window : {controller->window(), static_cast<QWidget*>(fresh.window())}) {
                    if (QWidget* focused = window->focusWidget())
                        focused->clearFocus();
                }
                return LiveRestyle::differences(*controller->window(), *fresh.window());
            };
            // Differences may take time to clear, so they are waited for, and any that remain are
            // printed with the direction and page.
            Settle::waitUntil([&] { return differences().isEmpty(); });
            EXPECT_EQ(differences().join(u'\n').toStdString(), "")
                << from << " to " << to << " on " << UI::SettingsView::rawValue(tab).toStdString();
        }
    }
}

TEST_F(SettingsAppearance, AnUnknownSchemeShowsAsFollowingTheDesktop) {
    // The stored value differs from "dark" only in case and still counts as unknown.
    defaults.setValue(App::SettingsKeys::appearance, QStringLiteral("Dark"));
    open(SettingsTab::Appearance);
    EXPECT_TRUE(find<QSChoiceCard>(QStringLiteral("appearance.system"))->isSelected());
    EXPECT_FALSE(find<QSChoiceCard>(QStringLiteral("appearance.dark"))->isSelected());
}

TEST_F(SettingsAppearance, ThePreviewFontSizeIsWrittenAsItMovesWithinItsRange) {
    open(SettingsTab::Appearance);
    auto* slider = find<QSlider>(QStringLiteral("previewFontSize"));
    // The slider starts at 12 and allows 10 to 18; each Right press is one step.
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(slider->minimum(), 10);
    EXPECT_EQ(slider->maximum(), 18);
    QSignalSpy changes(&defaults, &Platform::UserDefaults::valueChanged);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(defaults.intValue(App::SettingsKeys::previewFontSize), 14);
    // One change notice for each step, both under the font-size key, and the sample label follows
    // at 14 pixels.
    EXPECT_EQ(changes.count(), 2) << "one notice per step, for open previews";
    EXPECT_EQ(changes.last().first().toString(), App::SettingsKeys::previewFontSize);
    EXPECT_EQ(find<QLabel>(QStringLiteral("previewSample"))->font().pixelSize(), 14);
    // End goes to 18, and a further Right press leaves the value there.
    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(defaults.intValue(App::SettingsKeys::previewFontSize), 18);
}

} // namespace
