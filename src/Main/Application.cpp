#include "Application.h"

#include <App/AppearanceManager.h>
#include <App/CaptureServices.h>
#include <App/HotkeysBinding.h>
#include <App/LanguageManager.h>
#include <App/LoginItemManager.h>
#include <App/ResourceDirectory.h>
#include <App/StartupPhases.h>
#include <App/TerminationSignals.h>
#include <App/UrlRequest.h>
#include <Main/Launcher/Messages.h>
#include <Main/Launcher/SettingsFileReader.h>
#include <Platform/Appearance/DesktopAppearance.h>
#include <Platform/DBus/DBusSingleInstance.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/SessionType.h>
#include <Platform/Tray/QtSystemTray.h>
#include <Platform/UserDefaults.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace std::chrono_literals;

namespace App {

namespace {
// How long an instance started to replace the running one waits for it to go.
constexpr auto relaunchWait = 10s;
// How long a second launch whose request was refused waits for the running instance's name to come
// free: an instance that refuses because it is quitting releases the name a moment after its answer,
// which can reach the bus after this launch asks for the name.
constexpr auto quittingInstanceGrace = 2s;

// Said on standard error in the command line's language, as the command says it.
void say(Launcher::Message message) {
    std::fputs(Launcher::message(message).c_str(), stderr);
}

using Delivery = Platform::SingleInstance::Delivery;

// A later launch hands its request to the running instance, each part once: Taken when every part
// arrived, Unanswered when the instance left a part unanswered (it may still carry the request out).
// The state a toggle left is said on standard output, as the command says it.
Delivery handOver(Platform::SingleInstance& instance, const LaunchRequest& request) {
    bool unanswered = false;
    bool notTaken = false;
    const auto note = [&](Delivery delivery) {
        unanswered = unanswered || delivery == Delivery::Unanswered;
        notTaken = notTaken || delivery == Delivery::NotTaken;
    };
    if (!request.urls.isEmpty())
        note(instance.sendUrls(request.urls));
    if (request.showHistory)
        note(instance.sendShowHistory());
    if (request.shortcut)
        note(instance.sendShortcutPress(*request.shortcut));
    for (const Platform::InstanceCommand command : request.commands) {
        const Platform::SingleInstance::CommandDelivery answer = instance.sendCommand(command);
        note(answer.delivery);
        if (answer.answer.monitoringPaused)
            std::fputs(Launcher::monitoringStateMessage(*answer.answer.monitoringPaused).c_str(), stdout);
    }
    if (unanswered)
        return Delivery::Unanswered;
    return notTaken ? Delivery::NotTaken : Delivery::Taken;
}
} // namespace

Application::Application(WindowFactories windows) : m_windows(std::move(windows)) {}

Application::~Application() {
    // The window and tray go first, then the hot keys (GNOME's custom shortcuts of ours are gone once
    // the settings store has it, before another instance can take the name over); the bus name is
    // released last, when nothing can act any more.
    m_delegate.reset();
    m_capture.reset();
    m_tray.reset();
    m_hotkeys.reset();
    releaseDesktopShortcuts();
    LanguageManager::setShared(nullptr);
    Platform::UserDefaults::setStandard(nullptr);
}

std::optional<int> Application::start(const QStringList& arguments) {
    const LaunchRequest request = parseCommandLine(arguments);

    m_instance = std::make_unique<Platform::DBusSingleInstance>();
    const Platform::SingleInstance::Claim claim =
        request.relaunched ? m_instance->claimWhenReleased(relaunchWait) : m_instance->claim();
    // Commands such as --quit act on a running instance; this launch does not become one for them.
    const std::optional<Platform::InstanceCommand> onlyForARunningInstance =
        request.relaunched ? std::nullopt : request.commandNeedingAnInstance();
    if (onlyForARunningInstance && claim == Platform::SingleInstance::Claim::Primary) {
        std::fputs(Launcher::notRunningMessage(*onlyForARunningInstance).c_str(), stderr);
        return 1;
    }
    if (onlyForARunningInstance && claim == Platform::SingleInstance::Claim::Unavailable) {
        say(Launcher::Message::NoBusForCommand);
        return 1;
    }
    switch (claim) {
    case Platform::SingleInstance::Claim::Primary:
        break;
    case Platform::SingleInstance::Claim::Unavailable:
        say(Launcher::Message::NoBus);
        break;
    case Platform::SingleInstance::Claim::AlreadyRunning:
        if (request.relaunched) {
            say(Launcher::Message::PreviousInstanceStayed);
            return 1;
        }
        if (!request.asksForSomething()) {
            say(Launcher::Message::AlreadyRunning);
            return 0;
        }
        switch (handOver(*m_instance, request)) {
        case Delivery::Taken:
            return 0;
        case Delivery::Unanswered:
            // It has the request and may still carry it out: asking again, or starting beside it,
            // would have it done twice.
            say(Launcher::Message::RequestNotAnswered);
            return 1;
        case Delivery::NotTaken:
            break;
        }
        // The running instance may have quit meanwhile; then this one takes its place, unless the
        // request was for a running instance only.
        if (onlyForARunningInstance || m_instance->claimWhenReleased(quittingInstanceGrace) !=
                                           Platform::SingleInstance::Claim::Primary) {
            say(Launcher::Message::RequestNotTaken);
            return 1;
        }
        break;
    }

    if (claim == Platform::SingleInstance::Claim::Primary)
        StartupPhases::mark("name owned");
    // From here on this process is the running instance: a request to terminate ends it as Quit does,
    // without a question (the session is ending).
    m_termination = std::make_unique<TerminationSignals>([this] {
        if (m_capture)
            m_capture->quitGuard().quitWithoutAsking();
        else
            QCoreApplication::quit();
    });

    m_defaults =
        std::make_unique<Platform::UserDefaults>(QFile::decodeName(Launcher::settingsFilePath().c_str()));
    Platform::UserDefaults::setStandard(m_defaults.get());

    m_language = std::make_unique<LanguageManager>(*m_defaults, &LanguageManager::desktopLanguages);
    LanguageManager::setShared(m_language.get());
    m_language->installTranslators();

    // The shortcut library keeps its shortcuts in these settings and speaks the in-app language;
    // both are bound before the launch sequence declares the first name.
    useDesktopShortcutService(Platform::isWaylandSession());
    m_hotkeys = std::make_unique<HotkeysBinding>(*m_defaults, *m_language);

    m_appearanceProvider = std::make_unique<Platform::DesktopAppearance>(QApplication::palette());
    m_appearance =
        std::make_unique<AppearanceManager>(*m_defaults, *m_appearanceProvider, QApplication::palette());
    m_scheduler = std::make_unique<Platform::QtScheduler>();
    m_tray =
        std::make_unique<Platform::QtSystemTray>(QDir(resourceDirectory()).filePath(QStringLiteral("icons")));

    AppServices services;
    services.defaults = m_defaults.get();
    services.scheduler = m_scheduler.get();
    services.instance = m_instance.get();
    services.tray = m_tray.get();
    services.hotkeys = m_hotkeys.get();
    services.applyAppearance = [this] {
        m_appearance->apply();
    };
    if (m_windows.settings) {
        services.makeSettingsWindow = [this] {
            return m_windows.settings(*m_capture, *m_appearance, *m_appearanceProvider, *m_scheduler);
        };
    }
    if (m_windows.onboarding) {
        services.makeOnboardingWindow = [this](std::function<void()> onFinish) {
            return m_windows.onboarding(std::move(onFinish), *m_capture, *m_appearanceProvider, *m_scheduler);
        };
    }
    m_capture =
        std::make_unique<CaptureServices>(*m_defaults, *m_scheduler, [] { QCoreApplication::quit(); });
    StartupPhases::mark("store open");
    // Started at login is the copy the user runs now, not one that ran before (the build tree, an
    // earlier prefix).
    m_capture->loginItem().startThisProgram();
    m_capture->install(services);
    if (m_windows.historyPanel) {
        services.makePanelController = [this] {
            return m_windows.historyPanel(*m_capture, *m_appearanceProvider, [this] {
                if (m_delegate)
                    m_delegate->openGeneralSettings();
            });
        };
    }
    m_delegate = std::make_unique<AppDelegate>(std::move(services));

    // URLs given on this command line count as opened before launch finished.
    m_delegate->openUrls(request.urls);
    m_delegate->applicationDidFinishLaunching(arguments);
    // GNOME's custom shortcuts hand their presses over as a later launch's request; one that started
    // this instance (none ran) is pressed once the shortcuts are registered.
    m_instance->observeShortcutPresses([](const QString& name) { pressShortcutFromDesktop(name); });
    if (request.shortcut)
        pressShortcutFromDesktop(*request.shortcut);
    return std::nullopt;
}

} // namespace App
