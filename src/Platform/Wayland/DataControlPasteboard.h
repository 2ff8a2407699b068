#pragma once

#include "Platform/ClipReading.h"
#include "Platform/Pasteboard.h"
#include "Platform/Wayland/DataControl.h"

#include <QList>
#include <QPair>
#include <QPromise>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform::Wayland {

class WaylandConnection;

// The Wayland clipboard of the default seat, watched and set through data control, which needs no
// keyboard focus. The change count follows the device's `selection` events; reads take the offer's
// data through pipes on a thread of their own with a deadline per clip, so a source that never
// writes or never closes its pipe delays only that read. Writes publish a source of our own, whose
// data is served from worker threads for as long as it stays the selection.
class DataControlPasteboard : public Pasteboard {
    Q_OBJECT
public:
    // Nothing when the compositor offers neither data-control protocol or no seat.
    static std::unique_ptr<DataControlPasteboard> create(WaylandConnection& connection,
                                                         QObject* parent = nullptr);
    ~DataControlPasteboard() override;

    // The manager interface in use ("ext_data_control_manager_v1" or "zwlr_data_control_manager_v1").
    QString protocolName() const { return m_protocol.name(); }

    // The longest a single read may take (1 s unless changed).
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    qint64 changeCount() const override { return m_changeCount; }
    // One (bounded) round trip to the compositor: every selection it set before answering is counted.
    void refreshChangeCount() override;
    bool announcesChanges() const override { return true; }
    QFuture<PasteboardClip> read() override;

    bool clear() override;
    bool writeFilePaths(const QStringList& paths) override;
    bool writePng(const QByteArray& png) override;
    bool writeString(const QString& text) override;
    bool writeRichText(const RichText& richText, const QString& text) override;
    bool writePrimaryText(const QString& text) override;

private:
    // An offer of another client (or of our own source, as the compositor shows it to us).
    struct Offer {
        wl_proxy* proxy = nullptr;
        QStringList types;
    };
    // Keeps an offer alive while a read uses it; the last holder hands it back to the GUI thread.
    using OfferRef = std::shared_ptr<Offer>;
    struct ReadJob {
        QPromise<PasteboardClip> promise;
        qint64 changeCount = 0;
        OfferRef offer;
        std::chrono::milliseconds timeout{};
    };
    using Formats = QList<QPair<QByteArray, QByteArray>>;
    struct Source;

    DataControlPasteboard(WaylandConnection& connection, const DataControlProtocol& protocol,
                          wl_proxy* manager, QObject* parent);
    OfferRef adopt(wl_proxy* offer);
    void retire(wl_proxy* offer);
    void destroyRetiredOffers();
    void readLoop();
    // Publishes `formats` (MIME type and bytes, in order of preference) as the clipboard, or PRIMARY.
    bool publish(const Formats& formats, bool primary);
    void serve(const QByteArray& bytes, int fd);

    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onOfferType(void* data, wl_proxy* offer, const char* mimeType);
    static void onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);

    WaylandConnection& m_connection;
    const DataControlProtocol& m_protocol;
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
    std::chrono::milliseconds m_readTimeout{1000};

    // Our own sources, the clipboard's and PRIMARY's, while they are the selection.
    std::unique_ptr<Source> m_clipboardSource;
    std::unique_ptr<Source> m_primarySource;
    QThreadPool m_servers;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ReadJob> m_jobs;
    // Offers whose last reader let go of them off the GUI thread, destroyed there.
    std::vector<wl_proxy*> m_retired;
    bool m_stopping = false;
    int m_stopFd = -1;
    std::thread m_reader;
    ClipReading m_reading;
};

} // namespace Platform::Wayland
