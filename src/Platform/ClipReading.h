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

// Turns what a clipboard owner offers into the representations a capture needs, in the order of
// PasteboardClip, whatever carries the bytes (an X11 selection transfer, a Wayland pipe). Remembers
// the last concealed clip, so that the same secret published again without its mark is still known.
// Used from one thread at a time.
class ClipReading {
public:
    // Fetches the owner's data in one type: nullopt when it is refused; `*timedOut` set (and nullopt)
    // when the read's deadline passed.
    using Fetch = std::function<std::optional<QByteArray>(const QString& type, bool* timedOut)>;

    // `types` are the owner's advertised types, kept in the clip; only those in `offered` are asked for.
    PasteboardClip read(const QStringList& types, const QStringList& offered, const Fetch& fetch);

private:
    // Only the size and digest of the last concealed clip are kept, never its content.
    enum class ContentKind { None, Files, Image, String };
    struct ConcealedDigest {
        ContentKind kind = ContentKind::None;
        qsizetype size = 0;
        QByteArray digest;
    };
    std::optional<ConcealedDigest> m_lastConcealed;
};

} // namespace Platform
