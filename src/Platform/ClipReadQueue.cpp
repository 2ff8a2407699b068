#include "Platform/ClipReadQueue.h"

#include <algorithm>

namespace Platform {

ReadBounds::ReadBounds(std::chrono::milliseconds timeout, qsizetype largestTransfer)
    : m_timeout(timeout), m_largestTransfer(largestTransfer) {
    const Clock::time_point start = Clock::now();
    m_deadline = start + m_timeout;
    m_limit = std::max(m_deadline, start + kLongestRead);
}

int ReadBounds::millisecondsLeft() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

void ReadBounds::pieceArrived() {
    m_deadline = std::min(std::max(m_deadline, Clock::now() + m_timeout), m_limit);
}

ClipReadQueue::~ClipReadQueue() {
    stop();
}

QFuture<PasteboardClip> ClipReadQueue::read(qint64 changeCount, Read read) {
    Job job;
    job.changeCount = changeCount;
    job.read = std::move(read);
    job.timeout = m_timeout;
    job.largestTransfer = m_largestTransfer;
    QFuture<PasteboardClip> future = job.promise.future();
    job.promise.start();
    {
        std::lock_guard lock(m_mutex);
        // Once stopped, the job is dropped: its future ends cancelled.
        if (m_stopping)
            return future;
        if (!m_jobs.empty() && m_jobs.back().changeCount == changeCount) {
            // Each caller gets a future of its own: a future takes one continuation, and a second
            // caller's would replace the first's.
            m_jobs.back().sharers.push_back(std::move(job.promise));
            return future;
        }
        m_jobs.push_back(std::move(job));
        if (!m_reader.joinable())
            m_reader = std::thread([this] { readLoop(); });
    }
    m_wake.notify_one();
    return future;
}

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
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_reader.joinable())
        m_reader.join();
    std::deque<Job> left;
    {
        std::lock_guard lock(m_mutex);
        left.swap(m_jobs);
    }
}

void ClipReadQueue::readLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        ReadBounds bounds(job.timeout, job.largestTransfer);
        PasteboardClip clip = job.read(bounds);
        clip.changeCount = job.changeCount;
        // What the read held (a Wayland offer) is let go of here, before anyone is answered.
        job.read = nullptr;
        for (QPromise<PasteboardClip>& sharer : job.sharers) {
            sharer.addResult(clip);
            sharer.finish();
        }
        job.promise.addResult(std::move(clip));
        job.promise.finish();
    }
}

} // namespace Platform
