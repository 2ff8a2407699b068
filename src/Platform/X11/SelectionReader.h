#pragma once

#include "Platform/ClipReading.h"
#include "Platform/Pasteboard.h"
#include "Platform/X11/Xcb.h"

#include <QHash>

#include <array>
#include <chrono>
#include <optional>

namespace Platform::X11 {

// Reads the CLIPBOARD selection on a connection of its own, with a deadline for every read so that an
// owner that never answers costs at most that long. An owner that hands a large clip over in
// increments gets that long again after each piece, up to kLongestTransfer in all. Used from one
// thread at a time.
class SelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    SelectionReader();
    bool isValid() const { return m_x.isValid(); }

    // The most a transfer is given in all, while its pieces keep coming: a hundred megabytes over a
    // slow remote connection; an owner that trickles for ever cannot hold every later copy back.
    static constexpr std::chrono::seconds kLongestTransfer{30};
    // The most a transfer may bring: it bounds the memory one clip takes.
    static constexpr qsizetype kMaximumTransferSize = 256 * 1024 * 1024;

    // Abandoned: a transfer begun in increments and not kept (larger than kMaximumTransferSize, or
    // its pieces stopped coming); `size` says how large the owner announced it.
    enum class Outcome { Delivered, Refused, TimedOut, TooLarge, Abandoned };
    struct Transfer {
        Outcome outcome = Outcome::Refused;
        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        qint64 size = 0;
    };

    // Converts the selection to `target` and collects the answer, following INCR transfers: each
    // piece that arrives moves `deadline` on by `step`, up to `limit`.
    Transfer convert(xcb_atom_t target, Clock::time_point& deadline, Clock::duration step,
                     Clock::time_point limit);

    // The owner's TARGETS as names; nullopt when the owner did not answer.
    std::optional<QStringList> targets(Clock::time_point deadline, bool* timedOut);

    // The representations a capture needs, in the order of PasteboardClip.
    PasteboardClip readClip(Clock::time_point deadline);

    xcb_atom_t atom(const char* name);

private:
    XcbPtr<xcb_generic_event_t> waitForEvent(Clock::time_point deadline, const auto& matches);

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
};

} // namespace Platform::X11
