#include "PreviewPresentation.h"

#include <Analysis/MarkdownDetector.h>
#include <Analysis/TextLines.h>
#include <Capture/DefaultSettings.h>
#include <Platform/UserDefaults.h>

#include <QCoreApplication>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace PreviewPresentation {

namespace {

using ContentClassifier::ContentTag;
using QS::Color::System;

QString tr(const char* text) {
    return QCoreApplication::translate("PreviewPane", text);
}

// ICU's grapheme cluster breaks over one text at a time. ICU iterators cannot be shared between
// threads, so each thread keeps its own.
class ClusterBreaks {
public:
    // The iterator set on `text`, which must outlive its use; null when ICU failed.
    static UBreakIterator* over(QStringView text) {
        thread_local ClusterBreaks iterator;
        if (!iterator.m_breaks)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&iterator.m_text, reinterpret_cast<const UChar*>(text.utf16()), text.size(),
                         &status);
        ubrk_setUText(iterator.m_breaks, &iterator.m_text, &status);
        return U_FAILURE(status) ? nullptr : iterator.m_breaks;
    }

private:
    ClusterBreaks() {
        UErrorCode status = U_ZERO_ERROR;
        m_breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status))
            m_breaks = nullptr;
    }
    ~ClusterBreaks() {
        if (m_breaks)
            ubrk_close(m_breaks);
        utext_close(&m_text);
    }
    UBreakIterator* m_breaks = nullptr;
    UText m_text = UTEXT_INITIALIZER;
};

// `length` units of `text` from `start`, one fewer when that would end between the two halves of a
// surrogate pair.
qsizetype wholeUnits(QStringView text, qsizetype start, qsizetype length) {
    return length > 0 && start + length < text.size() && text[start + length - 1].isHighSurrogate()
               ? length - 1
               : length;
}

// The UTF-16 length of the first `count` grapheme clusters of `text`, within kLongestCluster units a
// cluster: a cluster can be a letter under a million marks.
qsizetype prefixLength(const QString& text, qsizetype count) {
    if (count <= 0)
        return 0;
    // Quick answer for texts too short to need counting: each cluster has at least one unit.
    if (text.size() <= count)
        return text.size();
    // ASCII text: every character is a cluster but CR LF, which is one. It holds only while no
    // other character follows, which could extend the last one (a combining mark, a joiner).
    qsizetype units = 0;
    qsizetype clusters = 0;
    while (clusters < count && units < text.size() && text[units].unicode() < 0x80) {
        units += text[units] == u'\r' && units + 1 < text.size() && text[units + 1] == u'\n' ? 2 : 1;
        ++clusters;
    }
    if (clusters == count && (units == text.size() || text[units].unicode() < 0x80))
        return units;
    // Only so much of the text is looked at; a cluster running past it is cut there.
    const QStringView window = QStringView(text).first(std::min(text.size(), count * kLongestCluster));
    UBreakIterator* breaks = ClusterBreaks::over(window);
    if (!breaks)
        return wholeUnits(text, 0, window.size());
    int32_t position = ubrk_first(breaks);
    for (qsizetype i = 0; i < count; ++i) {
        const int32_t next = ubrk_next(breaks);
        if (next == UBRK_DONE)
            return window.size() == text.size() ? text.size() : wholeUnits(text, 0, window.size());
        position = next;
    }
    return position;
}

// What laying a grapheme cluster of `units` units out costs a text view, in the units of a plain
// letter: a letter, an accented one or a simple emoji about the same; a longer cluster (a flag, an
// emoji sequence joined by ZWJ, a letter under many marks) up to a hundred times more.
qsizetype clusterCost(qsizetype units) {
    constexpr qsizetype kSequenceCost = 32;
    return units <= 2 ? units : kSequenceCost;
}

bool endsLine(QStringView cluster) {
    const char16_t first = cluster.front().unicode();
    return first == u'\n' || first == u'\r' || first == QChar::LineSeparator ||
           first == QChar::ParagraphSeparator;
}

// The text with every cluster cut to kLongestCluster units and, unless `firstLine`, a line break
// wherever a line would cost more than `lineCost` (at its last space when one is near the end,
// else between two clusters) and the rest cut after `totalCost`; with `firstLine`, only the text
// before that first break.
QString boundedForLayout(const QString& text, qsizetype lineCost, qsizetype totalCost, bool firstLine) {
    QString shown;
    shown.reserve(firstLine ? std::min(text.size(), lineCost) : text.size() + text.size() / lineCost + 1);
    UBreakIterator* breaks = ClusterBreaks::over(text);
    qsizetype cost = 0;
    qsizetype textCost = 0;
    // Where the line's last space was put, and the line's cost up to it.
    qsizetype lastSpace = -1;
    qsizetype costAtSpace = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start + 1;
        if (breaks) {
            const int32_t next = ubrk_following(breaks, static_cast<int32_t>(start));
            end = next == UBRK_DONE ? text.size() : next;
        } else if (text[start].isHighSurrogate() && end < text.size() && text[end].isLowSurrogate()) {
            ++end;
        }
        const QStringView cluster = QStringView(text).sliced(start, end - start);
        start = end;
        if (endsLine(cluster)) {
            if (firstLine)
                break;
            shown += cluster;
            cost = 0;
            lastSpace = -1;
            continue;
        }
        const qsizetype units = cluster.size();
        const qsizetype clusterUnits = wholeUnits(cluster, 0, std::min(units, kLongestCluster));
        const qsizetype added = clusterCost(clusterUnits);
        textCost += added;
        if (textCost > totalCost) {
            shown += QStringLiteral("\n…");
            break;
        }
        if (cost + added > lineCost && cost > 0) {
            if (firstLine)
                break;
            if (lastSpace >= 0 && cost - costAtSpace <= lineCost / 8) {
                shown[lastSpace] = u'\n';
                cost -= costAtSpace;
            } else {
                shown += u'\n';
                cost = 0;
            }
            lastSpace = -1;
        }
        shown += cluster.first(clusterUnits);
        cost += added;
        if (cluster.front() == u' ') {
            lastSpace = shown.size() - clusterUnits;
            costAtSpace = cost;
        }
    }
    return shown;
}

} // namespace

const std::optional<QString>& markdownCandidate(const ClipboardItem& item) {
    return item.plainText() ? item.plainText() : item.ocrText();
}

std::optional<QString> markdownSource(const ClipboardItem& item) {
    const std::optional<QString>& text = markdownCandidate(item);
    if (!text || TextLines::trimAll(*text).isEmpty())
        return std::nullopt;
    if (MarkdownDetector::isMarkdownLanguage(item.detectedLanguage()))
        return *text;
    const bool markdown = item.type() == ItemType::code ? MarkdownDetector::codeLooksLikeMarkdown(*text)
                                                        : MarkdownDetector::looksLikeMarkdown(*text);
    return markdown ? std::optional(*text) : std::nullopt;
}

bool canShowMarkdownToggle(const ClipboardItem& item, bool isEditing, bool hasMarkdownSource) {
    if (isEditing || !hasMarkdownSource)
        return false;
    switch (item.type()) {
    case ItemType::image:
    case ItemType::url:
    case ItemType::file:
    case ItemType::color:
        return false;
    default:
        return true;
    }
}

bool canShowMarkdownToggle(const ClipboardItem& item, bool isEditing) {
    return canShowMarkdownToggle(item, isEditing, !isEditing && markdownSource(item).has_value());
}

bool isEditable(const ClipboardItem* item) {
    if (!item || !item->plainText())
        return false;
    return item->type() != ItemType::image && item->type() != ItemType::file;
}

QString typeLabel(ItemType type) {
    switch (type) {
    case ItemType::text:
    case ItemType::richText:
        return tr("Text");
    case ItemType::code:
        return tr("Code");
    case ItemType::image:
        return tr("Image");
    case ItemType::url:
        return tr("Link");
    case ItemType::file:
        return tr("File");
    case ItemType::color:
        return tr("Color");
    case ItemType::snippet:
        return tr("Snippet");
    }
    return tr("Text");
}

QString quickLookTitle(const ClipboardItem& item) {
    auto translate = [](const char* text) {
        return QCoreApplication::translate("QuickLookView", text);
    };
    switch (item.type()) {
    case ItemType::image:
        return translate("Image");
    case ItemType::url:
        return item.plainText() ? *item.plainText() : translate("Link");
    case ItemType::snippet:
        return item.snippetTitle() ? *item.snippetTitle() : translate("Snippet");
    default:
        break;
    }
    // The bounded title: a first line of megabytes is not read (nor copied) on the GUI thread.
    const QString title = item.previewTitle(kQuickLookTitleScan);
    return title.isEmpty() ? translate("Preview") : leadingCharacters(title, kQuickLookTitleLength);
}

QColor kindTint(ItemType type, QS::Color::Scheme scheme) {
    switch (type) {
    case ItemType::code:
        return QS::Color::badgeCode();
    case ItemType::image:
        return QS::Color::badgeImage();
    case ItemType::url:
        return QS::Color::badgeURL();
    case ItemType::file:
        return QS::Color::badgeFile(scheme);
    case ItemType::color:
        return QS::Color::system(System::Pink, scheme);
    case ItemType::snippet:
        return QS::Color::badgeSnippet();
    case ItemType::text:
    case ItemType::richText:
        break;
    }
    return QS::Color::secondaryText(scheme);
}

Badge tagBadge(ContentTag tag, QS::Color::Scheme scheme) {
    switch (tag) {
    case ContentTag::email:
        return {QStringLiteral("EMAIL"), QS::Color::system(System::Blue, scheme)};
    case ContentTag::phone:
        return {QStringLiteral("PHONE"), QS::Color::system(System::Green, scheme)};
    case ContentTag::hexColor:
        return {QStringLiteral("HEX"), QS::Color::system(System::Pink, scheme)};
    case ContentTag::json:
        return {QStringLiteral("JSON"), QS::Color::system(System::Orange, scheme)};
    case ContentTag::date:
        return {QStringLiteral("DATE"), QS::Color::system(System::Purple, scheme)};
    case ContentTag::address:
        return {QStringLiteral("ADDR"), QS::Color::system(System::Red, scheme)};
    }
    return {};
}

QList<ContentTag> headerTags(const ClipboardItem& item) {
    return ContentClassifier::parseTags(item.contentTagsRaw()).mid(0, 3);
}

std::optional<QUrl> openableLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == u"mailto")
        return url.path().isEmpty() ? std::nullopt : std::optional(url);
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

QString leadingCharacters(const QString& text, qsizetype count) {
    return text.left(prefixLength(text, count));
}

QString capped(const QString& text, qsizetype limit) {
    const qsizetype length = prefixLength(text, limit);
    if (length >= text.size())
        return text;
    return text.left(length) + QStringLiteral("\n…");
}

QString cappedLines(const QString& text, qsizetype lineLimit) {
    QString shown;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > lineLimit) {
            if (shown.isNull())
                shown = text.left(start);
            const QString line = text.mid(start, end - start);
            shown += line.left(prefixLength(line, lineLimit)) + QStringLiteral("…");
        } else if (!shown.isNull()) {
            shown += QStringView(text).mid(start, end - start);
        }
        if (end < text.size() && !shown.isNull())
            shown += u'\n';
        start = end + 1;
    }
    return shown.isNull() ? text : shown;
}

QString withBoundedLines(const QString& text, qsizetype textCost) {
    return boundedForLayout(text, kLineCost, textCost, false);
}

bool hasOverlongCharacter(const QString& text) {
    UBreakIterator* breaks = ClusterBreaks::over(text);
    if (!breaks)
        return false;
    for (int32_t start = ubrk_first(breaks), end = ubrk_next(breaks); end != UBRK_DONE;
         start = end, end = ubrk_next(breaks)) {
        if (end - start > kLongestCluster)
            return true;
    }
    return false;
}

QString boundedTitle(const QString& text, qsizetype cost) {
    return boundedForLayout(text, cost, kTextCost, true);
}

QString withPlainLineBreaks(QString text) {
    if (!text.contains(u'\r') && !text.contains(QChar(QChar::ParagraphSeparator)))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(QChar::ParagraphSeparator), u'\n');
    return text;
}

int previewFontSize(const Platform::UserDefaults* defaults) {
    constexpr qint64 kDefault = 12;
    const qint64 size =
        defaults ? defaults->intValue(App::SettingsKeys::previewFontSize, kDefault) : kDefault;
    return static_cast<int>(std::clamp<qint64>(size, 10, 18));
}

QString footerDate(const QDateTime& dateTime, const QLocale& locale) {
    const QDateTime local = dateTime.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace PreviewPresentation
