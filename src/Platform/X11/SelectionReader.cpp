#include "Platform/X11/SelectionReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QStringDecoder>
#include <QUrl>

#include <poll.h>

#include <cstring>

namespace Platform::X11 {

namespace {

constexpr std::size_t maximumTargets = 512;

} // namespace

SelectionReader::SelectionReader() {
    if (!m_x.isValid() || !m_x.screen())
        return;
    m_window = m_x.createHelperWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_clipboard = atom("CLIPBOARD");
    m_incr = atom("INCR");
    m_targets = atom("TARGETS");
    for (std::size_t i = 0; i < m_properties.size(); ++i)
        m_properties[i] = atom(QByteArray("QUILLSTACK_SELECTION_" + QByteArray::number(int(i))).constData());
}

xcb_atom_t SelectionReader::atom(const char* name) {
    const QByteArray key(name);
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    const xcb_atom_t value = m_x.atom(name);
    m_atoms.insert(key, value);
    return value;
}

XcbPtr<xcb_generic_event_t> SelectionReader::waitForEvent(Clock::time_point deadline, const auto& matches) {
    xcb_connection_t* c = m_x.get();
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            XcbPtr<xcb_generic_event_t> event(raw);
            if (matches(event.get()))
                return event;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(remaining) + 1);
    }
}

SelectionReader::Transfer SelectionReader::convert(xcb_atom_t target, Clock::time_point& deadline,
                                                   Clock::duration step, Clock::time_point limit) {
    xcb_connection_t* c = m_x.get();
    const xcb_atom_t property = m_properties[m_nextProperty++ % m_properties.size()];
    xcb_delete_property(c, m_window, property);
    xcb_convert_selection(c, m_window, m_clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    const auto notify = waitForEvent(deadline, [&](xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        return n->requestor == m_window && n->selection == m_clipboard && n->target == target &&
               (n->property == property || n->property == XCB_ATOM_NONE);
    });
    if (!notify)
        return {Outcome::TimedOut, {}, XCB_ATOM_NONE};
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE)
        return {};

    Transfer transfer;
    // Reading with delete tells the owner the value was taken (and starts an INCR transfer).
    const auto first = m_x.property(m_window, property, &transfer.type, true);
    if (!first)
        return {};
    if (transfer.type != m_incr) {
        transfer.outcome = Outcome::Delivered;
        transfer.bytes = *first;
        return transfer;
    }

    // The increments start with the size they will bring, at least.
    quint32 announced = 0;
    if (first->size() >= qsizetype(sizeof(announced)))
        std::memcpy(&announced, first->constData(), sizeof(announced));
    if (announced > kMaximumTransferSize)
        return {Outcome::TooLarge, {}, XCB_ATOM_NONE, announced};
    for (;;) {
        const auto chunkReady = waitForEvent(deadline, [&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(event);
            return n->window == m_window && n->atom == property && n->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!chunkReady) {
            return {
                Outcome::Abandoned, {}, XCB_ATOM_NONE, std::max<qint64>(announced, transfer.bytes.size())};
        }
        const auto chunk = m_x.property(m_window, property, &transfer.type, true);
        if (!chunk)
            continue;
        if (chunk->isEmpty()) {
            transfer.outcome = Outcome::Delivered;
            return transfer;
        }
        if (transfer.bytes.size() + chunk->size() > kMaximumTransferSize)
            return {Outcome::TooLarge, {}, XCB_ATOM_NONE, transfer.bytes.size() + chunk->size()};
        transfer.bytes += *chunk;
        // The owner is sending: it has as long again for the next piece.
        deadline = std::min(std::max(deadline, Clock::now() + step), limit);
    }
}

std::optional<QStringList> SelectionReader::targets(Clock::time_point deadline, bool* timedOut) {
    const Transfer transfer = convert(m_targets, deadline, {}, deadline);
    *timedOut = transfer.outcome == Outcome::TimedOut;
    if (transfer.outcome != Outcome::Delivered)
        return std::nullopt;

    // Real owners offer a few dozen targets; a list far longer than that is cut rather than looked up.
    const auto count =
        std::min(static_cast<std::size_t>(transfer.bytes.size()) / sizeof(xcb_atom_t), maximumTargets);
    std::vector<xcb_atom_t> atoms(count);
    std::memcpy(atoms.data(), transfer.bytes.constData(), count * sizeof(xcb_atom_t));

    // Ask for every unknown name at once, then collect the answers.
    xcb_connection_t* c = m_x.get();
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> pending;
    for (const xcb_atom_t a : atoms) {
        if (a != XCB_ATOM_NONE && !m_atomNames.contains(a))
            pending.emplace_back(a, xcb_get_atom_name(c, a));
    }
    for (const auto& [a, cookie] : pending) {
        XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        m_atomNames.insert(a, reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                          xcb_get_atom_name_name_length(reply.get()))
                                    : QString());
    }
    QStringList names;
    for (const xcb_atom_t a : atoms) {
        const QString name = m_atomNames.value(a);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

PasteboardClip SelectionReader::readClip(Clock::time_point deadline) {
    if (!isValid())
        return {};
    const Clock::time_point start = Clock::now();
    const Clock::duration step = deadline - start;
    const Clock::time_point limit = std::max(deadline, start + kLongestTransfer);

    bool timedOut = false;
    std::optional<QStringList> types = targets(deadline, &timedOut);
    if (timedOut) {
        PasteboardClip clip;
        clip.timedOut = true;
        return clip;
    }
    // An owner that cannot list its targets may still offer text.
    static const QStringList plainTextTargets{QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")};
    const QStringList advertised = types.value_or(QStringList{});
    PasteboardClip::Abandoned abandoned = PasteboardClip::Abandoned::no;
    qint64 abandonedBytes = 0;
    PasteboardClip clip = m_reading.read(
        advertised, types ? advertised : plainTextTargets,
        [&](const QString& type, bool* timedOut) -> std::optional<QByteArray> {
            const Transfer transfer = convert(atom(type.toLatin1().constData()), deadline, step, limit);
            if (transfer.outcome == Outcome::TooLarge || transfer.outcome == Outcome::Abandoned) {
                abandoned = transfer.outcome == Outcome::TooLarge ? PasteboardClip::Abandoned::tooLarge
                                                                  : PasteboardClip::Abandoned::ownerStopped;
                abandonedBytes = transfer.size;
            }
            // An abandoned transfer spent the time the others would have had.
            if (transfer.outcome == Outcome::TimedOut || transfer.outcome == Outcome::Abandoned)
                *timedOut = true;
            if (transfer.outcome != Outcome::Delivered)
                return std::nullopt;
            return transfer.bytes;
        });
    clip.abandoned = abandoned;
    clip.abandonedBytes = abandonedBytes;
    return clip;
}

} // namespace Platform::X11
