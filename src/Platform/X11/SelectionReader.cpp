/*
 * Reads X11 selections by converting them to a target on a helper window and collecting the answer
 * from a window property, following INCR transfers piece by piece. targets() asks for TARGETS and
 * turns the atoms into names through a cache; read() then hands the wanted names to a ClipReading,
 * which calls convert() for each representation it takes. Every wait goes through waitForEvent,
 * which gives up when the ReadBounds say input is not ready, so a silent owner costs a timeout
 * rather than a hang.
 */
#include "Platform/X11/SelectionReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform::X11 {

namespace {

// 512 atoms of 4 bytes each, so any TARGETS bytes past 2048 are ignored.
constexpr std::size_t maximumTargets = 512;

} // namespace

SelectionReader::SelectionReader() {
    // Without a connection or screen, the window and every atom keep their none values.
    if (!m_x.isValid() || !m_x.screen())
        return;
    m_window = m_x.createHelperWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_clipboard = atom("CLIPBOARD");
    m_incr = atom("INCR");
    m_targets = atom("TARGETS");
    // One property name per slot of m_properties, numbered 0 to 15.
    for (std::size_t i = 0; i < m_properties.size(); ++i)
        m_properties[i] = atom(QByteArray("QUILLSTACK_SELECTION_" + QByteArray::number(int(i))).constData());
}

// m_x is asked only the first time a name is seen; later calls answer from m_atoms.
xcb_atom_t SelectionReader::atom(const char* name) {
    const QByteArray key(name);
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    const xcb_atom_t value = m_x.atom(name);
    m_atoms.insert(key, value);
    return value;
}

// Drains events already queued, dropping every one that does not match, then waits on the
// connection's descriptor. Returns null on a connection error or when the bounded wait ends
// without input.
XcbPtr<xcb_generic_event_t> SelectionReader::waitForEvent(const ReadBounds& bounds, const auto& matches) {
    xcb_connection_t* c = m_x.get();
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            XcbPtr<xcb_generic_event_t> event(raw);
            if (matches(event.get()))
                return event;
        }
        if (xcb_connection_has_error(c) ||
            bounds.waitForInput(xcb_get_file_descriptor(c)) != ReadBounds::Wait::ready)
            return nullptr;
    }
}

ClipTransfer SelectionReader::convert(xcb_atom_t selection, xcb_atom_t target, ReadBounds& bounds) {
    using Outcome = ClipTransfer::Outcome;
    xcb_connection_t* c = m_x.get();
    // Rotates through the 16 properties: the 17th transfer reuses the first slot.
    const xcb_atom_t property = m_properties[m_nextProperty++ % m_properties.size()];
    // Clears the slot first, so a value left there by an earlier transfer is not read as this
    // answer.
    xcb_delete_property(c, m_window, property);
    xcb_convert_selection(c, m_window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    const auto notify = waitForEvent(bounds, [&](xcb_generic_event_t* event) {
        // The mask strips the flag of events sent by another client, which is how owners deliver
        // SelectionNotify.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        return n->requestor == m_window && n->selection == selection && n->target == target &&
               (n->property == property || n->property == XCB_ATOM_NONE);
    });
    // Any failed wait, whether a timeout or a connection error, is reported as TimedOut with no
    // bytes.
    if (!notify)
        return {Outcome::TimedOut, {}, 0};
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE)
        return {};

    // Reading with delete tells the owner the value was taken (and starts an INCR transfer).
    xcb_atom_t type = XCB_ATOM_NONE;
    const auto first = m_x.property(m_window, property, &type, true);
    if (!first)
        return {};
    if (type != m_incr)
        return {Outcome::Delivered, *first};

    // The increments start with the size they will bring, at least.
    quint32 announced = 0;
    // A first value shorter than four bytes leaves the announced size at 0.
    if (first->size() >= qsizetype(sizeof(announced)))
        std::memcpy(&announced, first->constData(), sizeof(announced));
    // E.g. an announced size above kLargestTransfer ends the read before any piece is waited for,
    // reporting that size.
    if (announced > ReadBounds::kLargestTransfer)
        return {Outcome::TooLarge, {}, announced};
    // Increments that end early: stopped midway, or still coming when the read's time is up.
    const auto unfinished = [&bounds] {
        return bounds.longestReadPassed() ? Outcome::TooSlow : Outcome::OwnerStopped;
    };
    QByteArray bytes;
    for (;;) {
        const auto chunkReady = waitForEvent(bounds, [&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(event);
            return n->window == m_window && n->atom == property && n->state == XCB_PROPERTY_NEW_VALUE;
        });
        // Reports the larger of the announced and received sizes, e.g. 10000 announced and 12000
        // received report 12000.
        if (!chunkReady)
            return {unfinished(), {}, std::max<qint64>(announced, bytes.size())};
        // Reading with delete asks the owner for the next piece.
        const auto chunk = m_x.property(m_window, property, &type, true);
        // A failed read goes back to waiting for the next notification.
        if (!chunk)
            continue;
        // An empty piece ends the INCR transfer.
        if (chunk->isEmpty())
            return {Outcome::Delivered, bytes};
        // Checked before appending, so the collected bytes never pass kLargestTransfer.
        if (bytes.size() + chunk->size() > ReadBounds::kLargestTransfer)
            return {Outcome::TooLarge, {}, bytes.size() + chunk->size()};
        bytes += *chunk;
        // pieceArrived renews the bounds for the next piece; false ends the transfer as
        // unfinished.
        if (!bounds.pieceArrived())
            return {unfinished(), {}, std::max<qint64>(announced, bytes.size())};
    }
}

std::optional<QStringList> SelectionReader::targets(xcb_atom_t selection, ReadBounds& bounds,
                                                    bool* timedOut) {
    // Only answers that never arrived in full set timedOut; a refusal or an oversized list yields
    // nullopt, which read() treats as an owner that cannot list its targets.
    const ClipTransfer transfer = convert(selection, m_targets, bounds);
    *timedOut = transfer.outcome == ClipTransfer::Outcome::TimedOut ||
                transfer.outcome == ClipTransfer::Outcome::OwnerStopped ||
                transfer.outcome == ClipTransfer::Outcome::TooSlow;
    if (transfer.outcome != ClipTransfer::Outcome::Delivered)
        return std::nullopt;

    // Real owners offer a few dozen targets; a list far longer than that is cut rather than looked up.
    const auto count =
        std::min(static_cast<std::size_t>(transfer.bytes.size()) / sizeof(xcb_atom_t), maximumTargets);
    // Bytes that do not fill a whole atom are dropped; e.g. 10 bytes give 2 atoms.
    std::vector<xcb_atom_t> atoms(count);
    std::memcpy(atoms.data(), transfer.bytes.constData(), count * sizeof(xcb_atom_t));

    // Ask for every unknown name at once, then collect the answers.
    xcb_connection_t* c = m_x.get();
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> pending;
    for (const xcb_atom_t a : atoms) {
        // Names already cached, even empty ones from failed lookups, are not asked again; an atom
        // repeated within one list is asked once per occurrence.
        if (a != XCB_ATOM_NONE && !m_atomNames.contains(a))
            pending.emplace_back(a, xcb_get_atom_name(c, a));
    }
    for (const auto& [a, cookie] : pending) {
        XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        // A failed reply caches an empty name, which the list below skips.
        m_atomNames.insert(a, reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                          xcb_get_atom_name_name_length(reply.get()))
                                    : QString());
    }
    QStringList names;
    for (const xcb_atom_t a : atoms) {
        const QString name = m_atomNames.value(a);
        // Drops empty and repeated names, keeping the owner's order.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

PasteboardClip SelectionReader::readClip(ReadBounds& bounds) {
    // The clipboard read keeps every advertised target; m_reading decides which ones it takes.
    return read(m_clipboard, bounds, m_reading, [](const QStringList& advertised) { return advertised; });
}

PasteboardClip SelectionReader::readText(TextPasteReader::Selection selection, ReadBounds& bounds) {
    // The text's own targets only: a file manager's copy is pasted into a field as the text it offers.
    static const QStringList textTargets{QStringLiteral("UTF8_STRING"),
                                         QStringLiteral("text/plain;charset=utf-8"),
                                         QStringLiteral("text/plain"), QStringLiteral("STRING")};
    // PRIMARY is a predefined atom; CLIPBOARD was interned in the constructor.
    const xcb_atom_t selectionAtom =
        selection == TextPasteReader::Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : m_clipboard;
    // Keeps the advertised text targets in the owner's order, not in the order of textTargets.
    return read(selectionAtom, bounds, m_textReading, [](const QStringList& advertised) {
        QStringList offered;
        for (const QString& target : advertised) {
            if (textTargets.contains(target))
                offered << target;
        }
        return offered;
    });
}

PasteboardClip SelectionReader::read(xcb_atom_t selection, ReadBounds& bounds, ClipReading& reading,
                                     const std::function<QStringList(const QStringList&)>& wanted) {
    // Without a connection the clip is empty.
    if (!isValid())
        return {};
    bool timedOut = false;
    std::optional<QStringList> types = targets(selection, bounds, &timedOut);
    // A TARGETS request that never completed stops the read before any representation is asked
    // for, marking the owner silent.
    if (timedOut) {
        PasteboardClip clip;
        clip.timedOut = true;
        clip.abandoned = PasteboardClip::Abandoned::ownerSilent;
        return clip;
    }
    // An owner that cannot list its targets may still offer text.
    static const QStringList plainTextTargets{QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")};
    const QStringList advertised = types.value_or(QStringList{});
    // With a target list, wanted filters it; without one, advertised stays empty and only
    // UTF8_STRING and STRING are tried.
    return reading.read(advertised, types ? wanted(advertised) : plainTextTargets, [&](const QString& type) {
        // Each type name becomes an atom, interned on first use, and is converted under the same
        // bounds as the TARGETS request.
        return convert(selection, atom(type.toLatin1().constData()), bounds);
    });
}

} // namespace Platform::X11
