/*
 * Builds new history items from clipboard clips and computes their dedupe keys, using the same
 * precedence in both: file paths, then a non-empty PNG, then HTML alone when no string is present,
 * then the string. Because dedupeKey and the keyed make follow that order, a key computed first
 * describes exactly the item make later builds from it. Text is sorted into link, code, rich text
 * or plain text. An image gets a new upper-case UUID file name and is written through ImageStore
 * before its item exists.
 */
#include "ClipboardItemFactory.h"

#include <Analysis/CodeDetector.h>
#include <Analysis/HtmlText.h>
#include <Storage/ImageStore.h>

#include <QCryptographicHash>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUuid>

namespace ClipboardItemFactory {

namespace {

constexpr qsizetype kMaxWebAddressLength = 2047;

// Counts user-perceived characters, stopping once `limit` is exceeded.
qsizetype graphemeCountUpTo(const QString& text, qsizetype limit) {
    // Counts boundaries after the start: "ab" gives 2, an empty string 0, and with a limit of 3 a
    // long text returns 4 and stops there.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count > limit)
            break;
    }
    return count;
}

// An empty desktop id or name leaves that field unset, the same as having no source application.
NewClipboardItem withSource(ItemType type, const std::optional<Platform::RunningApplication>& sourceApp) {
    NewClipboardItem content;
    content.type = type;
    if (sourceApp) {
        if (!sourceApp->desktopId.isEmpty())
            content.sourceAppBundleID = sourceApp->desktopId;
        if (!sourceApp->name.isEmpty())
            content.sourceAppName = sourceApp->name;
    }
    return content;
}

// Stored rich data says its format only by its bytes, so HTML that would read as RTF is not kept.
bool keepsAsRichData(const std::optional<Platform::RichText>& richText) {
    // The format detected from the bytes must equal the declared one; a missing rich text is never
    // kept.
    return richText && Platform::richTextFormatOf(richText->data) == richText->format;
}

ClipboardItemPtr imageItem(const QByteArray& png, const QString& dedupeKey,
                           const std::optional<Platform::RunningApplication>& sourceApp, ImageStore& images) {
    // A new UUID per image, so identical PNGs copied twice get separate files.
    const QString filename =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    // An item whose picture could be written nowhere (not even kept aside, see ImageStore::write)
    // would show and paste nothing.
    if (!images.write(filename, png))
        return nullptr;
    NewClipboardItem content = withSource(ItemType::image, sourceApp);
    content.imageFilename = filename;
    content.dedupeKey = dedupeKey;
    return ClipboardItem::make(std::move(content));
}

// The text that HTML offered without a plain text shows; nothing when it shows none.
std::optional<QString> htmlOnlyText(const std::optional<Platform::RichText>& richText) {
    // RTF, or HTML whose bytes do not read as HTML, gives no text and so no item.
    if (!keepsAsRichData(richText) || richText->format != Platform::RichTextFormat::Html)
        return std::nullopt;
    QString text = HtmlText::plainText(richText->data);
    // Whitespace-only text counts as none, though the untrimmed text is what gets returned.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// HTML offered without a plain text: the text it shows becomes the item's plain text, and the HTML
// stays its rich data, as beside a string.
ClipboardItemPtr htmlOnlyItem(const std::optional<Platform::RichText>& richText,
                              const std::optional<Platform::RunningApplication>& sourceApp) {
    std::optional<QString> text = htmlOnlyText(richText);
    if (!text)
        return nullptr;
    NewClipboardItem content = withSource(ItemType::richText, sourceApp);
    // The key is taken before the text is moved into the item.
    content.dedupeKey = textDedupeKey(*text);
    content.plainText = std::move(*text);
    content.richData = richText->data;
    return ClipboardItem::make(std::move(content));
}

} // namespace

QString sha256(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString textDedupeKey(const QString& text) {
    const QString trimmed = text.trimmed();
    return QStringLiteral("txt:") + sha256((isWebURL(trimmed) ? trimmed : text).toUtf8());
}

bool isWebURL(const QString& text) {
    // The size check runs first, so only text longer than 2047 UTF-16 units is counted in
    // graphemes; such text with at most 2047 graphemes still passes.
    if (text.size() > kMaxWebAddressLength &&
        graphemeCountUpTo(text, kMaxWebAddressLength) > kMaxWebAddressLength)
        return false;
    if (text.contains(u' ') || text.contains(u'\n'))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The host check rejects forms like "http:foo", which have the right scheme but no host.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QString> dedupeKey(const Platform::PasteboardClip& clip) {
    // Paths are joined with line feeds, so the same files in another order give another key.
    if (!clip.filePaths.isEmpty())
        return QStringLiteral("file:") + sha256(clip.filePaths.join(u'\n').toUtf8());
    if (clip.png && !clip.png->isEmpty())
        return QStringLiteral("img:") + sha256(*clip.png);
    // An absent string differs from an empty one here: only when it is absent can HTML alone
    // supply the key.
    if (!clip.string) {
        const std::optional<QString> text = htmlOnlyText(clip.richText);
        return text ? std::optional(textDedupeKey(*text)) : std::nullopt;
    }
    // A whitespace-only string gives no key, and so no item, even with rich text beside it.
    if (clip.string->trimmed().isEmpty())
        return std::nullopt;
    return textDedupeKey(*clip.string);
}

ClipboardItemPtr make(const Platform::PasteboardClip& clip,
                      const std::optional<Platform::RunningApplication>& sourceApp, ImageStore& images) {
    const std::optional<QString> key = dedupeKey(clip);
    return key ? make(clip, *key, sourceApp, images) : nullptr;
}

ClipboardItemPtr make(const Platform::PasteboardClip& clip, const QString& dedupeKey,
                      const std::optional<Platform::RunningApplication>& sourceApp, ImageStore& images) {
    // Same precedence as dedupeKey, so the key passed in matches what is built.
    if (!clip.filePaths.isEmpty()) {
        NewClipboardItem content = withSource(ItemType::file, sourceApp);
        content.plainText = clip.filePaths.join(u'\n');
        content.dedupeKey = dedupeKey;
        return ClipboardItem::make(std::move(content));
    }
    if (clip.png && !clip.png->isEmpty())
        return imageItem(*clip.png, dedupeKey, sourceApp, images);
    if (!clip.string)
        return htmlOnlyItem(clip.richText, sourceApp);

    const QString& text = *clip.string;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    // The source's desktop id is handed to CodeDetector as a hint; it is absent when unknown or
    // empty.
    const std::optional<QString> bundleID =
        sourceApp && !sourceApp->desktopId.isEmpty() ? std::optional(sourceApp->desktopId) : std::nullopt;

    NewClipboardItem content;
    // The order matters: a link is never taken for code, and code never keeps rich data even when
    // some came with it.
    if (isWebURL(trimmed)) {
        content = withSource(ItemType::url, sourceApp);
        // A link stores only its trimmed text, the same text its dedupe key hashes.
        content.plainText = trimmed;
    } else if (CodeDetector::isCode(text, bundleID)) {
        content = withSource(ItemType::code, sourceApp);
        // Code keeps the untrimmed text, so leading indentation and trailing lines survive.
        content.plainText = text;
        content.detectedLanguage = CodeDetector::guessLanguage(text);
    } else if (keepsAsRichData(clip.richText)) {
        content = withSource(ItemType::richText, sourceApp);
        content.plainText = text;
        content.richData = clip.richText->data;
    } else {
        content = withSource(ItemType::text, sourceApp);
        content.plainText = text;
    }
    content.dedupeKey = dedupeKey;
    return ClipboardItem::make(std::move(content));
}

} // namespace ClipboardItemFactory
