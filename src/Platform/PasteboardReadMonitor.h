#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace Platform {

// A read of the clipboard content we own, by another program: one data type asked for and handed
// over. A paste reads one or more types; a clipboard manager reads every new clipboard at once. Each
// read is reported as it begins, as its reader is known, and as it ends, in that order.
struct PasteboardRead {
    enum class Stage {
        // A program asked for the data; who it is follows (finding out takes a moment).
        begun,
        // Who asked: `reader` and `program` are filled in.
        identified,
        // We have handed over all of it (or the program stopped taking it).
        ended,
    };
    enum class Reader {
        // A program of the session, named by `program`.
        program,
        // The compositor itself: it reads for X11 programs, whose clipboard it serves from ours.
        compositor,
        // An X11 program reading the X11 clipboard we own itself. Like the compositor's reads for X11
        // programs, these are pastes whose keys are seen.
        x11Program,
        // No program we may look into holds the other end (on the X11 clipboard: the compositor's
        // bridge to it, reading for a Wayland program).
        unseen,
    };

    Stage stage = Stage::begun;
    // This read; its later stages carry the same number.
    quint64 id = 0;
    // Which of our writes is read (the monitor's latestWrite() right after that write).
    quint64 write = 0;
    // How long after that write became the clipboard the read was asked for.
    std::chrono::milliseconds sinceWrite{0};
    // Once identified, who reads.
    Reader reader = Reader::unseen;
    // The process of the program that reads (the one connected to the compositor, also when a child
    // it started holds the data's pipe), for as long as it runs; 0 unless `reader` is `program`.
    qint64 program = 0;
};

// Tells when other programs read the clipboard content we wrote, and who they are as far as the
// system lets us see.
class PasteboardReadMonitor {
public:
    using Handler = std::function<void(const PasteboardRead&)>;

    virtual ~PasteboardReadMonitor() = default;

    // Starts delivering reads to `handler` on the calling thread's event loop, replacing an earlier
    // handler. False when reads cannot be seen.
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The number of our latest write to the clipboard (0 before any).
    virtual quint64 latestWrite() const = 0;
};

} // namespace Platform
