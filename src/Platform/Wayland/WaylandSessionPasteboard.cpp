#include "Platform/Wayland/WaylandSessionPasteboard.h"

#include <QCryptographicHash>

namespace Platform::Wayland {

WaylandSessionPasteboard::WaylandSessionPasteboard(Pasteboard& x11, Pasteboard& wayland, QObject* parent)
    : Pasteboard(parent), m_x11(x11), m_wayland(wayland) {
    connect(&m_x11, &Pasteboard::changed, this, [this] { changedOn(X11); });
    connect(&m_wayland, &Pasteboard::changed, this, [this] { changedOn(Wayland); });
}

void WaylandSessionPasteboard::refreshChangeCount() {
    m_x11.refreshChangeCount();
    m_wayland.refreshChangeCount();
}

void WaylandSessionPasteboard::changedOn(Side side) {
    const quint64 change = ++m_changes[side];
    auto sighting = std::make_shared<Sighting>();
    sighting->side = side;
    // A future takes one continuation: this chain is the only one on the side's read. The digest is
    // taken on the reading thread, as it grows with the content.
    sidePasteboard(side)
        .read()
        .then([](const PasteboardClip& clip) { return std::make_pair(clip, contentDigest(clip)); })
        .then(this, [this, sighting](const std::pair<PasteboardClip, std::optional<QByteArray>>& read) {
            finished(sighting, read.first, read.second);
        });

    const SightingPtr theirs = m_sightings[side == X11 ? Wayland : X11];
    if (!theirs || theirs->matched) {
        count(sighting);
        return;
    }
    whenDone(sighting, [this, sighting, theirs, change] {
        whenDone(theirs, [this, sighting, theirs, change] {
            // A newer change of this side has come: it is compared (or counted) on its own.
            if (change != m_changes[sighting->side])
                return;
            const Side other = sighting->side == X11 ? Wayland : X11;
            if (sighting->digest && sighting->digest == theirs->digest && m_sightings[other] == theirs) {
                theirs->matched = true;
                return;
            }
            count(sighting);
        });
    });
}

void WaylandSessionPasteboard::finished(const SightingPtr& sighting, PasteboardClip clip,
                                        std::optional<QByteArray> digest) {
    sighting->done = true;
    sighting->digest = std::move(digest);
    for (auto& [promise, changeCount] : sighting->readers) {
        PasteboardClip answer = clip;
        answer.changeCount = changeCount;
        promise.addResult(std::move(answer));
        promise.finish();
    }
    sighting->readers.clear();
    // Kept for the reads still to come while this is (or may become) the current change.
    sighting->clip = std::move(clip);
    for (const std::function<void()>& then : std::exchange(sighting->whenDone, {}))
        then();
}

void WaylandSessionPasteboard::whenDone(const SightingPtr& sighting, std::function<void()> then) {
    if (sighting->done)
        then();
    else
        sighting->whenDone.push_back(std::move(then));
}

void WaylandSessionPasteboard::count(const SightingPtr& sighting) {
    ++m_changeCount;
    // Only the current change's clip is kept.
    if (m_current)
        m_current->clip = PasteboardClip{};
    m_current = sighting;
    m_sightings[sighting->side] = sighting;
    emit changed();
}

QFuture<PasteboardClip> WaylandSessionPasteboard::read() {
    if (!m_current)
        return m_wayland.read();
    QPromise<PasteboardClip> promise;
    QFuture<PasteboardClip> future = promise.future();
    promise.start();
    if (m_current->done) {
        PasteboardClip clip = m_current->clip;
        clip.changeCount = m_changeCount;
        promise.addResult(std::move(clip));
        promise.finish();
    } else {
        m_current->readers.emplace_back(std::move(promise), m_changeCount);
    }
    return future;
}

std::optional<QByteArray> WaylandSessionPasteboard::contentDigest(const PasteboardClip& clip) {
    if (clip.timedOut)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!clip.filePaths.isEmpty()) {
        hash.addData("files");
        hash.addData(clip.filePaths.join(u'\n').toUtf8());
    } else if (clip.png) {
        hash.addData("png");
        hash.addData(*clip.png);
    } else if (clip.string) {
        hash.addData("text");
        hash.addData(clip.string->toUtf8());
    } else {
        return std::nullopt;
    }
    return hash.result();
}

} // namespace Platform::Wayland
