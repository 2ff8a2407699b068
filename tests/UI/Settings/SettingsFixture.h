/*
 * Builds the settings window over a real history store, settings file, image folder and language
 * manager, all under a temporary folder, with fakes for the scheduler, appearance provider,
 * relauncher, hot-key backend and Shell integration. The constructor registers defaults, forces
 * English, opens the store and wires the reset service and hot-key binding. The destructor undoes
 * these in reverse, with the window first. `services()` hands the window pointers to fixture
 * fields and lambdas that read the fixture's flags when called. `open()` makes the window only if
 * none exists, so a test resets `controller` to rebuild it after changing state such as `shell` or
 * `trusted`.
 */
#pragma once

// The settings window over real parts: the history store on a SQLite file and the settings file in a
// temporary folder, the language manager with the compiled Polish translation, the appearance
// manager and the reset service. Only the clock, the desktop's appearance, the relaunch and the
// hot-key service are fakes.
#include "FakeHotkeyBackend.h"
#include "Settle.h"

#include <App/AppearanceManager.h>
#include <App/HotkeysBinding.h>
#include <App/LanguageManager.h>
#include <App/ResetService.h>
#include <App/Shortcuts.h>
#include <Capture/DefaultSettings.h>
#include <Hotkeys/GlobalHotkeys.h>
#include <Hotkeys/Registry.h>
#include <Platform/Fakes/FakeAppearanceProvider.h>
#include <Platform/Fakes/FakeRelauncher.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeShellIntegration.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>
#include <UI/Design/Motion.h>
#include <UI/Settings/SettingsView.h>
#include <UI/Settings/SettingsWindowController.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets googletest print a QString in a failed comparison as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class SettingsFixture : public ::testing::Test {
public:
    SettingsFixture() {
        registerDefaults();
        // The language is stored as "en" before the translators are installed, so every test
        // starts with English strings.
        defaults.setValue(App::SettingsKeys::appLanguage, QStringLiteral("en"));
        App::LanguageManager::setShared(&language);
        language.installTranslators();
        HistoryStore::Options options;
        options.databasePath = dir.filePath(QStringLiteral("data/history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        options.busyTimeoutMs = 100;
        store = HistoryStore::open(options);
        // The reset service's quit action only increments `quits`, and its relaunch goes to the
        // fake relauncher, so erasing all data leaves the test process running.
        reset = std::make_unique<App::ResetService>(App::ResetService::Dependencies{
            &relauncher, [this] { ++quits; }, {}, {}, store.get(), &defaults, &App::registerDefaultSettings});
        // The backend is moved into GlobalHotkeys. `hotkeys` keeps a non-owning pointer for
        // inspection, valid until the destructor clears the backend.
        auto fake = std::make_unique<FakeHotkeyBackend>();
        hotkeys = fake.get();
        Hotkeys::GlobalHotkeys::setBackend(std::move(fake));
        hotkeysBinding = std::make_unique<App::HotkeysBinding>(defaults, language);
        QS::Motion::setAppearanceProvider(&appearanceProvider);
    }

    // The controller goes first, so the window stops using the store, hot keys and shared language
    // manager before they are unset. The handlers are removed and the two shortcuts disabled
    // before the binding and backend go. The palette is restored because `inEveryLook` and
    // appearance changes set the global one.
    ~SettingsFixture() override {
        controller.reset();
        Hotkeys::removeAllHandlers();
        Hotkeys::disable({App::libraryName(App::Shortcuts::showHistory),
                          App::libraryName(App::Shortcuts::pastePlainText)});
        hotkeysBinding.reset();
        Hotkeys::GlobalHotkeys::setBackend(nullptr);
        QS::Motion::setAppearanceProvider(nullptr);
        App::LanguageManager::setShared(nullptr);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void registerDefaults() { App::registerDefaultSettings(defaults); }

    // Each lambda captures `this` and reads its field when the window calls it. Changing
    // `loginSucceeds`, `trusted` or `shortcutSession` during a test therefore takes effect at the
    // next call. `shell` is copied here, so it must be set before the window is made.
    UI::SettingsServices services() {
        UI::SettingsServices services;
        services.defaults = &defaults;
        services.store = store.get();
        services.language = &language;
        services.scheduler = &scheduler;
        // Records each requested state in order, so a test can check how many calls one change
        // made and with what value.
        services.setLoginItem = [this](bool enabled) {
            loginCalls.append(enabled);
            return loginSucceeds;
        };
        services.eraseAllData = [this] {
            return reset->wipeAndRelaunch();
        };
        services.applyAppearance = [this] {
            appearance.apply();
        };
        services.accessibilityTrusted = [this] {
            return trusted;
        };
        services.shell = shell;
        services.shortcutSession = [this] {
            return shortcutSession;
        };
        return services;
    }

    // The window, shown, on the given tab.
    UI::SettingsView& open(UI::SettingsTab tab = UI::SettingsTab::General) {
        // An existing window is reused as it is; its services are not rebuilt.
        if (!controller)
            controller = std::make_unique<UI::SettingsWindowController>(services());
        controller->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        controller->view()->selectTab(tab);
        // The tab switch is animated, so motion is finished before the caller reads the page's
        // widgets.
        finishMotion();
        return *controller->view();
    }

    template <typename Page> Page& page() {
        // Casts the view's current page to `Page`; a page of another type records a failure.
        auto* current = qobject_cast<Page*>(controller->view()->page());
        EXPECT_NE(current, nullptr);
        return *current;
    }

    template <typename Widget = QAbstractButton> Widget* find(const QString& name) const {
        // Searches the whole window, not only the current page, by object name. A missing widget
        // records a failure naming it, and null is returned.
        auto* widget = controller->window()->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Runs `look` in light and in dark in English, and in light in Polish (whose longer words must
    // fit too), each time with the window made afresh and open on the General page. `suffix` names
    // the look for screenshots: "light", "dark", "light-pl".
    void inEveryLook(const std::function<void(const QString& suffix)>& look) {
        struct Look {
            bool dark;
            const char* language;
            const char* suffix;
        };
        // Each pass sets the global palette and the language, then resets the controller so the
        // window is built anew under both. For example, the third pass uses the light palette with
        // "pl" and hands "light-pl" to `look`.
        for (const Look each :
             {Look{false, "en", "light"}, Look{true, "en", "dark"}, Look{false, "pl", "light-pl"}}) {
            QApplication::setPalette(each.dark ? App::AppearanceManager::darkPalette()
                                               : App::AppearanceManager::lightPalette());
            language.setSelection(QString::fromLatin1(each.language));
            controller.reset();
            open(UI::SettingsTab::General);
            look(QString::fromLatin1(each.suffix));
        }
    }

    // Lets running animations reach their end.
    void finishMotion() const { EXPECT_TRUE(Settle::untilAtRest({controller->window()})); }

    // The question or warning shown over the settings window, if one is open.
    QMessageBox* dialog() const {
        // Returns the first visible message box among the window's children; hidden ones left from
        // earlier questions are skipped.
        for (QMessageBox* box : controller->window()->findChildren<QMessageBox*>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    void answer(const QString& button) {
        QMessageBox* box = dialog();
        ASSERT_NE(box, nullptr);
        // The button is found by its object name, not by its visible text, so this works in every
        // language.
        auto* choice = box->findChild<QAbstractButton*>(button);
        ASSERT_NE(choice, nullptr) << button.toStdString();
        // The box may be deleted when clicked. The QPointer lets the wait treat deletion and
        // hiding alike as answered.
        const QPointer<QMessageBox> answered(box);
        choice->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !answered || !answered->isVisible(); }, Settle::kDeadlineMs));
        EXPECT_TRUE(Settle::untilAtRest({controller->window()}));
    }

    // Declared first so the paths below are taken from an existing folder, and destroyed last so
    // the files outlive everything using them.
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath(QStringLiteral("config/quillstack/settings.json"))};
    // The callback always returns en-US, so this value does not depend on the machine that runs
    // the tests.
    App::LanguageManager language{defaults, [] {
                                      return QStringList{QStringLiteral("en-US")};
                                  }};
    ImageStore images{dir.filePath(QStringLiteral("data/Images"))};
    std::unique_ptr<HistoryStore> store;
    Platform::FakeScheduler scheduler;
    Platform::FakeAppearanceProvider appearanceProvider;
    // Applied through `services().applyAppearance` and directly by tests that switch the scheme.
    App::AppearanceManager appearance{defaults, appearanceProvider, QApplication::style()->standardPalette()};
    Platform::FakeRelauncher relauncher;
    // Counts calls of the reset service's quit action.
    int quits = 0;
    std::unique_ptr<App::ResetService> reset;
    // Non-owning; GlobalHotkeys owns the backend.
    FakeHotkeyBackend* hotkeys = nullptr;
    std::unique_ptr<App::HotkeysBinding> hotkeysBinding;
    QList<bool> loginCalls;
    bool loginSucceeds = true;
    // Returned to the window at each accessibility check, so a test can flip it before rebuilding
    // or re-checking.
    bool trusted = true;
    // In a GNOME session, Quillstack's Shell extension; set before the window is made.
    Platform::FakeShellIntegration* shell = nullptr;
    // Returned by value each time the window asks for it.
    App::ShortcutSession shortcutSession;
    std::unique_ptr<UI::SettingsWindowController> controller;
};
