#pragma once

#include "Platform/Pasteboard.h"

#include <QList>
#include <QPromise>

#include <memory>

namespace Platform {

// A clipboard in memory: tests set what another application copied; every change and every write
// bumps the count, and writes are recorded.
class FakePasteboard : public Pasteboard {
    Q_OBJECT
public:
    struct Write {
        enum class Kind { Clear, FilePaths, Png, String, RichText } kind;
        QStringList filePaths;
        QByteArray data; // PNG, RTF or HTML bytes
        QString text;
        RichTextFormat richTextFormat = RichTextFormat::Rtf;
    };

    using Pasteboard::Pasteboard;

    // Another application copied `clip` (its changeCount is filled in).
    void setClip(const PasteboardClip& clip);
    // Another application copied `clip`, but the change has not reached the event loop yet: the
    // count moves at the next refreshChangeCount(), or when deliverChange() plays the late event.
    void setClipUndelivered(const PasteboardClip& clip);
    void deliverChange();
    const PasteboardClip& clip() const { return m_clip; }
    const QList<Write>& writes() const { return m_writes; }
    // What the PRIMARY selection holds: nothing until it is written.
    const std::optional<QString>& primaryText() const { return m_primaryText; }

    qint64 changeCount() const override { return m_changeCount; }
    void refreshChangeCount() override { deliverChange(); }
    bool announcesChanges() const override { return m_announces; }
    qint64 ownWriteChangeCount() const override { return m_ownWriteChangeCount; }
    // Without announcements, changes only show in the count, as on a clipboard that must be polled.
    void setAnnouncesChanges(bool announces) { m_announces = announces; }
    QFuture<PasteboardClip> read() override;
    bool clear() override;
    bool writeFilePaths(const QStringList& paths) override;
    bool writePng(const QByteArray& png) override;
    bool writeString(const QString& text) override;
    bool writeRichText(const RichText& richText, const QString& text) override;
    bool writePrimaryText(const QString& text) override;
    // Every write from now on is refused (and leaves the clipboard alone), as by a system that
    // will not give us the clipboard.
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    // Reads from now on wait, as behind a slow one, until released: each then gets the clip as it
    // is then, in the order they were asked for (a read of the X11 clipboard gets what its owner
    // holds when the read gets to it).
    void holdReads() { m_holdsReads = true; }
    void releaseReads();

private:
    bool record(const Write& write, const PasteboardClip& content);

    PasteboardClip m_clip;
    qint64 m_changeCount = 0;
    qint64 m_ownWriteChangeCount = 0;
    bool m_announces = true;
    bool m_undelivered = false;
    bool m_refusesWrites = false;
    bool m_holdsReads = false;
    QList<std::shared_ptr<QPromise<PasteboardClip>>> m_heldReads;
    QList<Write> m_writes;
    std::optional<QString> m_primaryText;
};

} // namespace Platform
