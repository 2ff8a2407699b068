#pragma once

#include "Platform/ClipReadQueue.h"
#include "Platform/ClipReading.h"
#include "Platform/Pasteboard.h"
#include "Platform/TextPasteReader.h"
#include "Platform/X11/Xcb.h"

#include <QHash>

#include <array>
#include <functional>
#include <optional>

namespace Platform::X11 {

// Reads the CLIPBOARD selection (or PRIMARY, for pasting text) on a connection of its own, within the
// bounds of each read: an owner that never answers costs a timeout, and one that hands a large clip
// over in increments has the timeout again after each piece. Used from one thread at a time.
class SelectionReader {
public:
    SelectionReader();
    bool isValid() const { return m_x.isValid(); }

    // Converts `selection` to `target` and collects the answer, following INCR transfers.
    ClipTransfer convert(xcb_atom_t selection, xcb_atom_t target, ReadBounds& bounds);

    // The TARGETS of the owner of `selection` as names; nullopt when the owner did not answer.
    std::optional<QStringList> targets(xcb_atom_t selection, ReadBounds& bounds, bool* timedOut);

    // The representations of the clipboard that a capture needs, in the order of PasteboardClip.
    PasteboardClip readClip(ReadBounds& bounds);
    // The text of `selection` alone (its `types` and `string`), as a paste into a text field takes it.
    PasteboardClip readText(TextPasteReader::Selection selection, ReadBounds& bounds);

    xcb_atom_t atom(const char* name);
    // The window selections are converted to (none without a server).
    xcb_window_t window() const { return m_window; }

private:
    // The owner's targets, then the representations of those `wanted` keeps that `reading` takes.
    PasteboardClip read(xcb_atom_t selection, ReadBounds& bounds, ClipReading& reading,
                        const std::function<QStringList(const QStringList& advertised)>& wanted);
    XcbPtr<xcb_generic_event_t> waitForEvent(const ReadBounds& bounds, const auto& matches);

    XcbConnection m_x;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    // Each transfer lands in the next of these properties, so a late answer to an abandoned
    // transfer is not taken for the answer to the current one.
    std::array<xcb_atom_t, 16> m_properties{};
    std::size_t m_nextProperty = 0;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QString> m_atomNames;
    ClipReading m_reading;
    ClipReading m_textReading;
};

} // namespace Platform::X11
