/*
 * Drives App::AppDelegate through its launch, URL, command, shortcut, menu and onboarding paths
 * using fake services. The order of side effects is checked through one shared Journal. Every fake
 * and every AppServices factory appends a line to the journal, and the tests compare
 * journal.take(), which returns the lines added since the previous take, against expected
 * sequences. Time is simulated by FakeScheduler: delayed steps run only when advance is called, so
 * a test can observe the 0, 50 and 250 ms steps one at a time. The fixture keeps non-owning raw
 * pointers to the monitor, panel and onboarding window that the factories create.
 */
#include "ShellFakes.h"

#include <App/AppDelegate.h>
#include <Capture/DefaultSettings.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeSingleInstance.h>
#include <Platform/Fakes/FakeSystemTray.h>
#include <Platform/UserDefaults.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    // Routes changes to defaults, single-instance calls and tray calls into the same journal, so
    // one list records the order across all services. Tray call names already carry their own
    // prefix.
    AppDelegateTest() {
        QObject::connect(&defaults, &Platform::UserDefaults::valueChanged,
                         [this](const QString& key) { journal.add(QStringLiteral("defaults.set ") + key); });
        instance.onCall = [this](const QString& call) {
            journal.add(QStringLiteral("instance.") + call);
        };
        tray.onCall = [this](const QString& call) {
            journal.add(call);
        };
    }

    // Sets every service. Each factory logs its creation before building its fake and keeps a raw
    // pointer for later assertions. Constructing the delegate already runs the panel factory.
    App::AppDelegate& makeDelegate() {
        App::AppServices services;
        services.defaults = &defaults;
        services.scheduler = &scheduler;
        services.instance = &instance;
        services.tray = &tray;
        services.applyAppearance = [this] {
            journal.add(QStringLiteral("appearance.apply"));
        };
        services.makeMonitor = [this] {
            journal.add(QStringLiteral("monitor.create"));
            auto monitor = std::make_unique<FakeMonitor>(journal);
            monitorPtr = monitor.get();
            return monitor;
        };
        services.makePanelController = [this] {
            journal.add(QStringLiteral("panel.create"));
            auto panelController = std::make_unique<FakePanel>(journal);
            panel = panelController.get();
            return panelController;
        };
        services.hotkeys = &hotkeys;
        services.plainTextPasting = &pasting;
        services.makeSettingsWindow = [this] {
            journal.add(QStringLiteral("settings.create"));
            return std::make_unique<FakeSettingsWindow>(journal);
        };
        services.makeOnboardingWindow = [this](std::function<void()> onFinish) {
            journal.add(QStringLiteral("onboarding.create"));
            auto window = std::make_unique<FakeOnboardingWindow>(journal, std::move(onFinish));
            onboarding = window.get();
            return window;
        };
        services.quit = [this] {
            journal.add(QStringLiteral("quit"));
        };
        services.clearHistory = [this] {
            journal.add(QStringLiteral("clearHistory"));
        };
        // The factories hand their unique_ptrs to the delegate, so the fixture's raw pointers do
        // not own the objects they point to.
        delegate = std::make_unique<App::AppDelegate>(std::move(services));
        return *delegate;
    }

    // Launches and lets the event loop take its first turn, where the panel is prepared.
    void launch(const QStringList& arguments = {QStringLiteral("quillstack")}) {
        makeDelegate().applicationDidFinishLaunching(arguments);
        // advance(0ms) runs only the steps that are due now; the 50 and 250 ms steps stay pending.
        scheduler.advance(0ms);
    }

    Journal journal;
    Platform::UserDefaults defaults;
    Platform::FakeScheduler scheduler;
    Platform::FakeSingleInstance instance;
    Platform::FakeSystemTray tray;
    FakeHotkeys hotkeys{journal};
    FakePlainTextPasting pasting{journal};
    FakeMonitor* monitorPtr = nullptr;
    FakePanel* panel = nullptr;
    FakeOnboardingWindow* onboarding = nullptr;
    std::unique_ptr<App::AppDelegate> delegate;
};

// A URL in the application's own scheme, used as a show request.
const QUrl showUrl(QStringLiteral("quillstack://show"));

TEST_F(AppDelegateTest, LaunchRunsEveryStepInOrder) {
    // Construction alone creates the panel and does nothing else.
    makeDelegate();
    EXPECT_EQ(journal.take(), QStringList{"panel.create"});
    // A URL that arrives before applicationDidFinishLaunching is kept in pendingUrls and has no
    // side effects.
    delegate->openUrls({showUrl});
    EXPECT_EQ(delegate->pendingUrls().size(), 1);
    EXPECT_TRUE(journal.take().isEmpty()) << "a URL before launch is only kept";

    // A fresh UserDefaults has no onboarding flag, so this launch also opens onboarding.
    // --show-history forces one check, and the pending URL is served by that same request.
    delegate->applicationDidFinishLaunching({"quillstack", "--show-history"});
    EXPECT_EQ(journal.take(), (QStringList{
                                  "defaults.set ignoredBundleIDs",
                                  "appearance.apply",
                                  "instance.observeOpenUrls",
                                  "monitor.create",
                                  "monitor.start",
                                  "instance.observeShowHistory",
                                  "instance.observeCommands",
                                  "tray.show",
                                  "tray.setMenuBuilder",
                                  "hotkeys.onKeyUp showHistory",
                                  "hotkeys.onKeyUp pastePlainText",
                                  "monitor.check(force)", // --show-history; the pending URL joins it
                                  "onboarding.create",
                                  "onboarding.show",
                              }));
    // The launch consumes the pending URLs.
    EXPECT_TRUE(delegate->pendingUrls().isEmpty());

    // Once the event loop runs, the panel is built ahead of its first showing.
    EXPECT_EQ(scheduler.pendingDelays(), (std::vector<std::chrono::milliseconds>{0ms, 50ms, 250ms}));
    scheduler.advance(0ms);
    EXPECT_EQ(journal.take(), QStringList{"panel.prepare"});

    // The onboarding opened during launch; the panel follows 0.05 s later, once for the requests
    // that came before it showed.
    scheduler.advance(49ms);
    EXPECT_TRUE(journal.take().isEmpty());
    // Advancing one more millisecond lands exactly on the 50 ms step (0 + 49 + 1). That step
    // forces a check before it shows the panel.
    scheduler.advance(1ms);
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)", "panel.show"}));
    // 200 more ms reaches the 250 ms step (50 + 200), which makes a final check without showing
    // the panel again.
    scheduler.advance(200ms);
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)"}));
    // Nothing is scheduled after the 250 ms step.
    scheduler.advance(10s);
    EXPECT_TRUE(journal.take().isEmpty());
}

TEST_F(AppDelegateTest, StatusIconAndShortcutDefaults) {
    launch();
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.symbol, "quillstack-status");
    EXPECT_EQ(tray.description, "Quillstack");
    EXPECT_EQ(hotkeys.names["showHistory"].defaultKeyCode, 9u);
    EXPECT_EQ(hotkeys.names["showHistory"].defaultModifiers, 0x120000u);
    EXPECT_EQ(hotkeys.names["pastePlainText"].defaultModifiers, 0x1A0000u);
}

TEST_F(AppDelegateTest, ExternalRequestChecksAtZeroFiftyAndTwoHundredFiftyMilliseconds) {
    // Marking onboarding as done keeps the onboarding window out of the launch steps.
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    // Discards the launch steps so that only the effects of the request are compared.
    journal.take();

    // A request forces an immediate check and schedules the 50 and 250 ms steps, as pendingDelays
    // shows.
    ASSERT_TRUE(instance.deliverShowHistory());
    EXPECT_EQ(journal.take(), QStringList{"monitor.check(force)"});
    EXPECT_EQ(scheduler.pendingDelays(), (std::vector<std::chrono::milliseconds>{50ms, 250ms}));
    scheduler.advance(50ms);
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)", "panel.show"}));
    scheduler.advance(200ms);
    EXPECT_EQ(journal.take(), QStringList{"monitor.check(force)"});

    // The presentation shows, never toggles: a second request leaves the panel visible.
    ASSERT_TRUE(instance.deliverShowHistory());
    // After a second request and all of its steps, the panel is still visible.
    scheduler.advance(1s);
    EXPECT_TRUE(panel->isPanelVisible());
}

TEST_F(AppDelegateTest, DelayedStepsDoNothingOnceTheDelegateIsGone) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    ASSERT_TRUE(instance.deliverShowHistory());
    journal.take();
    // The delegate is destroyed while the 50 and 250 ms steps are still pending. Those steps must
    // then do nothing, and a later request delivered through the fake instance must reach nothing.
    delegate.reset();
    scheduler.advance(1s);
    EXPECT_TRUE(journal.take().isEmpty());
    ASSERT_TRUE(instance.deliverShowHistory());
    EXPECT_TRUE(journal.take().isEmpty());
}

// Every action URL shows the history: a request naming several shows it once, and so do requests
// that come while one is on its way (any program on the bus may send thousands).
TEST_F(AppDelegateTest, UrlsAfterLaunchAreHandledAtOnceAndForeignOnesIgnored) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();
    // Only the scheme is compared, and without regard to case. The bare own-scheme URL and the
    // upper-case one together make a single request, while the https and mailto URLs are ignored.
    ASSERT_TRUE(instance.deliverUrls({QUrl("https://example.com/show"), QUrl("quillstack:"),
                                      QUrl("QUILLSTACK://anything"), QUrl("mailto:a@b.c")}));
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)"}));
    EXPECT_TRUE(delegate->pendingUrls().isEmpty());
    // 2000 more requests arriving while the 50 ms step is pending must add nothing to the journal.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(instance.deliverShowHistory());
        ASSERT_TRUE(instance.deliverUrls({QUrl("quillstack:show")}));
    }
    EXPECT_TRUE(journal.take().isEmpty());
    // A single 50 ms step serves every request that came before it.
    scheduler.advance(50ms);
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)", "panel.show"}));
    // After the panel has shown, a foreign URL alone still does nothing, while a show request
    // starts a new round with its own immediate check.
    ASSERT_TRUE(instance.deliverUrls({QUrl("https://example.com/show")}));
    EXPECT_TRUE(journal.take().isEmpty());
    ASSERT_TRUE(instance.deliverShowHistory());
    EXPECT_EQ(journal.take(), (QStringList{"monitor.check(force)"})) << "a request after the panel showed";
}

TEST_F(AppDelegateTest, ShowHistoryShortcutTogglesThePanel) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();
    // Three releases give show, hide, show. The shortcut neither forces checks nor schedules
    // delays.
    hotkeys.release("showHistory");
    hotkeys.release("showHistory");
    hotkeys.release("showHistory");
    EXPECT_EQ(journal.take(), (QStringList{"panel.show", "panel.hide", "panel.show"}));
    EXPECT_TRUE(scheduler.pendingDelays().empty()) << "the shortcut forces no capture checks";
}

TEST_F(AppDelegateTest, PlainTextShortcutPastesOnlyWhenThereIsAnItem) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();
    // With an item available, copying the newest item as plain text is followed by an automatic
    // paste. With hasItems false, the copy is still attempted, but no paste follows and the panel
    // never opens.
    hotkeys.release("pastePlainText");
    EXPECT_EQ(journal.take(), (QStringList{"paste.copyNewestAsPlainText", "paste.autoPasteIfEnabled"}));
    pasting.hasItems = false;
    hotkeys.release("pastePlainText");
    EXPECT_EQ(journal.take(), QStringList{"paste.copyNewestAsPlainText"});
    EXPECT_FALSE(panel->isPanelVisible());
}

TEST_F(AppDelegateTest, OnboardingFinishStoresTheFlagAndIsNotShownAgain) {
    launch();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(delegate->isOnboardingShown());
    EXPECT_FALSE(defaults.hasStoredValue(App::SettingsKeys::hasCompletedOnboarding));
    journal.take();

    // Finishing stores the flag before the window is closed. The window is destroyed only on the
    // next scheduler turn, after which isOnboardingShown must be false.
    onboarding->onFinish();
    EXPECT_EQ(journal.take(), (QStringList{"defaults.set hasCompletedOnboarding", "onboarding.close"}));
    EXPECT_TRUE(defaults.boolValue(App::SettingsKeys::hasCompletedOnboarding));
    scheduler.advance(0ms);
    EXPECT_EQ(journal.take(), QStringList{"onboarding.destroyed"});
    EXPECT_FALSE(delegate->isOnboardingShown());

    // The next launch does not open it.
    onboarding = nullptr;
    delegate.reset();
    launch();
    EXPECT_EQ(onboarding, nullptr);
}

TEST_F(AppDelegateTest, SettingsWindowIsCreatedOnceAndShownEveryTime) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();
    // The factory runs only on the first request; later requests show the same window again.
    delegate->openSettings();
    delegate->openSettings();
    EXPECT_EQ(journal.take(), (QStringList{"settings.create", "settings.show", "settings.show"}));
}

TEST_F(AppDelegateTest, StatusMenuFollowsPauseStateAndRunsItsActions) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();

    // Separators are written as "-" so that the menu layout can be compared as one list.
    QStringList titles;
    for (const Platform::MenuEntry& entry : tray.openMenu())
        titles.append(entry.isSeparator() ? QStringLiteral("-") : entry.title);
    EXPECT_EQ(titles, (QStringList{"Show History", "Pause Monitoring", "-", "Clear History", "-", "Settings…",
                                   "Quit Quillstack"}));

    // After pausing, the entry reads "Resume Monitoring", the icon switches to the paused symbol
    // and is dimmed, and the panel shows the paused state.
    ASSERT_TRUE(tray.choose("Pause Monitoring"));
    EXPECT_TRUE(monitorPtr->isPaused());
    EXPECT_EQ(tray.symbol, "quillstack-status-paused");
    EXPECT_TRUE(tray.dimmed);
    EXPECT_TRUE(panel->showsMonitoringPaused());
    ASSERT_TRUE(tray.choose("Resume Monitoring"));
    EXPECT_FALSE(monitorPtr->isPaused());
    EXPECT_EQ(tray.symbol, "quillstack-status");
    EXPECT_FALSE(tray.dimmed);
    EXPECT_FALSE(panel->showsMonitoringPaused());

    ASSERT_TRUE(tray.choose("Show History"));
    ASSERT_TRUE(tray.choose("Clear History"));
    ASSERT_TRUE(tray.choose("Settings…"));
    ASSERT_TRUE(tray.choose("Quit Quillstack"));
    EXPECT_EQ(journal.take(),
              (QStringList{"panel.show", "clearHistory", "settings.create", "settings.show", "quit"}));

    // Counting the two separators, index 5 is the settings entry and index 6 is the quit entry (0
    // show, 1 pause, 2 separator, 3 clear, 4 separator).
    const Platform::MenuModel menu = tray.openMenu();
    EXPECT_EQ(menu.at(5).shortcut, "Ctrl+,");
    EXPECT_EQ(menu.at(6).shortcut, "Ctrl+Q");
}

// A desktop without a tray reaches the status menu's entries through other launches.
TEST_F(AppDelegateTest, CommandsFromOtherLaunchesRunTheStatusMenusActions) {
    defaults.setValue(App::SettingsKeys::hasCompletedOnboarding, true);
    launch();
    journal.take();
    using Platform::InstanceCommand;
    // ToggleMonitoring has the same effect as the menu's pause entry, including the paused state
    // in the panel.
    ASSERT_TRUE(instance.deliverCommand(InstanceCommand::ToggleMonitoring));
    EXPECT_TRUE(monitorPtr->isPaused());
    EXPECT_EQ(tray.symbol, "quillstack-status-paused");
    EXPECT_TRUE(panel->showsMonitoringPaused()) << "a desktop without a tray shows the pause in the panel";
    ASSERT_TRUE(instance.deliverCommand(InstanceCommand::ToggleMonitoring));
    EXPECT_FALSE(monitorPtr->isPaused());
    EXPECT_FALSE(panel->showsMonitoringPaused());
    // Two OpenSettings commands create the settings window once and show it twice.
    for (const InstanceCommand command : {InstanceCommand::OpenSettings, InstanceCommand::OpenSettings,
                                          InstanceCommand::ClearHistory, InstanceCommand::Quit})
        ASSERT_TRUE(instance.deliverCommand(command));
    EXPECT_EQ(journal.take(),
              (QStringList{"settings.create", "settings.show", "settings.show", "clearHistory", "quit"}));
    EXPECT_TRUE(scheduler.pendingDelays().empty()) << "a command forces no capture checks";

    // The history panel's warning leads to the General page of the same window.
    delegate->openGeneralSettings();
    EXPECT_EQ(journal.take(), QStringList{"settings.showGeneralPage"});
}

TEST_F(AppDelegateTest, AFirstLaunchAskedForTheSettingsOpensThemOnceLaunched) {
    // On a first launch, --settings must show the settings exactly once, after the shortcuts are
    // registered, without pausing monitoring.
    launch({"quillstack", "--settings"});
    const QStringList steps = journal.take();
    const qsizetype settings = steps.indexOf("settings.show");
    // On failure, the whole journal is printed joined by '|'.
    ASSERT_GE(settings, 0) << qPrintable(steps.join(u'|'));
    EXPECT_GT(settings, steps.indexOf("hotkeys.onKeyUp pastePlainText"));
    EXPECT_EQ(steps.count("settings.show"), 1);
    EXPECT_FALSE(monitorPtr->isPaused());
}

TEST_F(AppDelegateTest, MissingServicesOnlySkipTheirOwnSteps) {
    // Only the four pointer services are set; every factory and callback stays empty.
    App::AppServices services;
    services.defaults = &defaults;
    services.scheduler = &scheduler;
    services.instance = &instance;
    services.tray = &tray;
    App::AppDelegate bare(std::move(services));
    // The launch must still complete and show the tray. Later delayed steps, pausing and opening
    // settings must then do nothing without a monitor or a settings factory, and the icon must
    // stay undimmed.
    bare.applicationDidFinishLaunching({"quillstack", "--show-history"});
    EXPECT_TRUE(bare.isLaunchFinished());
    EXPECT_TRUE(tray.shown);
    scheduler.advance(1s);
    bare.togglePause();
    bare.openSettings();
    EXPECT_FALSE(tray.dimmed);
}

} // namespace
