#include "CaptureServices.h"

#include "FieldPastes.h"
#include "FrontWindow.h"
#include "ResourceDirectory.h"

#include <Analysis/OCRService.h>
#include <Capture/DefaultSettings.h>
#include <Capture/FocusedInputLocator.h>
#include <Capture/PasteQueue.h>
#include <Capture/PasteService.h>
#include <Capture/PasteboardMonitor.h>
#include <Capture/VeskIntegration.h>
#include <Platform/Gnome/GnomeShellIntegration.h>
#include <Platform/Gnome/ShellExtension.h>
#include <Platform/Gnome/ShellKeyboard.h>
#include <Platform/Gnome/ShellWorkspace.h>
#include <Platform/Modules/ModuleTextRecognizer.h>
#include <Platform/Relaunch/ProcessRelauncher.h>
#include <Platform/SessionType.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/WaylandKeys/FrontWindowKeyboard.h>
#include <Platform/WaylandKeys/WaylandKeyboard.h>
#include <Platform/X11/X11AccessibilityTrust.h>
#include <Platform/X11/X11FocusedElementLocator.h>
#include <Platform/X11/X11GlobalKeyMonitor.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11TextPasteReader.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace App {

bool NewestItemPasting::copyNewestAsPlainText() {
    if (m_store.items().isEmpty())
        return false;
    return m_paste.copyToPasteboard(*m_store.items().first(), true);
}

void NewestItemPasting::autoPasteIfEnabled() {
    m_paste.autoPasteIfEnabled();
}

QString CaptureServices::waylandUnreachableMessage() {
    return QCoreApplication::translate(
        "App::CaptureServices",
        "Quillstack lost its connection to the Wayland compositor and cannot reach it again: copies made "
        "in Wayland apps are not kept, and picks are not pasted into them. Quillstack keeps trying.");
}

QString CaptureServices::waylandRestoredMessage() {
    return QCoreApplication::translate("App::CaptureServices",
                                       "Quillstack is connected to the Wayland compositor again: copies "
                                       "made in Wayland apps are kept again.");
}

CaptureServices::CaptureServices(Platform::UserDefaults& defaults, Platform::Scheduler& scheduler,
                                 std::function<void()> quit)
    : m_defaults(defaults), m_scheduler(scheduler) {
    m_recognizer = std::make_unique<Platform::ModuleTextRecognizer>();
    Platform::TextRecognizer::setStandard(m_recognizer.get());
    makePasteboard();
    m_workspace = std::make_unique<Platform::X11::X11Workspace>();
    if (m_waylandPasteboard &&
        (m_activeWindows = Platform::Wayland::ActiveWindowWatcher::create(*m_wayland))) {
        m_x11Workspace = std::move(m_workspace);
        m_workspace =
            std::make_unique<Platform::Wayland::WaylandWorkspace>(*m_x11Workspace, *m_activeWindows);
    }
    // What the onboarding and the settings tell the user about this session.
    Platform::ClipboardSession session;
    if (m_waylandPasteboard)
        session.path = Platform::ClipboardPath::DataControl;
    else if (Platform::isWaylandSession())
        session.path = Platform::ClipboardPath::XWayland;
    session.namesWaylandApps = m_activeWindows != nullptr;
    Platform::setClipboardSession(session);
    m_keyboard = std::make_unique<Platform::X11::X11SyntheticKeyboard>();
    // GNOME offers what other compositors offer every program only to its Shell, and XWayland's
    // clipboard holds every Wayland copy there.
    if (!m_waylandPasteboard && Platform::isWaylandSession() &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")))
        useGnomeShell();
    // Where the compositor names the window in front and offers a keyboard for Wayland windows (a
    // virtual keyboard, or KWin's fake input), Wayland windows get their paste keys typed on it; X11
    // windows keep XTest, and get it too when XWayland's keymap lacks the keys.
    if (m_activeWindows &&
        typeIntoWaylandWindowsWith([](wl_display* display) -> std::unique_ptr<Platform::SyntheticKeyboard> {
            return Platform::WaylandKeys::createWaylandKeyboard(display);
        }))
        Platform::setPastesIntoWaylandWindows(true);
    m_keys = std::make_unique<Platform::X11::X11GlobalKeyMonitor>();
    m_elementLocator = std::make_unique<Platform::X11::X11FocusedElementLocator>();
    m_trust = std::make_unique<Platform::X11::X11AccessibilityTrust>();
    m_relauncher = std::make_unique<Platform::ProcessRelauncher>();

    m_store = &HistoryStore::shared();
    m_paste = std::make_unique<PasteService>(*m_pasteboard, *m_keyboard, *m_workspace, m_scheduler,
                                             m_defaults, ImageStore::shared());
    // The key monitor sees paste keys in X11 windows only; in a Wayland session the reads of our
    // clipboard by Wayland apps show their pastes: through data control, or in GNOME as mutter's
    // bridge reads XWayland's clipboard for them.
    m_queue = std::make_unique<PasteQueue>(*m_paste, *m_keys, m_scheduler,
                                           m_waylandReads ? m_waylandReads : m_x11Reads);
    m_textPastes = std::make_unique<Platform::X11::X11TextPasteReader>();
    m_fieldPastes = std::make_unique<FieldPastes>(*m_textPastes);
    m_locator = std::make_unique<FocusedInputLocator>(*m_elementLocator, *m_trust);
    m_vesk = std::make_unique<VeskIntegration>(*m_workspace);
    m_plainTextPasting = std::make_unique<NewestItemPasting>(*m_store, *m_paste);

    m_quitGuard = std::make_unique<QuitGuard>(*m_store, std::move(quit));
    m_quitGuard->setWorkspace(m_workspace.get());

    ResetService::Dependencies reset;
    reset.relauncher = m_relauncher.get();
    // The replacement has started already: there is no one to ask.
    reset.quit = [this] {
        m_quitGuard->quitWithoutAsking();
    };
    reset.stopCapture = [this] {
        if (m_monitor)
            m_monitor->stop();
    };
    reset.resumeCapture = [this] {
        if (m_monitor)
            m_monitor->start();
    };
    reset.store = m_store;
    reset.defaults = &m_defaults;
    reset.loginItem = &m_loginItem;
    reset.registerDefaults = &registerDefaultSettings;
    m_reset = std::make_unique<ResetService>(std::move(reset));
}

void CaptureServices::makePasteboard() {
    auto x11 = std::make_unique<Platform::X11::X11Pasteboard>();
    if (Platform::isWaylandSession())
        m_wayland = Platform::Wayland::WaylandConnection::open();
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> wayland;
    if (m_wayland)
        wayland = Platform::Wayland::DataControlPasteboard::create(*m_wayland);
    if (!wayland) {
        // Without data control (GNOME's mutter, weston) XWayland's clipboard is the one to watch:
        // these compositors hand it every Wayland copy.
        m_x11Reads = x11.get();
        m_pasteboard = std::move(x11);
        return;
    }
    x11->ignoreWindowManagerOwner();
    auto session = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(*x11, *wayland);
    // It may announce a copy seconds after it came (behind a large read): it keeps which application
    // was in front then, for the source and the ignore list.
    session->setFrontApplication([this] { return m_workspace->frontmostApplication(); });
    m_pasteboard = std::move(session);
    m_x11Pasteboard = std::move(x11);
    m_waylandReads = wayland.get();
    m_waylandPasteboard = std::move(wayland);
}

void CaptureServices::useGnomeShell() {
    m_shell = std::make_unique<Platform::Gnome::ShellExtension>(QDBusConnection::sessionBus());
    m_shellIntegration = std::make_unique<Platform::Gnome::GnomeShellIntegration>(
        *m_shell, Platform::Gnome::ShellExtensionSetup(
                      QDir(resourceDirectory()).filePath(QStringLiteral("gnome-shell-extension"))));
    m_x11Workspace = std::move(m_workspace);
    m_workspace = std::make_unique<Platform::Gnome::ShellWorkspace>(*m_x11Workspace, *m_shell);
    // The Shell types for Wayland windows, with the keys of the seat's keymap, which our own
    // connection to mutter announces.
    const auto shellKeyboard =
        [shell = m_shell.get()](wl_display* display) -> std::unique_ptr<Platform::SyntheticKeyboard> {
        std::unique_ptr<Platform::WaylandKeys::SeatConnection> seat =
            Platform::WaylandKeys::SeatConnection::open(display);
        if (!seat)
            return nullptr;
        return std::make_unique<Platform::Gnome::ShellKeyboard>(std::move(seat), *shell);
    };
    if (m_wayland)
        typeIntoWaylandWindowsWith(shellKeyboard);
}

bool CaptureServices::typeIntoWaylandWindowsWith(
    const std::function<std::unique_ptr<Platform::SyntheticKeyboard>(wl_display*)>& make) {
    std::unique_ptr<Platform::SyntheticKeyboard> wayland = make(m_wayland->display());
    if (!wayland)
        return false;
    auto keyboard = std::make_unique<Platform::WaylandKeys::FrontWindowKeyboard>(
        std::move(m_keyboard), std::move(wayland), [this] {
            // A Wayland window has no X11 window behind it.
            const auto front = m_workspace->frontmostApplication();
            return front && front->window == 0;
        });
    Platform::WaylandKeys::FrontWindowKeyboard* front = keyboard.get();
    Platform::Wayland::WaylandConnection* connection = m_wayland.get();
    QObject::connect(connection, &Platform::Wayland::WaylandConnection::lost, connection,
                     [front] { front->setWayland(nullptr); });
    QObject::connect(connection, &Platform::Wayland::WaylandConnection::restored, connection,
                     [front, connection, make] { front->setWayland(make(connection->display())); });
    m_keyboard = std::move(keyboard);
    return true;
}

CaptureServices::~CaptureServices() {
    // The tray goes with the application; the store outlives it.
    QObject::disconnect(m_storageTelling);
    QObject::disconnect(m_shellTyping);
    if (Platform::TextRecognizer::standard() == m_recognizer.get()) {
        // Quit never waits for recognition: queued images are dropped, and a recognition under way
        // keeps the engine until it ends.
        m_store->stopRecognitions();
        Platform::TextRecognizer::setStandard(nullptr);
        OCRService::retire(std::move(m_recognizer));
    }
}

void CaptureServices::install(AppServices& services) {
    services.makeMonitor = [this, tray = services.tray]() -> std::unique_ptr<App::PasteboardMonitor> {
        HistoryStore* store = m_store;
        auto monitor = std::make_unique<::PasteboardMonitor>(
            ::PasteboardMonitor::Dependencies{*m_pasteboard, *m_workspace, m_defaults, m_scheduler,
                                              ImageStore::shared(), [store](const ClipboardItemPtr& item) {
                                                  store->add(item);
                                              }});
        // A copy that could not be kept is told of where a failed paste is.
        if (tray) {
            monitor->setNoticeReporter(
                [tray](const QString& message) { tray->showMessage(QStringLiteral("Quillstack"), message); });
        }
        m_monitor = monitor.get();
        return monitor;
    };
    services.plainTextPasting = m_plainTextPasting.get();
    // Told where the user looks when a paste cannot happen: the status icon's notification.
    if (Platform::SystemTray* tray = services.tray) {
        m_paste->setFailureReporter(
            [tray](const QString& message) { tray->showMessage(QStringLiteral("Quillstack"), message); });
    }
    // GNOME Shell answers whether it typed the paste key only after taking it.
    if (m_shell) {
        m_shellTyping =
            QObject::connect(m_shell.get(), &Platform::Gnome::ShellExtension::keysNotTyped, m_shell.get(),
                             [paste = m_paste.get()] { paste->tellPasteKeyNotTyped(); });
    }
    // The user is told once when the history cannot be saved (and why, and where), and once when it
    // is saved again; the panel says so meanwhile.
    if (Platform::SystemTray* tray = services.tray) {
        const auto tell = [tray, store = m_store] {
            if (const std::optional<StorageProblem>& problem = store->storageProblem())
                tray->showMessage(QStringLiteral("Quillstack"),
                                  problem->message() + u'\n' + StorageProblem::keptInMemoryMessage());
            else
                tray->showMessage(QStringLiteral("Quillstack"), StorageProblem::savedAgainMessage());
        };
        if (m_store->storageProblem())
            tell();
        m_storageTelling = QObject::connect(m_store, &HistoryStore::storageProblemChanged, m_store, tell);
    }
    // A compositor that ended our connection and cannot be reached again is told once (the attempts
    // go on), and its return after that too.
    if (Platform::SystemTray* tray = services.tray; tray && m_waylandPasteboard) {
        Platform::Wayland::WaylandConnection* connection = m_wayland.get();
        auto told = std::make_shared<bool>(false);
        QObject::connect(connection, &Platform::Wayland::WaylandConnection::unreachable, connection,
                         [tray, told] {
                             *told = true;
                             tray->showMessage(QStringLiteral("Quillstack"), waylandUnreachableMessage());
                         });
        QObject::connect(connection, &Platform::Wayland::WaylandConnection::restored, connection,
                         [tray, told] {
                             if (std::exchange(*told, false))
                                 tray->showMessage(QStringLiteral("Quillstack"), waylandRestoredMessage());
                         });
    }
    services.clearHistory = [this] {
        clearHistoryAfterConfirmation();
    };
    m_quitGuard->setTray(services.tray);
    services.quit = [this] {
        m_quitGuard->requestQuit();
    };
}

void CaptureServices::clearHistoryAfterConfirmation() {
    // Asked again while the question is open (from the tray, or once more from another launch): the
    // open question comes to the front instead of a second one stacked on it.
    if (m_clearQuestion) {
        m_clearQuestion->raise();
        m_clearQuestion->activateWindow();
        return;
    }
    QMessageBox alert;
    m_clearQuestion = &alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QCoreApplication::translate("App::AppDelegate", "Clear entire history?"));
    alert.setInformativeText(
        QCoreApplication::translate("App::AppDelegate", "Pinned items will be kept. This cannot be undone."));
    QPushButton* clear = alert.addButton(QCoreApplication::translate("App::AppDelegate", "Clear History"),
                                         QMessageBox::AcceptRole);
    alert.addButton(QCoreApplication::translate("App::AppDelegate", "Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(clear);
    keepInFront(alert, *m_workspace);
    alert.exec();
    if (alert.clickedButton() == clear)
        m_store->clearAll(true, false);
}

} // namespace App
