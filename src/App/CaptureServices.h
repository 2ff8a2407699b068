#pragma once

#include "AppDelegate.h"
#include "LoginItemManager.h"
#include "QuitGuard.h"
#include "ResetService.h"
#include "Shortcuts.h"

#include <QPointer>

#include <functional>
#include <memory>

struct wl_display;

class QMessageBox;
class FocusedInputLocator;
class HistoryStore;
class PasteboardMonitor;
class PasteQueue;
class PasteService;
class VeskIntegration;
namespace Platform {
class AccessibilityTrust;
class FocusedElementLocator;
class GlobalKeyMonitor;
class Pasteboard;
class PasteboardReadMonitor;
class Relauncher;
class Scheduler;
class ShellIntegration;
class SyntheticKeyboard;
class TextPasteReader;
class TextRecognizer;
class UserDefaults;
class Workspace;
namespace Gnome {
class ShellExtension;
} // namespace Gnome
namespace Wayland {
class ActiveWindowWatcher;
class WaylandConnection;
} // namespace Wayland
} // namespace Platform

namespace App {

class FieldPastes;

// Pastes the newest history item as plain text (the pastePlainText shortcut); nothing is pasted
// when there is none or it cannot be written.
class NewestItemPasting : public PlainTextPasting {
public:
    NewestItemPasting(HistoryStore& store, PasteService& paste) : m_store(store), m_paste(paste) {}
    bool copyNewestAsPlainText() override;
    void autoPasteIfEnabled() override;

private:
    HistoryStore& m_store;
    PasteService& m_paste;
};

// Capture and paste, put together for the running application: the clipboard (the X server's, and in
// a Wayland session whose compositor offers data control the Wayland one too), the workspace and
// keyboard of the X server (completed by the compositor's, or in GNOME by the Shell's through
// Quillstack's extension), the history store, the monitor, the paste service and queue, the pastes
// into the program's own fields (read from the X server's selections, which Qt's fields use in a
// Wayland session too), the caret locator, the editor hand-off, the login item and the reset.
class CaptureServices {
public:
    // Opens the history store, so the application object must exist. `quit` ends the event loop.
    CaptureServices(Platform::UserDefaults& defaults, Platform::Scheduler& scheduler,
                    std::function<void()> quit);
    ~CaptureServices();

    // Gives the delegate the monitor, the plain-text paste, the clear-history command and the quit
    // (which keeps what the history could not save).
    void install(AppServices& services);

    // What the tray says when the Wayland compositor cannot be reached again after it ended our
    // connection, and when it is reached again after that.
    static QString waylandUnreachableMessage();
    static QString waylandRestoredMessage();

    PasteService& pasteService() { return *m_paste; }
    PasteQueue& pasteQueue() { return *m_queue; }
    FocusedInputLocator& focusedInputLocator() { return *m_locator; }
    Platform::Workspace& workspace() { return *m_workspace; }
    Platform::AccessibilityTrust& accessibilityTrust() { return *m_trust; }
    // Quillstack's GNOME Shell extension, in a GNOME session; null elsewhere.
    Platform::ShellIntegration* shellIntegration() { return m_shellIntegration.get(); }
    VeskIntegration& vesk() { return *m_vesk; }
    LoginItemManager& loginItem() { return m_loginItem; }
    ResetService& reset() { return *m_reset; }
    QuitGuard& quitGuard() { return *m_quitGuard; }

private:
    void clearHistoryAfterConfirmation();

    // Chooses the clipboard by what the session offers.
    void makePasteboard();
    // In GNOME's session: the window in front and the paste keys for Wayland windows through
    // Quillstack's Shell extension, whenever it runs, and the queue following the reads of mutter's
    // XWayland bridge.
    void useGnomeShell();
    // Wayland windows get their paste keys typed on the keyboard `make` builds on our connection to
    // the compositor, X11 windows keep XTest (see FrontWindowKeyboard); the keyboard is made again
    // with the connection. False when `make` gives none.
    bool typeIntoWaylandWindowsWith(
        const std::function<std::unique_ptr<Platform::SyntheticKeyboard>(wl_display*)>& make);

    Platform::UserDefaults& m_defaults;
    Platform::Scheduler& m_scheduler;
    std::unique_ptr<Platform::TextRecognizer> m_recognizer;
    // In a Wayland session: our connection to the compositor; with data control, both clipboards
    // that m_pasteboard joins.
    std::unique_ptr<Platform::Wayland::WaylandConnection> m_wayland;
    std::unique_ptr<Platform::Pasteboard> m_waylandPasteboard;
    // Reads of what we put on the clipboard by Wayland apps: how the queue sees pastes in them.
    Platform::PasteboardReadMonitor* m_waylandReads = nullptr;
    // Without data control, the X11 clipboard, which mutter's bridge reads for Wayland apps.
    Platform::PasteboardReadMonitor* m_x11Reads = nullptr;
    std::unique_ptr<Platform::Pasteboard> m_x11Pasteboard;
    std::unique_ptr<Platform::Pasteboard> m_pasteboard;
    // Where the compositor names the window with the focus, the X11 workspace that m_workspace
    // completes with it.
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> m_activeWindows;
    // In GNOME's session, Quillstack's Shell extension.
    std::unique_ptr<Platform::Gnome::ShellExtension> m_shell;
    std::unique_ptr<Platform::ShellIntegration> m_shellIntegration;
    std::unique_ptr<Platform::Workspace> m_x11Workspace;
    std::unique_ptr<Platform::Workspace> m_workspace;
    std::unique_ptr<Platform::SyntheticKeyboard> m_keyboard;
    std::unique_ptr<Platform::GlobalKeyMonitor> m_keys;
    std::unique_ptr<Platform::FocusedElementLocator> m_elementLocator;
    std::unique_ptr<Platform::AccessibilityTrust> m_trust;
    std::unique_ptr<Platform::Relauncher> m_relauncher;
    HistoryStore* m_store = nullptr;
    std::unique_ptr<PasteService> m_paste;
    std::unique_ptr<PasteQueue> m_queue;
    std::unique_ptr<Platform::TextPasteReader> m_textPastes;
    std::unique_ptr<FieldPastes> m_fieldPastes;
    std::unique_ptr<FocusedInputLocator> m_locator;
    std::unique_ptr<VeskIntegration> m_vesk;
    std::unique_ptr<NewestItemPasting> m_plainTextPasting;
    LoginItemManager m_loginItem;
    std::unique_ptr<ResetService> m_reset;
    std::unique_ptr<QuitGuard> m_quitGuard;
    // Owned by the delegate once made.
    ::PasteboardMonitor* m_monitor = nullptr;
    // The clear-history question while it is open.
    QPointer<QMessageBox> m_clearQuestion;
    // Tells the user through the tray when saving the history fails and when it works again.
    QMetaObject::Connection m_storageTelling;
    // Tells the user when GNOME Shell took a paste key but did not type it.
    QMetaObject::Connection m_shellTyping;
};

} // namespace App
