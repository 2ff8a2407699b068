#include "Platform/ClipReading.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QStringDecoder>
#include <QUrl>

namespace Platform {

namespace {

QStringList filePathsFromUriList(const QByteArray& list) {
    QStringList paths;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArrayView withoutTrailingNuls(QByteArrayView bytes) {
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// Whether the string an owner gave is its HTML itself: the very bytes, markup and all.
bool isMarkupAsText(const QByteArray& string, const QByteArray& html) {
    const QByteArrayView text = withoutTrailingNuls(string);
    return !text.isEmpty() && (text.contains('<') || text.contains('&')) && text == withoutTrailingNuls(html);
}

std::optional<QByteArray> pngFromTiff(const QByteArray& tiff) {
    QImage image;
    if (!image.loadFromData(tiff, "TIFF") || image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace

std::optional<QByteArray> htmlAsUtf8(const QByteArray& html) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    // An encoding Qt cannot decode is read as UTF-8, with anything invalid replaced.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(html);
    // Some owners end the data with a NUL, as a C string.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QByteArray utf8 = text.toUtf8();
    if (QStringConverter::encodingForHtml(utf8) != QStringConverter::Utf8)
        utf8.prepend("<meta charset=\"utf-8\">");
    return utf8;
}

PasteboardClip ClipReading::read(const QStringList& types, const QStringList& offered, const Fetch& fetch) {
    PasteboardClip clip;
    clip.types = types;
    clip.concealed = clip.types.contains(Pasteboard::concealedType) ||
                     clip.types.contains(Pasteboard::concealedTypeMime) ||
                     clip.types.contains(Pasteboard::passwordManagerHintType);
    clip.transient = clip.types.contains(Pasteboard::transientType);

    bool timedOut = false;
    // The first of `candidates` the owner offers and delivers; else how the last one asked for ended.
    // A transfer not kept is noted in the clip.
    const auto readFirst = [&](std::initializer_list<const char*> candidates) -> ClipTransfer {
        ClipTransfer last;
        for (const char* candidate : candidates) {
            const QString type = QLatin1String(candidate);
            if (!offered.contains(type))
                continue;
            last = fetch(type);
            switch (last.outcome) {
            case ClipTransfer::Outcome::Delivered:
                return last;
            case ClipTransfer::Outcome::Refused:
                continue;
            case ClipTransfer::Outcome::TooLarge:
                clip.abandoned = PasteboardClip::Abandoned::tooLarge;
                clip.abandonedBytes = last.size;
                // The same content under another name is no smaller.
                return last;
            case ClipTransfer::Outcome::OwnerStopped:
            case ClipTransfer::Outcome::TooSlow:
                clip.abandoned = last.outcome == ClipTransfer::Outcome::TooSlow
                                     ? PasteboardClip::Abandoned::tooSlow
                                     : PasteboardClip::Abandoned::ownerStopped;
                clip.abandonedBytes = last.size;
                [[fallthrough]];
            case ClipTransfer::Outcome::TimedOut:
                // The time the other representations would have had is spent.
                timedOut = true;
                return last;
            }
        }
        return last;
    };
    const auto delivered = [](const ClipTransfer& transfer) {
        return transfer.outcome == ClipTransfer::Outcome::Delivered;
    };
    const auto tooLarge = [](const ClipTransfer& transfer) {
        return transfer.outcome == ClipTransfer::Outcome::TooLarge;
    };

    // What identifies the content, for recognising a re-published secret: its kind and bytes.
    ContentKind kind = ContentKind::None;
    QByteArray content;
    [&] {
        if (const ClipTransfer list = readFirst({"text/uri-list"}); delivered(list)) {
            clip.filePaths = filePathsFromUriList(list.bytes);
            if (!clip.filePaths.isEmpty()) {
                kind = ContentKind::Files;
                content = clip.filePaths.join(u'\n').toUtf8();
                return;
            }
        }
        if (timedOut)
            return;
        ClipTransfer png = readFirst({"image/png"});
        if (delivered(png)) {
            clip.png = std::move(png.bytes);
            kind = ContentKind::Image;
            content = *clip.png;
            return;
        }
        if (timedOut)
            return;
        // A TIFF of the picture is larger still than its PNG.
        if (!tooLarge(png)) {
            if (const ClipTransfer tiff = readFirst({"image/tiff"}); delivered(tiff)) {
                if ((clip.png = pngFromTiff(tiff.bytes))) {
                    kind = ContentKind::Image;
                    content = *clip.png;
                    return;
                }
            }
            if (timedOut)
                return;
        }
        // The string's bytes as they came.
        QByteArray stringBytes;
        const ClipTransfer utf8 = readFirst({"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"});
        if (delivered(utf8)) {
            clip.string = QString::fromUtf8(utf8.bytes);
            kind = ContentKind::String;
            content = utf8.bytes;
            stringBytes = utf8.bytes;
        } else if (timedOut) {
            return;
        } else if (tooLarge(utf8)) {
            // The text in Latin-1, or marked up, is no smaller.
            return;
        } else if (const ClipTransfer latin1 = readFirst({"STRING"}); delivered(latin1)) {
            clip.string = QString::fromLatin1(latin1.bytes);
            kind = ContentKind::String;
            content = clip.string->toUtf8();
            stringBytes = latin1.bytes;
        } else if (timedOut || tooLarge(latin1)) {
            return;
        }
        if (!clip.string) {
            // HTML alone (some editors and web applications offer no plain text): its text is made
            // from it when the item is.
            if (const ClipTransfer html = readFirst({"text/html"}); delivered(html)) {
                if (auto utf8Html = htmlAsUtf8(html.bytes)) {
                    kind = ContentKind::Html;
                    content = *utf8Html;
                    clip.richText = RichText{RichTextFormat::Html, std::move(*utf8Html)};
                }
            }
            return;
        }
        // Rich text beside the string: RTF where offered, else the HTML browsers and mail put there.
        if (ClipTransfer rtf = readFirst({"text/rtf", "application/rtf"}); delivered(rtf)) {
            clip.richText = RichText{RichTextFormat::Rtf, std::move(rtf.bytes)};
        } else if (!timedOut) {
            if (const ClipTransfer html = readFirst({"text/html"}); delivered(html)) {
                if (auto utf8Html = htmlAsUtf8(html.bytes)) {
                    if (isMarkupAsText(stringBytes, html.bytes)) {
                        // The owner has only HTML and answers every text target with it (wl-copy
                        // --type text/html does, and some programs on X11): its text is made from
                        // the HTML, as for HTML offered alone.
                        clip.string.reset();
                        kind = ContentKind::Html;
                        content = *utf8Html;
                    }
                    clip.richText = RichText{RichTextFormat::Html, std::move(*utf8Html)};
                }
            }
        }
    }();
    clip.timedOut = timedOut;
    // An owner that handed nothing over in time (it never answers, or answers too late) lost its copy
    // as surely as one that stopped midway.
    if (timedOut && kind == ContentKind::None && clip.abandoned == PasteboardClip::Abandoned::no)
        clip.abandoned = PasteboardClip::Abandoned::ownerSilent;

    if (clip.concealed) {
        m_lastConcealed = content.isEmpty()
                              ? std::nullopt
                              : std::optional(ConcealedDigest{kind, content.size(), sha256(content)});
    } else if (m_lastConcealed && m_lastConcealed->kind == kind && m_lastConcealed->size == content.size() &&
               m_lastConcealed->digest == sha256(content)) {
        // Only content of the secret's exact size is hashed, so ordinary clips cost nothing here.
        clip.concealed = true;
    }
    return clip;
}

} // namespace Platform
