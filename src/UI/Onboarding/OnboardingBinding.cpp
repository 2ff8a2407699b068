/*
 * Builds the onboarding window. It registers the appearance provider with Motion so Reduce Motion
 * checks can see it, then fills OnboardingServices with callbacks over the capture services and
 * the session. It hands those, the finish callback and whether an X11 compositing manager runs to
 * the window controller.
 */
#include "OnboardingBinding.h"

#include "OnboardingWindowController.h"

#include <App/CaptureServices.h>
#include <App/HotkeysBinding.h>
#include <Hotkeys/Hotkeys.h>
#include <Platform/AccessibilityTrust.h>
#include <Platform/X11/X11Compositing.h>
#include <UI/Design/KeyNotation.h>
#include <UI/Design/Motion.h>

#include <QSystemTrayIcon>

namespace {

QStringList showHistoryKeys() {
    const std::optional<Hotkeys::Shortcut> shortcut =
        Hotkeys::getShortcut(Hotkeys::Name(QStringLiteral("showHistory")));
    // An unbound showHistory shortcut gives an empty list; the texts then pick their wording
    // without a key.
    return shortcut ? KeyNotation::keyCaps(*shortcut) : QStringList();
}

} // namespace

std::unique_ptr<App::OnboardingWindow> makeOnboardingWindow(std::function<void()> onFinish,
                                                            App::CaptureServices& capture,
                                                            Platform::AppearanceProvider& appearance,
                                                            Platform::Scheduler& scheduler) {
    QS::Motion::setAppearanceProvider(&appearance);
    OnboardingServices services;
    services.scheduler = &scheduler;
    // capture is held by reference in these callbacks, so it must outlive the window.
    services.accessibilityTrusted = [&capture] {
        return capture.accessibilityTrust().isTrusted();
    };
    services.systemTrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    services.showHistoryKeys = &showHistoryKeys;
    services.shortcutSession = &App::shortcutSession;
    services.relaunch = [&capture] {
        return capture.reset().relaunch();
    };
    // The session is read once here; the view keeps this snapshot for its lifetime.
    services.session = OnboardingSession::current();
    services.shell = capture.shellIntegration();
    return std::make_unique<UI::OnboardingWindowController>(std::move(onFinish), std::move(services),
                                                            Platform::X11::isCompositingManagerRunning());
}
