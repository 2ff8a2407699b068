#include "Platform/X11/X11Pasteboard.h"

#include "Platform/X11/SelectionReader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QUrl>

#include <xcb/xfixes.h>

namespace Platform::X11 {

X11Pasteboard::X11Pasteboard(QObject* parent) : Pasteboard(parent) {
    if (!m_watch.isValid() || !m_watch.screen())
        return;
    xcb_connection_t* c = m_watch.get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    XcbPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version)
        return;
    m_xfixesFirstEvent = xfixes->first_event;
    m_resourceIdMask = xcb_get_setup(c)->resource_id_mask;
    m_clipboard = m_watch.atom("CLIPBOARD");
    m_targets = m_watch.atom("TARGETS");
    m_timestamp = m_watch.atom("TIMESTAMP");
    m_multiple = m_watch.atom("MULTIPLE");
    xcb_xfixes_select_selection_input(c, m_watch.root(), m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { takeOwnerEvents(false); });
    m_valid = true;
}

X11Pasteboard::~X11Pasteboard() {
    stop();
    m_reads.stop();
}

void X11Pasteboard::ignoreWindowManagerOwner() {
    m_ignoresWindowManager = true;
    findWindowManager();
}

void X11Pasteboard::findWindowManager() {
    if (!m_valid || m_windowManagerClient)
        return;
    const std::optional<quint32> check =
        m_watch.cardinalProperty(m_watch.root(), m_watch.atom("_NET_SUPPORTING_WM_CHECK"));
    if (!check || *check == XCB_WINDOW_NONE)
        return;
    // Every resource a client makes carries that client's id in the bits outside the mask.
    m_windowManagerClient = *check & ~m_resourceIdMask;
}

void X11Pasteboard::refreshChangeCount() {
    if (m_valid)
        takeOwnerEvents(true);
}

// Every SetSelectionOwner request counts as a change, also one by the window that owns the selection
// already: a program that keeps the selection (Qt, GTK, terminals) sets it again for each new copy,
// and that request is all the server tells us of the new content. Nothing else moves the count, so
// content that merely stays on the clipboard is never taken for a new copy.
void X11Pasteboard::takeOwnerEvents(bool roundTrip) {
    xcb_connection_t* c = m_watch.get();
    if (roundTrip) {
        // Every event the server generated before answering is queued once the answer is in.
        XcbPtr<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    int changes = 0;
    while (xcb_generic_event_t* raw = roundTrip ? xcb_poll_for_queued_event(c) : xcb_poll_for_event(c)) {
        XcbPtr<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
        // XWayland may have started its window manager after we looked.
        findWindowManager();
        if (m_ignoresWindowManager && m_windowManagerClient && notify->owner != XCB_WINDOW_NONE &&
            (notify->owner & ~m_resourceIdMask) == *m_windowManagerClient)
            continue;
        ++changes;
    }
    if (changes == 0)
        return;
    m_changeCount += changes;
    emit changed();
}

QFuture<PasteboardClip> X11Pasteboard::read() {
    if (!m_valid)
        return ClipReadQueue::nothing(m_changeCount);
    return m_reads.read(m_changeCount, [this](ReadBounds& bounds) {
        if (!m_selectionReader) {
            m_selectionReader = std::make_unique<SelectionReader>();
            m_ownReaderClient = m_selectionReader->window() & ~m_resourceIdMask;
        }
        return m_selectionReader->readClip(bounds);
    });
}

bool X11Pasteboard::write(const std::function<QMimeData*()>& makeData) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const qint64 before = m_changeCount;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QMimeData* data = makeData();
        if (data)
            clipboard->setMimeData(data, QClipboard::Clipboard);
        else
            clipboard->clear(QClipboard::Clipboard);
        if (!m_valid)
            return data ? clipboard->ownsClipboard() : true;
        // Qt has set the owner with a round trip; count our own change now rather than on a later turn.
        takeOwnerEvents(true);
        if (m_changeCount != before) {
            m_ownWriteChangeCount = m_changeCount;
            if (data) {
                ++m_latestWrite;
                m_latestWriteAt = std::chrono::steady_clock::now();
            }
            return true;
        }
        // The server refuses an owner change stamped earlier than the last one. Qt stamps with the
        // time of the last event it handled, so it must first see the change that made its time stale
        // (another owner that just set or left the selection).
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return false;
}

bool X11Pasteboard::clear() {
    // Giving up a clipboard we do not own changes no owner; it is not a failure.
    write([] { return nullptr; });
    return true;
}

bool X11Pasteboard::writeFilePaths(const QStringList& paths) {
    QList<QUrl> urls;
    QByteArray gnomeList("copy");
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        gnomeList += '\n' + url.toEncoded();
    }
    return write([&] {
        auto* data = new QMimeData;
        data->setUrls(urls);
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnomeList);
        return data;
    });
}

bool X11Pasteboard::writePng(const QByteArray& png) {
    return write([&] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        return data;
    });
}

// Text is handed to Qt as UTF-8, the form it is served in: a long text held for as long as we own
// the clipboard takes half the memory of its UTF-16 string, and is not converted again per request.
bool X11Pasteboard::writeString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return write([&] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), utf8);
        return data;
    });
}

bool X11Pasteboard::writeRichText(const RichText& richText, const QString& text) {
    const QString type =
        richText.format == RichTextFormat::Rtf ? QStringLiteral("text/rtf") : QStringLiteral("text/html");
    const QByteArray utf8 = text.toUtf8();
    return write([&] {
        auto* data = new QMimeData;
        data->setData(type, richText.data);
        data->setData(QStringLiteral("text/plain"), utf8);
        return data;
    });
}

bool X11Pasteboard::writePrimaryText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return false;
    auto* data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Selection);
    return clipboard->ownsSelection();
}

bool X11Pasteboard::start(Handler handler) {
    if (!m_valid || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    if (!m_readHandler)
        QCoreApplication::instance()->installNativeEventFilter(this);
    m_readHandler = std::move(handler);
    return true;
}

void X11Pasteboard::stop() {
    if (!m_readHandler)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    m_readHandler = nullptr;
}

// Seen before Qt answers the request; the read is told on the next turn of the event loop, by when
// Qt has handed the data over (a large one in increments still going on, from a copy of its own).
bool X11Pasteboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard || m_latestWrite == 0 || request->target == m_targets ||
        request->target == m_timestamp || request->target == m_multiple)
        return false;
    const uint32_t client = request->requestor & ~m_resourceIdMask;
    if (client == m_ownReaderClient)
        return false;
    findWindowManager();
    PasteboardRead read;
    read.id = ++m_lastReadId;
    read.write = m_latestWrite;
    read.sinceWrite = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            m_latestWriteAt);
    postRead(read);
    read.stage = PasteboardRead::Stage::identified;
    read.reader = m_windowManagerClient && client == *m_windowManagerClient
                      ? PasteboardRead::Reader::unseen
                      : PasteboardRead::Reader::x11Program;
    postRead(read);
    read.stage = PasteboardRead::Stage::ended;
    postRead(read);
    return false;
}

void X11Pasteboard::postRead(const PasteboardRead& read) {
    QMetaObject::invokeMethod(
        this,
        [this, read] {
            if (const Handler handler = m_readHandler)
                handler(read);
        },
        Qt::QueuedConnection);
}

} // namespace Platform::X11
