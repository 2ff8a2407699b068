#pragma once

#include "Platform/Pasteboard.h"

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// The bounds of one clip's read. Its deadline is the read timeout after the read began; each piece of
// data that arrives gives the sender the timeout again, up to kLongestRead in all, so a large clip
// from a slow sender is read whole while one that stops costs a timeout. A single transfer may bring
// at most kLargestTransfer bytes. Stopping the reads (ClipReadQueue::stop) ends every wait at once.
class ReadBounds {
public:
    using Clock = std::chrono::steady_clock;

    // The most a read is given in all, while its pieces keep coming: a hundred megabytes over a slow
    // remote connection; a sender that trickles for ever cannot hold every later copy back.
    static constexpr std::chrono::seconds kLongestRead{30};
    // The most a single transfer may bring: it bounds the memory one clip takes.
    static constexpr qsizetype kLargestTransfer = 256 * 1024 * 1024;

    // `stopFd` becomes readable when the reads are to stop.
    ReadBounds(std::chrono::milliseconds timeout, int stopFd);

    enum class Wait { ready, deadlinePassed, stopped };
    // Waits until `fd` can be read (or its other end is gone), the deadline passes or the reads stop.
    Wait waitForInput(int fd) const;
    // A piece of data arrived: the sender has the timeout again. False when the read must end all the
    // same: it has had kLongestRead, or the reads stop (a sender faster than the reader never
    // leaves it waiting, where either would be seen).
    bool pieceArrived();
    // Whether the read has had kLongestRead: data still coming then comes too slowly to be kept.
    bool longestReadPassed() const { return Clock::now() >= m_limit; }

private:
    int millisecondsLeft() const;
    bool stopping() const;

    Clock::duration m_timeout;
    Clock::time_point m_deadline;
    Clock::time_point m_limit;
    int m_stopFd;
};

// Reads of one clipboard, one clip at a time on a thread of their own, so that a sender that never
// answers delays only the reads behind it and never the caller. Requests for a change whose read has
// not begun yet share that read: repeated checks cannot pile up timeouts behind such a sender.
// Requested from one thread (the GUI thread).
class ClipReadQueue {
public:
    // Reads the clip on the reader thread within `bounds`; destroyed there once it has.
    using Read = std::function<PasteboardClip(ReadBounds& bounds)>;

    ClipReadQueue();
    ~ClipReadQueue();
    ClipReadQueue(const ClipReadQueue&) = delete;
    ClipReadQueue& operator=(const ClipReadQueue&) = delete;

    // For the reads asked for from now on (1 s unless changed).
    void setReadTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The clip at `changeCount`, read by `read` unless a read of that change waits to begin.
    QFuture<PasteboardClip> read(qint64 changeCount, Read read);
    // An empty clip at `changeCount`, at once: there is nothing to read.
    static QFuture<PasteboardClip> nothing(qint64 changeCount);

    // Cuts the read under way short and ends the reader thread; the reads not begun are cancelled
    // and their Reads destroyed.
    void stop();
    // Has every read asked for so far end at once, each cut short as stop() cuts one (its Read
    // still runs, and is answered), and returns once all are answered and their Reads destroyed.
    // Later reads go on as usual.
    void finishPending();

private:
    struct Job {
        QPromise<PasteboardClip> promise;
        // Later requests for the same clip, answered by this read.
        std::vector<QPromise<PasteboardClip>> sharers;
        qint64 changeCount = 0;
        Read read;
        std::chrono::milliseconds timeout{};
    };

    void readLoop();

    std::chrono::milliseconds m_timeout{1000};
    // Readable once stopped.
    int m_stopFd = -1;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Signalled when the reader has answered its read and none waits.
    std::condition_variable m_idle;
    bool m_reading = false;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    // Started with the first read.
    std::thread m_reader;
};

} // namespace Platform
