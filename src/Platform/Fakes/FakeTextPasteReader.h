#pragma once

#include "Platform/TextPasteReader.h"

#include <QList>
#include <QPromise>

#include <deque>
#include <optional>

namespace Platform {

// Pastes read on the test's word: each request waits until the test answers it, or is answered at
// once with the clip set for that. Every selection asked for is recorded.
class FakeTextPasteReader final : public TextPasteReader {
public:
    QFuture<PasteboardClip> readText(Selection selection) override;

    // Every request from now on is answered at once with `clip`; nullopt: they wait for answer().
    void answerAtOnce(std::optional<PasteboardClip> clip) { m_atOnce = std::move(clip); }
    // Answers the oldest waiting request with `clip`; false when none waits.
    bool answer(const PasteboardClip& clip);
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    const QList<Selection>& requested() const { return m_requested; }

    // A clip that offers `text`, and one whose owner never handed anything over.
    static PasteboardClip text(const QString& text);
    static PasteboardClip silentOwner();

private:
    std::optional<PasteboardClip> m_atOnce;
    std::deque<QPromise<PasteboardClip>> m_waiting;
    QList<Selection> m_requested;
};

} // namespace Platform
