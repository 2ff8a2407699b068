/*
 * Builds the history panel controller for the running application. It fills a
 * `HistoryPanelServices` with the shared history and image stores, plus the capture services'
 * workspace, caret locator and accessibility check. It also wraps the paste service and paste
 * queue in a `HistoryPasting`. `BoundHistoryPanelController` owns that pasting object while its
 * base holds a plain pointer to it. Building the controller also installs the appearance provider
 * that Motion reads for Reduce Motion.
 */
#include "HistoryPanelBinding.h"

#include "HistoryPanelController.h"
#include "HistoryPasting.h"

#include <App/CaptureServices.h>
#include <Capture/FocusedInputLocator.h>
#include <Capture/PasteQueue.h>
#include <Capture/PasteService.h>
#include <Hotkeys/Hotkeys.h>
#include <Platform/AccessibilityTrust.h>
#include <Platform/UserDefaults.h>
#include <Platform/X11/X11Compositing.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>
#include <UI/Design/KeyNotation.h>
#include <UI/Design/Motion.h>

namespace {

// The panel's picks handed to the paste service and the paste queue.
class ServicePasting : public HistoryPasting {
public:
    ServicePasting(PasteService& paste, PasteQueue& queue) : m_paste(paste), m_queue(queue) {}

    bool copyToPasteboard(const ClipboardItemPtr& item, bool plainTextOnly) override {
        // Dereferences `item`, so it must not be null.
        return m_paste.copyToPasteboard(*item, plainTextOnly);
    }
    bool copyText(const QString& text) override { return m_paste.copyText(text); }
    void autoPasteIfEnabled() override { m_paste.autoPasteIfEnabled(); }
    bool pasteAll(const QList<ClipboardItemPtr>& items, const QString& separator) override {
        return m_queue.pasteAll(items, separator);
    }
    void startQueue(const QList<ClipboardItemPtr>& items) override { m_queue.start(items); }

private:
    PasteService& m_paste;
    PasteQueue& m_queue;
};

// The controller with the pasting it hands its picks to.
class BoundHistoryPanelController : public HistoryPanelController {
public:
    // `pasting.get()` is read before the unique_ptr moves into `m_pasting`; moving a unique_ptr
    // keeps the same object, so the pointer the base holds stays valid.
    BoundHistoryPanelController(HistoryPanelServices services, std::unique_ptr<HistoryPasting> pasting)
        : HistoryPanelController(withPasting(std::move(services), pasting.get())),
          m_pasting(std::move(pasting)) {}

private:
    // Static, so it can run in the initialiser list before the controller exists.
    static HistoryPanelServices withPasting(HistoryPanelServices services, HistoryPasting* pasting) {
        services.pasting = pasting;
        return services;
    }
    std::unique_ptr<HistoryPasting> m_pasting;
};

QString showHistoryKeys() {
    const std::optional<Hotkeys::Shortcut> shortcut =
        Hotkeys::getShortcut(Hotkeys::Name(QStringLiteral("showHistory")));
    // Gives an empty string when the user has no shortcut for showing the history.
    return shortcut ? KeyNotation::text(*shortcut) : QString();
}

} // namespace

std::unique_ptr<App::HistoryWindow> makeHistoryPanelController(App::CaptureServices& capture,
                                                               Platform::AppearanceProvider& appearance,
                                                               std::function<void()> openGeneralSettings) {
    // A process-wide setting: every later Motion call reads Reduce Motion from this provider.
    QS::Motion::setAppearanceProvider(&appearance);
    HistoryPanelServices services;
    services.store = &HistoryStore::shared();
    services.images = &ImageStore::shared();
    services.workspace = &capture.workspace();
    services.defaults = Platform::UserDefaults::standard();
    // These lambdas hold `capture` by reference, so it must outlive the returned controller.
    services.focusedInputFrame = [&capture] {
        return capture.focusedInputLocator().focusedInputFrame();
    };
    services.accessibilityTrusted = [&capture] {
        return capture.accessibilityTrust().isTrusted();
    };
    services.showHistoryKeys = &showHistoryKeys;
    services.openGeneralSettings = std::move(openGeneralSettings);
    services.performSmartAction = [](const ContentClassifier::SmartAction& action,
                                     const ContentClassifier::Replies& replies) {
        ContentClassifier::perform(action, replies);
    };
    // Read only once, here, so this controller never notices a compositor that starts or stops
    // later.
    services.composited = Platform::X11::isCompositingManagerRunning();
    return std::make_unique<BoundHistoryPanelController>(
        std::move(services), std::make_unique<ServicePasting>(capture.pasteService(), capture.pasteQueue()));
}
