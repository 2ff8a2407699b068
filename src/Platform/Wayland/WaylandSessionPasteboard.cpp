#include "Platform/Wayland/WaylandSessionPasteboard.h"

#include <QCryptographicHash>

#include <algorithm>

namespace Platform::Wayland {

namespace {

// The X11 changes, and the secrets' digests, kept for the Wayland changes to be compared with: the
// compositor hands a copy on at once, so only the last few can be what it hands on.
constexpr std::size_t kKeptX11Changes = 16;

} // namespace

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
    // The compositor hands an X11 copy to Wayland only after the X server has told everyone of it,
    // but that news may still wait in our queue behind the Wayland one: it is taken first.
    if (side == Wayland)
        m_x11.refreshChangeCount();

    auto sighting = std::make_shared<Sighting>();
    sighting->side = side;
    sighting->change = ++m_changes[side];
    const Pasteboard& seenOn = sidePasteboard(side);
    sighting->ownWrite =
        seenOn.ownWriteChangeCount() != 0 && seenOn.changeCount() == seenOn.ownWriteChangeCount();
    if (m_frontApplication)
        sighting->front = m_frontApplication();
    if (side == X11) {
        std::erase_if(m_recentX11, [](const SightingPtr& s) { return s->done && !s->unreadSecret; });
        if (m_recentX11.size() >= kKeptX11Changes)
            m_recentX11.erase(m_recentX11.begin());
        m_recentX11.push_back(sighting);
    }

    // A future takes one continuation: this chain is the only one on the side's read. The digest is
    // taken on the reading thread, as it grows with the content.
    sidePasteboard(side)
        .read()
        .then([](const PasteboardClip& clip) { return std::make_pair(clip, contentDigest(clip)); })
        .then(this, [this, sighting](const std::pair<PasteboardClip, std::optional<QByteArray>>& read) {
            finished(sighting, read.first, read.second);
        });

    m_undecided.push_back(std::move(sighting));
    decide();
}

void WaylandSessionPasteboard::finished(const SightingPtr& sighting, PasteboardClip clip,
                                        std::optional<QByteArray> digest) {
    sighting->done = true;
    clip.frontWhenCopied = sighting->front;
    sighting->digest = std::move(digest);
    if (sighting->side == X11 && (clip.concealed || clip.transient)) {
        if (sighting->digest)
            rememberSecret(*sighting->digest);
        else
            sighting->unreadSecret = true;
    }
    if (sighting->side == Wayland) {
        // The compositor hands the X11 clipboard on as it is when the Wayland side reads it: what
        // this read got may be any X11 copy made until now, one whose news still waits in our
        // queue too.
        m_x11.refreshChangeCount();
        sighting->mayCopy = m_recentX11;
    }
    for (auto& [promise, changeCount] : sighting->readers) {
        PasteboardClip answer = clip;
        answer.changeCount = changeCount;
        promise.addResult(std::move(answer));
        promise.finish();
    }
    sighting->readers.clear();
    // Kept for the reads still to come while this is (or may become) the current change.
    const bool mayBecomeCurrent = !sighting->decided && sighting->change == m_changes[sighting->side];
    if (mayBecomeCurrent || sighting == m_current)
        sighting->clip = std::move(clip);
    decide();
}

WaylandSessionPasteboard::Sighting* WaylandSessionPasteboard::comparableCurrent(Side side) const {
    if (!m_current || m_current->side == side || m_current->matched)
        return nullptr;
    return m_current.get();
}

bool WaylandSessionPasteboard::canDecide(const Sighting& sighting) const {
    if (sighting.ownWrite)
        return true;
    const Sighting* current = comparableCurrent(sighting.side);
    if (current && !current->done)
        return false;
    // A Wayland change is known only once read: what the X11 copies it may be turned out to be.
    if (sighting.side == Wayland) {
        return sighting.done && std::all_of(sighting.mayCopy.begin(), sighting.mayCopy.end(),
                                            [](const SightingPtr& s) { return s->done; });
    }
    // Its own content matters only where it may be a copy seen again.
    return !current || sighting.done;
}

bool WaylandSessionPasteboard::counts(const Sighting& sighting) {
    // Our own write is the last copy, whatever it holds.
    if (sighting.ownWrite)
        return true;
    // A secret of the X11 side handed on without its mark.
    if (sighting.digest && std::find(m_secrets.begin(), m_secrets.end(), *sighting.digest) != m_secrets.end())
        return false;
    // The first Wayland change read after a secret whose content could not be read is taken for it.
    bool unreadSecret = false;
    for (const SightingPtr& original : sighting.mayCopy)
        unreadSecret = std::exchange(original->unreadSecret, false) || unreadSecret;
    if (unreadSecret) {
        if (sighting.digest)
            rememberSecret(*sighting.digest);
        return false;
    }
    Sighting* current = comparableCurrent(sighting.side);
    if (current && sighting.digest && sighting.digest == current->digest) {
        current->matched = true;
        return false;
    }
    return true;
}

void WaylandSessionPasteboard::rememberSecret(const QByteArray& digest) {
    if (m_secrets.size() >= kKeptX11Changes)
        m_secrets.pop_front();
    m_secrets.push_back(digest);
}

void WaylandSessionPasteboard::decide() {
    // Counting announces the change, whose receivers may make another one come meanwhile.
    if (m_deciding) {
        m_decideAgain = true;
        return;
    }
    m_deciding = true;
    do {
        m_decideAgain = false;
        while (!m_undecided.empty()) {
            const SightingPtr sighting = m_undecided.front();
            // A newer change of its side came while it waited: that one is decided on its own.
            const bool overtaken = sighting->change != m_changes[sighting->side];
            if (!overtaken && !canDecide(*sighting))
                break;
            m_undecided.pop_front();
            sighting->decided = true;
            const bool counted = !overtaken && counts(*sighting);
            sighting->mayCopy.clear();
            if (counted)
                count(sighting);
            else
                sighting->clip = PasteboardClip{};
        }
    } while (m_decideAgain);
    m_deciding = false;
}

void WaylandSessionPasteboard::count(const SightingPtr& sighting) {
    ++m_changeCount;
    if (sighting->ownWrite)
        m_ownWriteChangeCount = m_changeCount;
    // Only the current change's clip is kept.
    if (m_current)
        m_current->clip = PasteboardClip{};
    m_current = sighting;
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
    } else if (clip.richText) {
        // HTML offered without plain text.
        hash.addData("rich");
        hash.addData(clip.richText->data);
    } else {
        return std::nullopt;
    }
    return hash.result();
}

} // namespace Platform::Wayland
