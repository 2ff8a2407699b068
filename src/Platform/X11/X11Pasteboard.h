#pragma once

#include "Platform/ClipReadQueue.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardReadMonitor.h"
#include "Platform/X11/Xcb.h"

#include <QAbstractNativeEventFilter>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QSocketNotifier;

namespace Platform::X11 {

class SelectionReader;

// The CLIPBOARD selection of the X server.
//
// The change count follows XFixes owner-change events, watched on a connection of our own from the
// GUI thread's event loop. Reads run on a thread of their own (ClipReadQueue) with yet another
// connection, within the bounds of each read, so an owner that never answers delays only that read.
// Writes go through Qt, which then owns and serves the selection.
//
// It also tells who reads what we wrote (the requests Qt's connection gets for our CLIPBOARD data):
// where the compositor bridges the Wayland clipboard to the X11 one from a client of its own (GNOME's
// mutter, the XWayland window manager), each paste into a Wayland program is one request of that
// client's; any other client is an X11 program reading for itself.
class X11Pasteboard : public Pasteboard, public PasteboardReadMonitor, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);
    ~X11Pasteboard() override;

    // False without an X server or without the XFixes extension.
    bool isValid() const { return m_valid; }

    // How long a read waits for the owner (1 s unless changed; again after each piece of a transfer
    // in increments, up to ReadBounds::kLongestRead).
    void setReadTimeout(std::chrono::milliseconds timeout) { m_reads.setReadTimeout(timeout); }

    // In a Wayland session the compositor, which is also XWayland's window manager, copies the
    // Wayland clipboard into the X11 one. When that clipboard is watched directly (data control),
    // the copies are no news: selections the window manager's client takes are then not counted.
    void ignoreWindowManagerOwner();

    qint64 changeCount() const override { return m_changeCount; }
    // One round trip to the server: every owner change it made before answering is counted.
    void refreshChangeCount() override;
    // XFixes reports every change of the selection's owner.
    bool announcesChanges() const override { return m_valid; }
    qint64 ownWriteChangeCount() const override { return m_ownWriteChangeCount; }
    QFuture<PasteboardClip> read() override;

    bool clear() override;
    bool writeFilePaths(const QStringList& paths) override;
    bool writePng(const QByteArray& png) override;
    bool writeString(const QString& text) override;
    bool writeRichText(const RichText& richText, const QString& text) override;
    bool writePrimaryText(const QString& text) override;

    // Reads of our CLIPBOARD data by other clients, as Qt's connection gets them (only where Qt
    // runs on this X server). A request for the data's types or time is no read.
    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_readHandler != nullptr; }
    quint64 latestWrite() const override { return m_latestWrite; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void postRead(const PasteboardRead& read);
    // Hands Qt the data `makeData` builds (nothing clears the clipboard) until the owner changed;
    // false when the server would not make us the owner.
    bool write(const std::function<QMimeData*()>& makeData);
    // Takes the owner-change events the server has sent so far, without waiting for more.
    void takeOwnerEvents(bool roundTrip);
    // Learns which client is the window manager, once it has announced itself.
    void findWindowManager();

    XcbConnection m_watch;
    bool m_valid = false;
    uint8_t m_xfixesFirstEvent = 0;
    // Set by ignoreWindowManagerOwner(), with the client-id bits of the window manager's windows
    // once found.
    bool m_ignoresWindowManager = false;
    std::optional<uint32_t> m_windowManagerClient;
    uint32_t m_resourceIdMask = 0;
    QSocketNotifier* m_notifier = nullptr;
    qint64 m_changeCount = 0;
    qint64 m_ownWriteChangeCount = 0;

    // Made on the reader thread by its first read, and used there alone; the client bits of its
    // window, whose requests are our own reads.
    std::unique_ptr<SelectionReader> m_selectionReader;
    std::atomic<uint32_t> m_ownReaderClient{0};

    Handler m_readHandler;
    quint64 m_latestWrite = 0;
    std::chrono::steady_clock::time_point m_latestWriteAt;
    quint64 m_lastReadId = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_timestamp = XCB_ATOM_NONE;
    xcb_atom_t m_multiple = XCB_ATOM_NONE;
    ClipReadQueue m_reads;
};

} // namespace Platform::X11
