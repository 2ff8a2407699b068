#pragma once

#include "Platform/ClipReadQueue.h"
#include "Platform/ClipReading.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardReadMonitor.h"
#include "Platform/Wayland/DataControl.h"
#include "Platform/Wayland/PipeReaders.h"

#include <QList>
#include <QPair>
#include <QThreadPool>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace Platform::Wayland {

class WaylandConnection;

// The Wayland clipboard of the default seat, watched and set through data control, which needs no
// keyboard focus. The change count follows the device's `selection` events; reads take the offer's
// data through pipes on a thread of their own (ClipReadQueue) within the bounds of each read, so a
// source that never writes or never closes its pipe delays only that read, and one that stops
// midway or sends more than a read takes is told of in the clip. Writes publish a source of our
// own, whose data is served from worker threads for as long as it stays the selection; while its
// reads are watched, each reader is looked up (PipeReaders) on that worker before it is served.
//
// The object outlives its connection: when the compositor ends it, the reads under way end, the
// device and our sources are let go of, and once the connection is made again the device is bound
// anew. The selection found then counts as a change (a copy may have been made meanwhile); where it
// is empty, ours having gone with the connection, ours is set again.
class DataControlPasteboard : public Pasteboard, public PasteboardReadMonitor {
    Q_OBJECT
public:
    // Nothing when the compositor offers neither data-control protocol or no seat.
    static std::unique_ptr<DataControlPasteboard> create(WaylandConnection& connection,
                                                         QObject* parent = nullptr);
    ~DataControlPasteboard() override;

    // The manager interface in use ("ext_data_control_manager_v1" or "zwlr_data_control_manager_v1").
    QString protocolName() const { return m_protocol ? m_protocol->name() : QString(); }

    // How long a read waits for data (1 s unless changed; again after each piece that comes, up to
    // ReadBounds::kLongestRead).
    void setReadTimeout(std::chrono::milliseconds timeout) { m_reads.setReadTimeout(timeout); }

    qint64 changeCount() const override { return m_changeCount; }
    // One (bounded) round trip to the compositor: every selection it set before answering is counted.
    void refreshChangeCount() override;
    bool announcesChanges() const override { return true; }
    qint64 ownWriteChangeCount() const override { return m_ownWriteChangeCount; }
    QFuture<PasteboardClip> read() override;

    bool clear() override;
    bool writeFilePaths(const QStringList& paths) override;
    bool writePng(const QByteArray& png) override;
    bool writeString(const QString& text) override;
    bool writeRichText(const RichText& richText, const QString& text) override;
    bool writePrimaryText(const QString& text) override;

    // Reads of the clipboard source we set (not of PRIMARY's), by programs other than ourselves.
    bool start(Handler handler) override;
    void stop() override { m_readHandler = nullptr; }
    bool isRunning() const override { return static_cast<bool>(m_readHandler); }
    quint64 latestWrite() const override { return m_latestWrite; }

private:
    // An offer of another client (or of our own source, as the compositor shows it to us).
    struct Offer {
        wl_proxy* proxy = nullptr;
        QStringList types;
    };
    // Keeps an offer alive while a read uses it; the last holder hands it back to the GUI thread.
    using OfferRef = std::shared_ptr<Offer>;
    using Formats = QList<QPair<QByteArray, QByteArray>>;
    struct Source;

    // Our clipboard source as the connection went: its formats and which of our writes it was.
    struct LostSelection {
        Formats formats;
        quint64 write = 0;
    };

    DataControlPasteboard(WaylandConnection& connection, QObject* parent);
    // Binds the manager and the seat's device on the connection and takes in the selection it holds.
    bool bindDevice();
    // The connection went: everything made on it is let go of.
    void detach();
    // The connection is back: the device again, and what the clipboard holds now.
    void reattach();
    // Whether requests may go to the connection (from any thread).
    bool attached();
    OfferRef adopt(wl_proxy* offer);
    void retire(wl_proxy* offer);
    void destroyRetiredOffers();
    // On the reader thread: the clip `offer` holds, and the data of one of its types.
    PasteboardClip readOffer(const Offer& offer, ReadBounds& bounds);
    ClipTransfer receive(const Offer& offer, const QString& type, ReadBounds& bounds);
    // Publishes `formats` (MIME type and bytes, in order of preference) as the clipboard, or PRIMARY;
    // the clipboard's as a new write, or again as `write`.
    bool publish(const Formats& formats, bool primary, std::optional<quint64> write = std::nullopt);
    // Writes `bytes` into `fd` on a worker; with `read`, tells the read handler of its begin (once
    // its reader is known) and its end.
    void serve(const QByteArray& bytes, int fd, std::optional<PasteboardRead> read);
    // Hands `read` to the handler on the GUI thread's event loop.
    void post(const PasteboardRead& read);
    void deliverRead(const PasteboardRead& read);
    // Whether `fd` is the pipe of one of our own reads (of our own source), which are not reported.
    bool isOwnRead(int fd);
    // Marks the pipe of one of our reads as ours while it lasts.
    class OwnRead {
    public:
        OwnRead(DataControlPasteboard& pasteboard, ino_t pipe);
        ~OwnRead();
        OwnRead(const OwnRead&) = delete;
        OwnRead& operator=(const OwnRead&) = delete;

    private:
        DataControlPasteboard& m_pasteboard;
        ino_t m_pipe;
    };

    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onOfferType(void* data, wl_proxy* offer, const char* mimeType);
    static void onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);

    WaylandConnection& m_connection;
    const DataControlProtocol* m_protocol = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_device = nullptr;
    bool m_hasPrimary = false;
    // Offers announced but not yet named by a selection event.
    QList<OfferRef> m_newOffers;
    OfferRef m_selection;
    OfferRef m_primary;
    // Set once the selection held before we bound the device has come.
    bool m_watching = false;
    qint64 m_changeCount = 0;
    qint64 m_ownWriteChangeCount = 0;
    // Set while our own selection is being set: the selection the compositor announces meanwhile is
    // that write coming back.
    bool m_settingSelection = false;

    // Our own sources, the clipboard's and PRIMARY's, while they are the selection.
    std::unique_ptr<Source> m_clipboardSource;
    std::unique_ptr<Source> m_primarySource;
    std::optional<LostSelection> m_lostSelection;
    QThreadPool m_servers;
    // Our clipboard writes so far, and the reads of them watched.
    quint64 m_latestWrite = 0;
    quint64 m_lastReadId = 0;
    Handler m_readHandler;
    PipeReaders m_pipeReaders{-1};

    std::mutex m_mutex;
    // Requests may go to the connection's display; guarded by m_mutex.
    bool m_attached = false;
    // Offers whose last reader let go of them off the GUI thread, destroyed there.
    std::vector<wl_proxy*> m_retired;
    // The pipes of our reads under way.
    std::unordered_set<ino_t> m_ownReadPipes;
    // Fires when we stop: cuts short the serving under way.
    int m_stopFd = -1;
    ClipReading m_reading;
    ClipReadQueue m_reads;
};

} // namespace Platform::Wayland
