/*
 * Builds the settings window. It fills SettingsServices from the app's shared instances and from
 * the capture services, then hands them to a SettingsWindowController that owns them. The lambdas
 * hold capture and appearance by reference, so both must outlive the returned window.
 */
#include "SettingsWindowBinding.h"

#include "SettingsWindowController.h"

#include <App/AppearanceManager.h>
#include <App/CaptureServices.h>
#include <App/LanguageManager.h>
#include <Platform/AccessibilityTrust.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <UI/Design/Motion.h>

namespace UI {

std::unique_ptr<App::SettingsWindow> makeSettingsWindow(App::CaptureServices& capture,
                                                        App::AppearanceManager& appearance,
                                                        Platform::AppearanceProvider& appearanceProvider,
                                                        Platform::Scheduler& scheduler) {
    // This is set before any settings view exists, so motion queries made while building the pages
    // already see the provider.
    QS::Motion::setAppearanceProvider(&appearanceProvider);
    SettingsServices services;
    services.defaults = Platform::UserDefaults::standard();
    services.store = &HistoryStore::shared();
    services.language = App::LanguageManager::shared();
    services.scheduler = &scheduler;
    services.setLoginItem = [&capture](bool enabled) {
        return capture.loginItem().set(enabled);
    };
    services.eraseAllData = [&capture] {
        return capture.reset().wipeAndRelaunch();
    };
    services.applyAppearance = [&appearance] {
        appearance.apply();
    };
    services.accessibilityTrusted = [&capture] {
        return capture.accessibilityTrust().isTrusted();
    };
    // This is null outside GNOME, which the pages read as having no Shell extension.
    services.shell = capture.shellIntegration();
    // A plain function pointer, so every call asks the session afresh.
    services.shortcutSession = &App::shortcutSession;
    return std::make_unique<SettingsWindowController>(std::move(services));
}

} // namespace UI
