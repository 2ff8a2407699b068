/*
 * Runs clipboard reads one at a time on a single worker thread, started by the first request, and
 * answers each through a QFuture. read queues a job, or joins the job at the back of the queue
 * when it is for the same changeCount; readLoop takes jobs in order under m_mutex, runs each
 * outside the lock within a ReadBounds, and finishes its promises. One eventfd is the stop signal
 * read functions poll: stop raises it for good and joins the thread, while finishPending raises it
 * only until the queue has drained, then lowers it. ReadBounds lets a read push its deadline back
 * as pieces arrive, but never past a fixed ceiling.
 */
#include "Platform/ClipReadQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace Platform {

// The ceiling is the later of the first deadline and start + kLongestRead, so pieceArrived can
// extend a read up to it but a timeout longer than kLongestRead is never shortened.
ReadBounds::ReadBounds(std::chrono::milliseconds timeout, int stopFd) : m_timeout(timeout), m_stopFd(stopFd) {
    const Clock::time_point start = Clock::now();
    m_deadline = start + m_timeout;
    m_limit = std::max(m_deadline, start + kLongestRead);
}

int ReadBounds::millisecondsLeft() const {
    // Rounded up: a wait ends once the deadline has passed, not a fraction of a millisecond before.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

ReadBounds::Wait ReadBounds::waitForInput(int fd) const {
    for (;;) {
        const int left = millisecondsLeft();
        if (left == 0)
            return Wait::deadlinePassed;
        // A negative stopFd is left out by poll.
        pollfd fds[2]{{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, left);
        // A failing poll other than an interrupting signal ends the wait as if time had run out.
        if (ready < 0 && errno != EINTR)
            return Wait::deadlinePassed;
        // Checked before readiness, so a raised stop signal wins even when input is waiting too.
        if (fds[1].revents)
            return Wait::stopped;
        if (ready > 0)
            return Wait::ready;
        // Woken early, or by a signal: what is left is measured again.
    }
}

// An eventfd polls readable while its counter is nonzero, that is, from a raise in stop or
// finishPending until finishPending reads it back to zero.
bool ReadBounds::stopping() const {
    pollfd stop{m_stopFd, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

bool ReadBounds::pieceArrived() {
    const Clock::time_point now = Clock::now();
    // The deadline moves to now + timeout, never earlier than it was and never past the ceiling.
    // Example: timeout 500 ms, a piece 400 ms in: the deadline goes from 500 to 900 ms. False
    // tells the read to give up: the ceiling has passed or a stop is signalled.
    m_deadline = std::min(std::max(m_deadline, now + m_timeout), m_limit);
    return now < m_limit && !stopping();
}

// If eventfd fails, m_stopFd is negative: poll skips it and the writes that raise the signal fail,
// so reads are bounded only by their deadlines.
ClipReadQueue::ClipReadQueue() : m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ClipReadQueue::~ClipReadQueue() {
    // The worker thread is joined before the descriptor it polls is closed.
    stop();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

QFuture<PasteboardClip> ClipReadQueue::read(qint64 changeCount, Read read) {
    Job job;
    job.changeCount = changeCount;
    job.read = std::move(read);
    // The timeout is taken when the request is made, so a later change of m_timeout affects only
    // later requests.
    job.timeout = m_timeout;
    QFuture<PasteboardClip> future = job.promise.future();
    job.promise.start();
    {
        std::lock_guard lock(m_mutex);
        // Once stopped, the job is dropped: its future ends cancelled.
        if (m_stopping)
            return future;
        // Only the last queued job is compared: a job already taken by the worker, or one further
        // forward, is not shared.
        if (!m_jobs.empty() && m_jobs.back().changeCount == changeCount) {
            // Each caller gets a future of its own: a future takes one continuation, and a second
            // caller's would replace the first's.
            m_jobs.back().sharers.push_back(std::move(job.promise));
            return future;
        }
        m_jobs.push_back(std::move(job));
        // Started under the lock, so concurrent first requests create one thread.
        if (!m_reader.joinable())
            m_reader = std::thread([this] { readLoop(); });
    }
    m_wake.notify_one();
    return future;
}

// An already finished future holding an empty clip stamped with changeCount; nothing is queued and
// no thread is involved.
QFuture<PasteboardClip> ClipReadQueue::nothing(qint64 changeCount) {
    QPromise<PasteboardClip> promise;
    QFuture<PasteboardClip> future = promise.future();
    promise.start();
    PasteboardClip empty;
    empty.changeCount = changeCount;
    promise.addResult(std::move(empty));
    promise.finish();
    return future;
}

void ClipReadQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so the worker's wait predicate cannot miss it.
        m_stopping = true;
    }
    const uint64_t one = 1;
    // Wakes a read blocked in waitForInput, which would otherwise sit until its deadline before
    // the join could finish.
    [[maybe_unused]] const ssize_t ignored = ::write(m_stopFd, &one, sizeof one);
    m_wake.notify_all();
    if (m_reader.joinable())
        m_reader.join();
    std::deque<Job> left;
    {
        std::lock_guard lock(m_mutex);
        // Jobs still queued are swapped out and dropped as this scope ends, outside the lock;
        // their promises are never finished, so their futures end cancelled as in read.
        left.swap(m_jobs);
    }
}

void ClipReadQueue::finishPending() {
    std::unique_lock lock(m_mutex);
    // Returns at once when there is nothing to wait for: after stop, or before the first request
    // started the worker.
    if (m_stopping || !m_reader.joinable())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t raised = ::write(m_stopFd, &one, sizeof one);
    // While waiting, the raised signal makes every read that runs, the current one and each queued
    // one, find itself stopped. m_idle is notified only when a finished read leaves the queue
    // empty.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_reading; });
    uint64_t count = 0;
    // Lowers the counter back to zero so reads requested later are not stopped.
    [[maybe_unused]] const ssize_t lowered = ::read(m_stopFd, &count, sizeof count);
}

void ClipReadQueue::readLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tested before the queue, so after stop no further queued job is run; stop drops
            // them.
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set under the same lock as the pop, so finishPending never sees an empty queue while
            // this job is still underway.
            m_reading = true;
        }
        ReadBounds bounds(job.timeout, m_stopFd);
        // Run without the lock, so new requests can queue or share meanwhile.
        PasteboardClip clip = job.read(bounds);
        // The job's change count is stamped on the result, whatever the read function put there.
        clip.changeCount = job.changeCount;
        // What the read held (a Wayland offer) is let go of here, before anyone is answered.
        job.read = nullptr;
        // Each sharer gets a copy; the job's own promise gets the moved original last.
        for (QPromise<PasteboardClip>& sharer : job.sharers) {
            sharer.addResult(clip);
            sharer.finish();
        }
        job.promise.addResult(std::move(clip));
        job.promise.finish();
        std::lock_guard lock(m_mutex);
        // Cleared under the lock that finishPending's wait predicate reads.
        m_reading = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

} // namespace Platform
