/*
 * An in-memory clipboard for tests. A clip from another application is first staged with the
 * change count it will get, and deliverChange() then raises the count and, when changes are
 * announced, emits changed(). Every write goes through record(), which notes the write, stages its
 * content, marks that count as our own and delivers it at once. Reads finish at once with the
 * current clip, or wait as promises until releaseReads().
 */
#include "Platform/Fakes/FakePasteboard.h"

#include <QFuture>

#include <utility>

namespace Platform {

// Stages and delivers together: from count 4, the clip gets changeCount 5 and the count becomes 5.
void FakePasteboard::setClip(const PasteboardClip& clip) {
    setClipUndelivered(clip);
    deliverChange();
}

void FakePasteboard::setClipUndelivered(const PasteboardClip& clip) {
    m_clip = clip;
    // The clip carries the count it will have once delivered. Two stagings before one delivery
    // both get the same number, because deliverChange() raises the count only once.
    m_clip.changeCount = m_changeCount + 1;
    m_undelivered = true;
}

void FakePasteboard::deliverChange() {
    // With nothing staged, repeated calls (refreshChangeCount() polls through here) leave the
    // count alone.
    if (!m_undelivered)
        return;
    m_undelivered = false;
    ++m_changeCount;
    // Without announcements the change shows only in the count.
    if (m_announces)
        emit changed();
}

QFuture<PasteboardClip> FakePasteboard::read() {
    if (!m_holdsReads)
        return QtFuture::makeReadyFuture(m_clip);
    // Held through shared pointers so the list can keep the move-only promise; the clip is read
    // only at release, so a held read sees later changes.
    auto promise = std::make_shared<QPromise<PasteboardClip>>();
    promise->start();
    m_heldReads.append(promise);
    return promise->future();
}

void FakePasteboard::releaseReads() {
    m_holdsReads = false;
    // The list is emptied before any result goes out, and each waiting read gets the clip as it is
    // at release, in the order they were asked for.
    for (const auto& promise : std::exchange(m_heldReads, {})) {
        promise->addResult(m_clip);
        promise->finish();
    }
}

bool FakePasteboard::record(const Write& write, const PasteboardClip& content) {
    // A refused write records nothing and leaves the clip and both counts unchanged.
    if (m_refusesWrites)
        return false;
    m_writes << write;
    // Known as our own before it is announced, as the real clipboards know it.
    setClipUndelivered(content);
    // Set before deliverChange() emits changed(), so a handler already sees this change as our
    // own; from count 7 the clip, own-write count and count all become 8.
    m_ownWriteChangeCount = m_changeCount + 1;
    deliverChange();
    return true;
}

bool FakePasteboard::writePrimaryText(const QString& text) {
    if (m_refusesWrites)
        return false;
    m_primaryText = text;
    return true;
}

bool FakePasteboard::clear() {
    return record({Write::Kind::Clear, {}, {}, {}, {}}, {});
}

bool FakePasteboard::writeFilePaths(const QStringList& paths) {
    PasteboardClip content;
    content.types = {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")};
    // Empty paths are left out of the clip but kept in the recorded write.
    for (const QString& path : paths) {
        if (!path.isEmpty())
            content.filePaths << path;
    }
    return record({Write::Kind::FilePaths, paths, {}, {}, {}}, content);
}

bool FakePasteboard::writePng(const QByteArray& png) {
    PasteboardClip content;
    content.types = {QStringLiteral("image/png")};
    content.png = png;
    return record({Write::Kind::Png, {}, png, {}, {}}, content);
}

bool FakePasteboard::writeString(const QString& text) {
    PasteboardClip content;
    content.types = {QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8")};
    content.string = text;
    return record({Write::Kind::String, {}, {}, text, {}}, content);
}

bool FakePasteboard::writeRichText(const RichText& richText, const QString& text) {
    PasteboardClip content;
    content.types = {richText.format == RichTextFormat::Rtf ? QStringLiteral("text/rtf")
                                                            : QStringLiteral("text/html"),
                     QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8")};
    content.string = text;
    content.richText = richText;
    return record({Write::Kind::RichText, {}, richText.data, text, richText.format}, content);
}

} // namespace Platform
