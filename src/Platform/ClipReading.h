#pragma once

#include "Platform/Pasteboard.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {

// HTML as a clipboard owner offers it, in UTF-8 for keeping: a byte-order mark or else a <meta>
// charset names the encoding (Firefox offers UTF-16 with a mark, Chromium UTF-8 with a <meta>), and
// without either it is UTF-8. Trailing NULs are dropped. When a <meta> names another encoding, a
// <meta charset="utf-8"> is put first, so the HTML still reads right where it is pasted. Nothing
// when the HTML is blank.
std::optional<QByteArray> htmlAsUtf8(const QByteArray& html);

// What a clipboard owner handed over in one type.
struct ClipTransfer {
    // Refused: the owner has no such data, or the transfer failed at once. TimedOut: nothing came
    // before the deadline. TooLarge: more than a read takes. OwnerStopped: the data began to come
    // and stopped before its end. TooSlow: the data was still coming when the read's longest time
    // was up.
    enum class Outcome { Delivered, Refused, TimedOut, TooLarge, OwnerStopped, TooSlow };
    Outcome outcome = Outcome::Refused;
    // What was delivered.
    QByteArray bytes;
    // For TooLarge, OwnerStopped and TooSlow: the size the owner announced, or as far as the data
    // came.
    qint64 size = 0;
};

// Turns what a clipboard owner offers into the representations a capture needs, in the order of
// PasteboardClip, whatever carries the bytes (an X11 selection transfer, a Wayland pipe). Remembers
// the last concealed clip, so that the same secret published again without its mark is still known.
// Used from one thread at a time.
class ClipReading {
public:
    // Fetches the owner's data in one type. A transfer that timed out or whose owner stopped ends the
    // read (the time the others would have had is spent); the content of one that was too large is
    // not asked for again under another name (UTF-8 and Latin-1 text, HTML alone, a TIFF after its
    // PNG). A transfer too large, too slow or whose owner stopped, and a read that ended with
    // nothing handed over, are told in the clip's `abandoned`.
    using Fetch = std::function<ClipTransfer(const QString& type)>;

    // `types` are the owner's advertised types, kept in the clip; only those in `offered` are asked for.
    PasteboardClip read(const QStringList& types, const QStringList& offered, const Fetch& fetch);

private:
    // Only the size and digest of the last concealed clip are kept, never its content.
    enum class ContentKind { None, Files, Image, String, Html };
    struct ConcealedDigest {
        ContentKind kind = ContentKind::None;
        qsizetype size = 0;
        QByteArray digest;
    };
    std::optional<ConcealedDigest> m_lastConcealed;
};

} // namespace Platform
