/*
 * Records every selection asked for. A read finishes at once with the preset clip, or else waits
 * in a queue until answer() finishes the oldest one. text() and silentOwner() build the clips
 * tests feed in.
 */
#include "Platform/Fakes/FakeTextPasteReader.h"

namespace Platform {

QFuture<PasteboardClip> FakeTextPasteReader::readText(Selection selection) {
    m_requested << selection;
    QPromise<PasteboardClip> promise;
    // The future is taken before the promise may be moved into the queue.
    QFuture<PasteboardClip> future = promise.future();
    promise.start();
    if (m_atOnce) {
        promise.addResult(*m_atOnce);
        promise.finish();
        return future;
    }
    m_waiting.push_back(std::move(promise));
    return future;
}

bool FakeTextPasteReader::answer(const PasteboardClip& clip) {
    // False when no read waits; otherwise the oldest waiting read gets the clip.
    if (m_waiting.empty())
        return false;
    QPromise<PasteboardClip> promise = std::move(m_waiting.front());
    m_waiting.pop_front();
    promise.addResult(clip);
    promise.finish();
    return true;
}

PasteboardClip FakeTextPasteReader::text(const QString& text) {
    PasteboardClip clip;
    clip.types = {QStringLiteral("UTF8_STRING")};
    clip.string = text;
    return clip;
}

PasteboardClip FakeTextPasteReader::silentOwner() {
    PasteboardClip clip;
    // Timed out, with no types or text, as from an owner that never answered.
    clip.timedOut = true;
    return clip;
}

} // namespace Platform
