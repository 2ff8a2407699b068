#include "Platform/Wayland/DataControlPasteboard.h"

#include "Platform/Wayland/WaylandConnection.h"

#include <QThread>
#include <QUrl>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

namespace Platform::Wayland {

namespace {

using Clock = std::chrono::steady_clock;

// A reader of our selection that takes nothing for this long is given up.
constexpr int stalledReaderMs = 10000;

// The text formats Wayland and X11 programs ask for, all served as UTF-8.
const QList<QByteArray>& textTypes() {
    static const QList<QByteArray> types{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                         "TEXT"};
    return types;
}

// Writes everything to `fd` (our pipe end) unless the reader stops taking it or `stopFd` fires. A
// reader that closes its end early costs an EPIPE, never the signal that would end the program.
void writeAll(int fd, const QByteArray& bytes, int stopFd) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd fds[2]{{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, stalledReaderMs) <= 0 || fds[1].revents)
            break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
    }
    ::close(fd);
    // A SIGPIPE raised for this thread stays pending while blocked: take it.
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
    }
}

} // namespace

struct DataControlPasteboard::Source {
    wl_proxy* proxy = nullptr;
    Formats formats;
    bool cancelled = false;
    // The clipboard's: which of our writes it is, and when it was set.
    quint64 write = 0;
    Clock::time_point setAt;
};

std::unique_ptr<DataControlPasteboard> DataControlPasteboard::create(WaylandConnection& connection,
                                                                     QObject* parent) {
    if (!DataControlProtocol::offeredBy(connection) || !connection.seat())
        return nullptr;
    std::unique_ptr<DataControlPasteboard> pasteboard(new DataControlPasteboard(connection, parent));
    // What the clipboard held before we looked is no new copy.
    if (!pasteboard->bindDevice())
        return nullptr;
    pasteboard->m_watching = true;
    return pasteboard;
}

DataControlPasteboard::DataControlPasteboard(WaylandConnection& connection, QObject* parent)
    : Pasteboard(parent), m_connection(connection) {
    m_servers.setMaxThreadCount(4);
    m_servers.setObjectName(QStringLiteral("clipboard source"));
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    connect(&m_connection, &WaylandConnection::lost, this, &DataControlPasteboard::detach);
    connect(&m_connection, &WaylandConnection::restored, this, &DataControlPasteboard::reattach);
}

bool DataControlPasteboard::bindDevice() {
    m_protocol = DataControlProtocol::offeredBy(m_connection);
    if (!m_protocol || !m_connection.seat())
        return false;
    m_manager = static_cast<wl_proxy*>(m_connection.bind(m_protocol->manager, 2));
    if (!m_manager)
        return false;
    m_hasPrimary = wl_proxy_get_version(m_manager) >= m_protocol->primarySince;
    static const DataControlProtocol::DeviceListener listener{&onDataOffer, &onSelection, &onFinished,
                                                              &onPrimarySelection};
    m_device = m_protocol->getDevice(m_manager, m_connection.seat());
    DataControlProtocol::listen(m_device, &listener, this);
    m_pipeReaders = PipeReaders(wl_display_get_fd(m_connection.display()));
    {
        std::lock_guard lock(m_mutex);
        m_attached = true;
    }
    // The current selection comes right after binding (sway says so even of an empty clipboard,
    // KWin may say nothing).
    return m_connection.roundTrip(std::chrono::seconds(2)) && m_device;
}

void DataControlPasteboard::detach() {
    {
        std::lock_guard lock(m_mutex);
        m_attached = false;
    }
    // Reads under way end at once and let go of their offers, which die with the connection.
    m_reads.finishPending();
    m_newOffers.clear();
    m_selection.reset();
    m_primary.reset();
    destroyRetiredOffers();
    // Our selection goes with the connection (the compositor clears the clipboard): it is set again
    // once we are back, unless another copy has taken its place by then.
    m_lostSelection.reset();
    if (m_clipboardSource && !m_clipboardSource->cancelled)
        m_lostSelection = LostSelection{m_clipboardSource->formats, m_clipboardSource->write};
    for (std::unique_ptr<Source>* source : {&m_clipboardSource, &m_primarySource}) {
        if (*source)
            m_protocol->destroySource((*source)->proxy);
        source->reset();
    }
    if (m_device)
        m_protocol->destroyDevice(m_device);
    m_device = nullptr;
    if (m_manager)
        m_protocol->destroyManager(m_manager);
    m_manager = nullptr;
}

void DataControlPasteboard::reattach() {
    if (m_manager)
        return;
    m_watching = false;
    const bool bound = bindDevice();
    m_watching = true;
    const std::optional<LostSelection> lost = std::exchange(m_lostSelection, std::nullopt);
    if (!bound)
        return;
    if (!m_selection && lost) {
        publish(lost->formats, false, lost->write);
        return;
    }
    // A copy made while we were away is a change like any other; the same content as before is not
    // a new copy (the monitor compares what it reads).
    ++m_changeCount;
    emit changed();
}

DataControlPasteboard::~DataControlPasteboard() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_stopFd, &one, sizeof one);
    // The offers the reads hold are let go of before the device goes.
    m_reads.stop();
    m_servers.waitForDone();
    ::close(m_stopFd);

    m_newOffers.clear();
    m_selection.reset();
    m_primary.reset();
    destroyRetiredOffers();
    if (!m_manager)
        return;
    for (std::unique_ptr<Source>* source : {&m_clipboardSource, &m_primarySource}) {
        if (*source)
            m_protocol->destroySource((*source)->proxy);
    }
    if (m_device)
        m_protocol->destroyDevice(m_device);
    m_protocol->destroyManager(m_manager);
    m_connection.flush();
}

DataControlPasteboard::OfferRef DataControlPasteboard::adopt(wl_proxy* offer) {
    static const DataControlProtocol::OfferListener listener{&onOfferType};
    auto ref = OfferRef(new Offer{offer, {}}, [this](Offer* o) {
        retire(o->proxy);
        delete o;
    });
    DataControlProtocol::listen(offer, &listener, ref.get());
    return ref;
}

void DataControlPasteboard::retire(wl_proxy* offer) {
    if (QThread::currentThread() == thread()) {
        m_protocol->destroyOffer(offer);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_retired.push_back(offer);
    }
    QMetaObject::invokeMethod(
        this, [this] { destroyRetiredOffers(); }, Qt::QueuedConnection);
}

void DataControlPasteboard::destroyRetiredOffers() {
    std::vector<wl_proxy*> retired;
    {
        std::lock_guard lock(m_mutex);
        retired.swap(m_retired);
    }
    for (wl_proxy* offer : retired)
        m_protocol->destroyOffer(offer);
}

void DataControlPasteboard::onDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    self->m_newOffers.append(self->adopt(offer));
}

void DataControlPasteboard::onOfferType(void* data, wl_proxy*, const char* mimeType) {
    auto* offer = static_cast<Offer*>(data);
    // A source may announce any number of types; a clip's types are few.
    if (offer->types.size() < 512)
        offer->types.append(QString::fromUtf8(mimeType));
}

void DataControlPasteboard::onSelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    OfferRef named;
    for (const OfferRef& candidate : std::as_const(self->m_newOffers)) {
        if (candidate->proxy == offer)
            named = candidate;
    }
    self->m_newOffers.removeIf([&](const OfferRef& candidate) { return candidate == named; });
    self->m_selection = std::move(named);
    if (!self->m_watching)
        return;
    ++self->m_changeCount;
    if (self->m_settingSelection)
        self->m_ownWriteChangeCount = self->m_changeCount;
    emit self->changed();
}

void DataControlPasteboard::onPrimarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    // PRIMARY is not watched: its offer is only kept until the next one replaces it.
    OfferRef named;
    for (const OfferRef& candidate : std::as_const(self->m_newOffers)) {
        if (candidate->proxy == offer)
            named = candidate;
    }
    self->m_newOffers.removeIf([&](const OfferRef& candidate) { return candidate == named; });
    self->m_primary = std::move(named);
}

void DataControlPasteboard::onFinished(void* data, wl_proxy* device) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    self->m_protocol->destroyDevice(device);
    self->m_device = nullptr;
}

void DataControlPasteboard::refreshChangeCount() {
    m_connection.roundTrip(std::chrono::milliseconds(500));
}

QFuture<PasteboardClip> DataControlPasteboard::read() {
    if (!m_selection)
        return ClipReadQueue::nothing(m_changeCount);
    // The read holds the offer alive until it is done.
    return m_reads.read(
        m_changeCount, [this, offer = m_selection](ReadBounds& bounds) { return readOffer(*offer, bounds); });
}

PasteboardClip DataControlPasteboard::readOffer(const Offer& offer, ReadBounds& bounds) {
    return m_reading.read(offer.types, offer.types,
                          [&](const QString& type) { return receive(offer, type, bounds); });
}

ClipTransfer DataControlPasteboard::receive(const Offer& offer, const QString& type, ReadBounds& bounds) {
    using Outcome = ClipTransfer::Outcome;
    // Only our end is non-blocking: a source handed a non-blocking end gets EAGAIN once the pipe is
    // full, and many programs take that for the end of the transfer, cutting the data short.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // Our own source may be the one asked: its read is then known as ours.
    struct stat pipe {};
    fstat(fds[0], &pipe);
    const OwnRead own(*this, pipe.st_ino);
    {
        // Requests are safe from any thread, but not on a connection that is being let go of: the
        // offer died with it, and nothing will come.
        std::lock_guard lock(m_mutex);
        if (!m_attached) {
            ::close(fds[0]);
            ::close(fds[1]);
            return {};
        }
        m_protocol->receive(offer.proxy, type.toUtf8(), fds[1]);
        wl_display_flush(m_connection.display());
    }
    ::close(fds[1]);
    const auto end = [&](ClipTransfer transfer) {
        ::close(fds[0]);
        return transfer;
    };
    // A pipe announces no size. Past the largest transfer what comes is only counted, to tell the
    // user how large the copy was; it is let go of at once.
    QByteArray bytes;
    qint64 received = 0;
    const auto tooLarge = [&] {
        return received > ReadBounds::kLargestTransfer;
    };
    // Data that stops coming: stopped midway, or still coming when the read's time is up.
    const auto unfinished = [&bounds] {
        return bounds.longestReadPassed() ? Outcome::TooSlow : Outcome::OwnerStopped;
    };
    for (;;) {
        char chunk[65536];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n > 0) {
            received += n;
            if (tooLarge())
                bytes.clear();
            else
                bytes.append(chunk, n);
            if (!bounds.pieceArrived())
                return end({tooLarge() ? Outcome::TooLarge : unfinished(), {}, received});
            continue;
        }
        if (n == 0) {
            if (tooLarge())
                return end({Outcome::TooLarge, {}, received});
            return end({Outcome::Delivered, std::move(bytes)});
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return end({});
        switch (bounds.waitForInput(fds[0])) {
        case ReadBounds::Wait::ready:
            break;
        case ReadBounds::Wait::stopped:
            // Stopped as the connection went: the offer is read again once it is back.
            if (!attached())
                return end({});
            return end({Outcome::TimedOut, {}, 0});
        case ReadBounds::Wait::deadlinePassed:
            // Nothing at all is a source that never answered; data that began to come and stopped
            // is told of.
            if (received == 0)
                return end({Outcome::TimedOut, {}, 0});
            return end({tooLarge() ? Outcome::TooLarge : unfinished(), {}, received});
        }
    }
}

bool DataControlPasteboard::publish(const Formats& formats, bool primary, std::optional<quint64> write) {
    if (!m_device || !m_connection.isAlive() || (primary && !m_hasPrimary))
        return false;
    static const DataControlProtocol::SourceListener listener{&onSend, &onCancelled};
    auto source = std::make_unique<Source>();
    source->proxy = m_protocol->createSource(m_manager);
    source->formats = formats;
    DataControlProtocol::listen(source->proxy, &listener, this);
    for (const auto& [type, bytes] : formats)
        m_protocol->offerType(source->proxy, type);
    if (!primary) {
        source->write = write ? *write : ++m_latestWrite;
        source->setAt = Clock::now();
    }
    if (primary)
        m_protocol->setPrimarySelection(m_device, source->proxy);
    else
        m_protocol->setSelection(m_device, source->proxy);
    std::unique_ptr<Source>& slot = primary ? m_primarySource : m_clipboardSource;
    if (slot)
        m_protocol->destroySource(slot->proxy);
    slot = std::move(source);
    Source* published = slot.get();
    // Confirmed once the compositor has taken it without cancelling it at once (a refused or broken
    // request ends the connection).
    m_settingSelection = !primary;
    const bool answered = m_connection.roundTrip(std::chrono::seconds(1));
    m_settingSelection = false;
    if (!answered)
        return false;
    return m_device && slot.get() == published && !published->cancelled;
}

void DataControlPasteboard::onSend(void* data, wl_proxy* proxy, const char* mimeType, int32_t fd) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    for (Source* source : {self->m_clipboardSource.get(), self->m_primarySource.get()}) {
        if (!source || source->proxy != proxy)
            continue;
        for (const auto& [type, bytes] : std::as_const(source->formats)) {
            if (type != mimeType)
                continue;
            std::optional<PasteboardRead> read;
            if (self->m_readHandler && source == self->m_clipboardSource.get() && !self->isOwnRead(fd)) {
                read.emplace();
                read->id = ++self->m_lastReadId;
                read->write = source->write;
                read->sinceWrite =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - source->setAt);
                // Told at once (after this event), so the read counts as going on while its reader
                // is looked up.
                self->post(*read);
            }
            self->serve(bytes, fd, read);
            return;
        }
    }
    ::close(fd);
}

void DataControlPasteboard::serve(const QByteArray& bytes, int fd, std::optional<PasteboardRead> read) {
    const int stopFd = m_stopFd;
    if (!read) {
        m_servers.start([bytes, fd, stopFd] { writeAll(fd, bytes, stopFd); });
        return;
    }
    // The reader is looked up before any byte is written: until then it waits for the data, so the
    // pipe's read end is still open in its process.
    m_servers.start([this, bytes, fd, stopFd, read = *read, readers = m_pipeReaders]() mutable {
        const PipeReaders::Found found = readers.find(fd);
        read.stage = PasteboardRead::Stage::identified;
        read.reader = found.reader;
        read.program = found.program;
        post(read);
        writeAll(fd, bytes, stopFd);
        read.stage = PasteboardRead::Stage::ended;
        post(read);
    });
}

void DataControlPasteboard::post(const PasteboardRead& read) {
    QMetaObject::invokeMethod(
        this, [this, read] { deliverRead(read); }, Qt::QueuedConnection);
}

DataControlPasteboard::OwnRead::OwnRead(DataControlPasteboard& pasteboard, ino_t pipe)
    : m_pasteboard(pasteboard), m_pipe(pipe) {
    std::lock_guard lock(m_pasteboard.m_mutex);
    m_pasteboard.m_ownReadPipes.insert(m_pipe);
}

DataControlPasteboard::OwnRead::~OwnRead() {
    std::lock_guard lock(m_pasteboard.m_mutex);
    m_pasteboard.m_ownReadPipes.erase(m_pipe);
}

bool DataControlPasteboard::attached() {
    std::lock_guard lock(m_mutex);
    return m_attached;
}

bool DataControlPasteboard::isOwnRead(int fd) {
    struct stat pipe {};
    if (fstat(fd, &pipe) != 0)
        return false;
    std::lock_guard lock(m_mutex);
    return m_ownReadPipes.count(pipe.st_ino) != 0;
}

bool DataControlPasteboard::start(Handler handler) {
    m_readHandler = std::move(handler);
    return true;
}

void DataControlPasteboard::deliverRead(const PasteboardRead& read) {
    if (const Handler handler = m_readHandler)
        handler(read);
}

void DataControlPasteboard::onCancelled(void* data, wl_proxy* proxy) {
    auto* self = static_cast<DataControlPasteboard*>(data);
    for (std::unique_ptr<Source>* slot : {&self->m_clipboardSource, &self->m_primarySource}) {
        if (*slot && (*slot)->proxy == proxy) {
            (*slot)->cancelled = true;
            self->m_protocol->destroySource(proxy);
            slot->reset();
            return;
        }
    }
}

bool DataControlPasteboard::clear() {
    if (!m_device || !m_connection.isAlive())
        return false;
    m_protocol->setSelection(m_device, nullptr);
    if (m_clipboardSource) {
        m_protocol->destroySource(m_clipboardSource->proxy);
        m_clipboardSource.reset();
    }
    m_settingSelection = true;
    const bool answered = m_connection.roundTrip(std::chrono::seconds(1));
    m_settingSelection = false;
    return answered && m_device;
}

bool DataControlPasteboard::writeFilePaths(const QStringList& paths) {
    QByteArray uriList;
    QByteArray gnomeList("copy");
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        uriList += url + "\r\n";
        gnomeList += '\n' + url;
    }
    return publish({{"text/uri-list", uriList}, {"x-special/gnome-copied-files", gnomeList}}, false);
}

bool DataControlPasteboard::writePng(const QByteArray& png) {
    return publish({{"image/png", png}}, false);
}

bool DataControlPasteboard::writeString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    Formats formats;
    for (const QByteArray& type : textTypes())
        formats.append({type, utf8});
    return publish(formats, false);
}

bool DataControlPasteboard::writeRichText(const RichText& richText, const QString& text) {
    Formats formats{{richText.format == RichTextFormat::Rtf ? "text/rtf" : "text/html", richText.data}};
    const QByteArray utf8 = text.toUtf8();
    for (const QByteArray& type : textTypes())
        formats.append({type, utf8});
    return publish(formats, false);
}

bool DataControlPasteboard::writePrimaryText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    Formats formats;
    for (const QByteArray& type : textTypes())
        formats.append({type, utf8});
    return publish(formats, true);
}

} // namespace Platform::Wayland
