#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Platform/Workspace.h"

#include <optional>

namespace Platform {

// The formats rich text travels in on the clipboard: RTF where the owner offers it (office suites),
// else HTML (browsers, mail and office programs).
enum class RichTextFormat { Rtf, Html };

// Rich text as it came, or as it goes back: RTF bytes, or HTML in UTF-8.
struct RichText {
    RichTextFormat format = RichTextFormat::Rtf;
    QByteArray data;
    friend bool operator==(const RichText&, const RichText&) = default;
};

// The format of stored rich-text bytes, which carry no label of their own: RTF opens with "{\rtf"
// (after any white space); anything else is HTML.
RichTextFormat richTextFormatOf(const QByteArray& data);

// The representations of one clip that a history capture needs, read in one go. Only the first
// representation present in the order file URLs, PNG, TIFF (delivered as PNG), string is read; rich
// text is read beside a string, and HTML alone when there is no string.
struct PasteboardClip {
    // The change count the read started at.
    qint64 changeCount = 0;
    // The owner's advertised types (MIME names and X target names such as UTF8_STRING).
    QStringList types;
    // Marked concealed (or identical to the last concealed clip), or transient.
    bool concealed = false;
    bool transient = false;
    // Local paths of the file: URLs, in their order; empty when the clip has none.
    QStringList filePaths;
    // PNG bytes exactly as offered, or the PNG converted from a TIFF clip.
    std::optional<QByteArray> png;
    std::optional<QString> string;
    // RTF when the owner offers it, else its HTML; beside no string, only HTML.
    std::optional<RichText> richText;
    // The owner did not deliver everything in time; what arrived is kept.
    bool timedOut = false;
    // A copy that was not kept for its owner's sake: a representation larger than a read takes, one
    // whose owner stopped sending it midway or was still sending it when the read's longest time
    // (ReadBounds::kLongestRead) was up, or an owner that handed nothing over before the deadline.
    // The size of the representation as the owner announced it (or as far as it came), in bytes; 0
    // when nothing came.
    enum class Abandoned { no, tooLarge, ownerStopped, tooSlow, ownerSilent };
    Abandoned abandoned = Abandoned::no;
    qint64 abandonedBytes = 0;
    // The application in front when the copy was made, from a clipboard that announces a change only
    // once it has been read (a Wayland session's, which waits for reads to tell the copies apart):
    // the user may have gone to another window meanwhile. Not set where changes are announced as
    // they come.
    std::optional<RunningApplication> frontWhenCopied{};
};

// The general clipboard: change count, reads off the GUI thread, writes.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static inline const QString concealedType = QStringLiteral("org.nspasteboard.ConcealedType");
    static inline const QString concealedTypeMime =
        QStringLiteral("application/x-nspasteboard-concealed-type");
    static inline const QString passwordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");
    static inline const QString transientType = QStringLiteral("org.nspasteboard.TransientType");

    // Increases with every change of the clipboard's owner. Costs no round trip to the server.
    virtual qint64 changeCount() const = 0;
    // Counts (and announces) the changes the system has made but not yet delivered to the event
    // loop, such as a copy another program made just before asking us for something.
    virtual void refreshChangeCount() = 0;
    // Whether every change is announced by `changed`; otherwise the count must be polled.
    virtual bool announcesChanges() const = 0;
    // The count this program's last write of the clipboard moved it to (0 before any write): a clip
    // read at that count is our own write coming back.
    virtual qint64 ownWriteChangeCount() const = 0;

    // Reads the current clip without blocking the caller; the future always finishes, within about a
    // second even when the owner never answers.
    virtual QFuture<PasteboardClip> read() = 0;

    // Writes replace the whole clipboard. Each tells whether the clipboard took it: false when the
    // system refused the new owner or the connection to it is gone.
    virtual bool clear() = 0;
    virtual bool writeFilePaths(const QStringList& paths) = 0;
    virtual bool writePng(const QByteArray& png) = 0;
    virtual bool writeString(const QString& text) = 0;
    // The rich text in its own format, with the plain text beside it.
    virtual bool writeRichText(const RichText& richText, const QString& text) = 0;

    // Puts `text` on the PRIMARY selection as well, which the xterm family pastes with Shift+Insert.
    // Leaves the clipboard and its change count alone.
    virtual bool writePrimaryText(const QString& text) = 0;

signals:
    // Emitted once per change of the count.
    void changed();
};

} // namespace Platform
