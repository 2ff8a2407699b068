#pragma once

#include "Platform/PasteboardReadMonitor.h"

#include <sys/types.h>

namespace Platform::Wayland {

// Finds the program that reads a pipe the compositor handed us to write clipboard data into. The
// compositor passes on the pipe's write end without saying whose it is, but the read end stays in
// the reader: the process whose open files (/proc/PID/fd) hold it, read-only, is the reader or a
// child it started to take the data (a clipboard manager may start one per copy). The program is
// the nearest process, from the holder up through its parents, that has a connection to our
// compositor (the socket's peer is the compositor's listening socket), and of the processes that
// share that connection (a child forked before it started another program), the eldest. The
// compositor itself reads for X11 programs (XWayland's clipboard is served through it).
class PipeReaders {
public:
    struct Found {
        PasteboardRead::Reader reader = PasteboardRead::Reader::unseen;
        qint64 program = 0;
    };

    // `connection`: our own socket to the compositor.
    explicit PipeReaders(int connection);

    // Looks through /proc; takes a few milliseconds, so it runs off the GUI thread. Safe from any
    // thread.
    Found find(int pipeWriteEnd) const;

private:
    pid_t m_compositor = 0;
    ino_t m_connection = 0;
};

} // namespace Platform::Wayland
