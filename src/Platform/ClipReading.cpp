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
    // The data of the first of `candidates` the owner offers and delivers.
    const auto readFirst = [&](std::initializer_list<const char*> candidates,
                               bool* timedOut) -> std::optional<QByteArray> {
        for (const char* candidate : candidates) {
            const QString type = QLatin1String(candidate);
            if (!offered.contains(type))
                continue;
            std::optional<QByteArray> bytes = fetch(type, timedOut);
            if (*timedOut)
                return std::nullopt;
            if (bytes)
                return bytes;
        }
        return std::nullopt;
    };

    // What identifies the content, for recognising a re-published secret: its kind and bytes.
    ContentKind kind = ContentKind::None;
    QByteArray content;
    [&] {
        if (const auto list = readFirst({"text/uri-list"}, &timedOut)) {
            clip.filePaths = filePathsFromUriList(*list);
            if (!clip.filePaths.isEmpty()) {
                kind = ContentKind::Files;
                content = clip.filePaths.join(u'\n').toUtf8();
                return;
            }
        }
        if (timedOut)
            return;
        if (auto png = readFirst({"image/png"}, &timedOut)) {
            clip.png = std::move(*png);
            kind = ContentKind::Image;
            content = *clip.png;
            return;
        }
        if (timedOut)
            return;
        if (const auto tiff = readFirst({"image/tiff"}, &timedOut)) {
            if ((clip.png = pngFromTiff(*tiff))) {
                kind = ContentKind::Image;
                content = *clip.png;
                return;
            }
        }
        if (timedOut)
            return;
        if (const auto utf8 =
                readFirst({"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}, &timedOut)) {
            clip.string = QString::fromUtf8(*utf8);
            kind = ContentKind::String;
            content = *utf8;
        } else if (timedOut) {
            return;
        } else if (const auto latin1 = readFirst({"STRING"}, &timedOut)) {
            clip.string = QString::fromLatin1(*latin1);
            kind = ContentKind::String;
            content = clip.string->toUtf8();
        }
        if (!clip.string || timedOut)
            return;
        // Rich text beside the string: RTF where offered, else the HTML browsers and mail put there.
        if (auto rtf = readFirst({"text/rtf", "application/rtf"}, &timedOut)) {
            clip.richText = RichText{RichTextFormat::Rtf, std::move(*rtf)};
        } else if (!timedOut) {
            if (const auto html = readFirst({"text/html"}, &timedOut)) {
                if (auto utf8 = htmlAsUtf8(*html))
                    clip.richText = RichText{RichTextFormat::Html, std::move(*utf8)};
            }
        }
    }();
    clip.timedOut = timedOut;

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
