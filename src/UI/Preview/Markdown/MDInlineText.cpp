/*
 * Turns the inline children of one Markdown tree node into a single StyledText, a flat QString
 * with style runs, and later into QTextLayout format ranges. render walks the tree without
 * recursion using an explicit stack of frames. Each frame carries the style bits of the groups it
 * sits in, and each leaf is added through StyledText::append, which merges neighbouring runs of
 * equal style. Images contribute the plain text of their descendants through collectPlain, and
 * childless non-group elements contribute printedMarkdown. formats then maps each run's bits to a
 * QTextCharFormat for a Look, and is the only step here that touches fonts and colours.
 */
#include "MDInlineText.h"

#include <Markdown/Markdown.h>
#include <UI/Design/Font.h>

#include <QTextCharFormat>

namespace MDInlineText {

namespace {

using Markdown::RawKind;
using Markdown::RawMarkup;
using Markdown::RawMarkupRef;

// Passes the byte count explicitly, so the payload needs no terminator and embedded NUL bytes are
// kept.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only the four group kinds map to a style bit; every other kind gives 0, which render reads as
// "not a group".
quint16 groupStyle(RawKind kind) {
    switch (kind) {
    case RawKind::strong:
        return Bold;
    case RawKind::emphasis:
        return Italic;
    case RawKind::strikethrough:
        return Strikethrough;
    case RawKind::link:
        return Link;
    default:
        return 0;
    }
}

} // namespace

// Text is always appended, but only styled text gets a run, so the runs leave gaps wherever a
// fragment came in with styles 0.
void StyledText::append(const QString& fragment, quint16 styles) {
    if (fragment.isEmpty())
        return;
    const qsizetype start = text.size();
    text += fragment;
    if (styles == 0)
        return;
    // Extends the last run only when it has the same styles and ends exactly where this fragment
    // starts. Example: "a" then "b", both Bold, give one run {0, 2, Bold}; with an unstyled "x"
    // between them, "b" starts at 2 while the run ends at 1, so a second run {2, 1, Bold} is
    // pushed.
    if (!runs.empty() && runs.back().styles == styles && runs.back().start + runs.back().length == start)
        runs.back().length += fragment.size();
    else
        runs.push_back({start, fragment.size(), styles});
}

// QString::mid clamps, so `to` comes from the cut text's real length rather than from + length.
// Each run is intersected with [from, to) and shifted by -from, and runs wholly outside are
// dropped. Example: run {2, 5, Bold}, from 4, length 10, over a 9-unit text gives 5 units, to = 9,
// and the run becomes {0, 3, Bold}.
StyledText StyledText::slice(qsizetype from, qsizetype length) const {
    StyledText part;
    part.text = text.mid(from, length);
    const qsizetype to = from + part.text.size();
    for (const Run& run : runs) {
        const qsizetype start = std::max(run.start, from);
        const qsizetype end = std::min(run.start + run.length, to);
        if (end > start)
            part.runs.push_back({start - from, end - start, run.styles});
    }
    return part;
}

// The formatter's output is UTF-8 bytes and is converted with its explicit length.
QString printedMarkdown(const RawMarkupRef& node) {
    const Markdown::Markup element(Markdown::MarkupData::newRoot(node));
    return fromUtf8(element.format(Markdown::MarkupFormatterOptions::defaultOptions()));
}

// The marker is one code point above U+FFFF, so it takes two UTF-16 units in StyledText offsets
// and run lengths.
QString imageMarker() {
    return QStringLiteral("\U0001F5BC");
}

// Only text descendants contribute; a non-text element with no text below it gives an empty
// string.
QString collectPlain(const RawMarkup& element) {
    if (element.kind() == RawKind::text)
        return fromUtf8(element.data().stringPayload().value);
    QString plain;
    // Depth first, in document order, without recursion: deep nesting costs heap, not stack.
    std::vector<std::pair<const RawMarkup*, std::int64_t>> stack{{&element, 0}};
    // Each stack entry pairs a node with the index of its next child, and is popped once that
    // index reaches childCount.
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->childCount()) {
            stack.pop_back();
            continue;
        }
        // `next` is advanced before any emplace_back, because growing the vector may move it and
        // leave the `node` and `next` bindings dangling.
        const RawMarkup& child = *node->child(next++);
        // Childless non-text elements are skipped rather than pushed, since they would add
        // nothing.
        if (child.kind() == RawKind::text)
            plain += fromUtf8(child.data().stringPayload().value);
        else if (child.childCount() > 0)
            stack.emplace_back(&child, 0);
    }
    return plain;
}

StyledText render(const Markdown::Markup& container) {
    return render(container.data().node());
}

// The same explicit-stack walk as collectPlain, but each frame also holds the OR of its enclosing
// group styles, which every child inherits. Example: text inside emphasis inside strong gets Bold
// | Italic = 3. The container's own kind is never examined, so only its children produce text.
StyledText render(const RawMarkup& container) {
    StyledText result;
    struct Frame {
        const RawMarkup* node;
        std::int64_t next;
        quint16 styles;
    };
    std::vector<Frame> stack{{&container, 0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->childCount()) {
            stack.pop_back();
            continue;
        }
        const RawMarkupRef& ref = frame.node->child(frame.next++);
        const RawMarkup& child = *ref;
        // Copied out of the frame before the switch, because push_back below can reallocate the
        // stack and invalidate `frame`.
        const quint16 styles = frame.styles;
        switch (child.kind()) {
        case RawKind::text:
            result.append(fromUtf8(child.data().stringPayload().value), styles);
            break;
        case RawKind::inlineCode:
            result.append(fromUtf8(child.data().stringPayload().value), styles | Code);
            break;
        case RawKind::inlineHTML:
            result.append(fromUtf8(child.data().stringPayload().value), styles | Html);
            break;
        // A soft break becomes one space in the surrounding styles, so only a hard break leaves a
        // line end in the text.
        case RawKind::softBreak:
            result.append(QStringLiteral(" "), styles);
            break;
        case RawKind::lineBreak:
            result.append(QStringLiteral("\n"), styles);
            break;
        // An image shows its alt text, gathered from its children, or the marker when that is
        // empty. In both cases it gets the Image bit on top of the inherited styles.
        case RawKind::image: {
            const QString plain = collectPlain(child);
            result.append(plain.isEmpty() ? imageMarker() : plain, styles | Image);
            break;
        }
        default:
            // Groups show their children: an empty strong, emphasis, strike-through or link shows
            // nothing. Any other element shows its children unstyled, or, having none, its printed
            // Markdown (a symbol link with its backticks, an empty attribute span as written).
            if (child.childCount() > 0)
                stack.push_back({&child, 0, static_cast<quint16>(styles | groupStyle(child.kind()))});
            else if (groupStyle(child.kind()) == 0)
                result.append(printedMarkdown(ref), styles);
            break;
        }
    }
    return result;
}

QFont bodyFont(const Look& look) {
    return QS::Font::system(look.size, look.weight);
}

// Makes one FormatRange per run, in run order. Unstyled stretches get none and are drawn in the
// layout's base font and colour.
QList<QTextLayout::FormatRange> formats(const StyledText& text, const Look& look) {
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(static_cast<qsizetype>(text.runs.size()));
    for (const Run& run : text.runs) {
        QTextCharFormat format;
        const quint16 styles = run.styles;
        if (styles & (Code | Html)) {
            // Code and HTML bring their own font, one point smaller; a bold group still bolds it.
            QFont font = QS::Font::system(look.size - 1, (styles & Code) ? QFont::Medium : QFont::Normal,
                                          QS::Font::Design::Monospaced);
            if (styles & Bold)
                font.setWeight(QFont::Bold);
            format.setFont(font);
        } else if (styles & Bold) {
            format.setFontWeight(QFont::Bold);
        }
        // Italic, strike-through and underline are independent bits and combine freely with the
        // font choice above.
        if (styles & Italic)
            format.setFontItalic(true);
        if (styles & Strikethrough)
            format.setFontStrikeOut(true);
        if (styles & Link)
            format.setFontUnderline(true);
        // The innermost colour wins: code, HTML and image text keep theirs inside a link.
        if (styles & Code)
            format.setForeground(QS::Color::badgeCode());
        else if (styles & (Html | Image))
            format.setForeground(QS::Color::secondaryText(look.scheme));
        else if (styles & Link)
            format.setForeground(QS::Color::badgeURL());
        // Offsets are narrowed to int because FormatRange stores int start and length.
        ranges.append({static_cast<int>(run.start), static_cast<int>(run.length), format});
    }
    return ranges;
}

} // namespace MDInlineText
