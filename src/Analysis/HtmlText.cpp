#include "HtmlText.h"

#include <SyntaxHighlighter/HTMLUtils.h>

#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace HtmlText {

namespace {

// Longer names are no character reference of ours; the bound keeps a run of letters after "&" from
// being read again for every "&" before it.
constexpr qsizetype kMaxReferenceNameLength = 32;
// Longer tag names are no element we treat apart.
constexpr std::size_t kMaxKnownNameLength = 10;

bool isAsciiAlpha(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
int hexValue(char16_t c) {
    if (isAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
// The white space HTML collapses; a no-break space is not among it.
bool isHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// What an element does to the text around it.
enum class Kind {
    inlined,
    // Starts and ends a line.
    block,
    // Leaves an empty line before and after.
    paragraph,
    lineBreak,
    // A table or one of its rows: a line of its own, cells counted afresh.
    row,
    // A table cell, separated from the one before it by a tab.
    cell,
    // A block whose white space stays as written.
    preformatted,
    // Content a browser does not show; skipped up to the element's end tag.
    hidden,
};

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

Kind kindOf(std::string_view name) {
    if (name == "p")
        return Kind::paragraph;
    if (name == "br")
        return Kind::lineBreak;
    if (name == "table" || name == "tr")
        return Kind::row;
    if (name == "td" || name == "th")
        return Kind::cell;
    if (isOneOf(name, {"listing", "plaintext", "pre", "textarea", "xmp"}))
        return Kind::preformatted;
    if (isOneOf(name, {"iframe", "noembed", "noframes", "noscript", "script", "style", "template", "title"}))
        return Kind::hidden;
    if (isOneOf(name, {"address",  "article",    "aside",  "blockquote", "body",   "caption", "center",
                       "dd",       "details",    "dialog", "dir",        "div",    "dl",      "dt",
                       "fieldset", "figcaption", "figure", "footer",     "form",   "h1",      "h2",
                       "h3",       "h4",         "h5",     "h6",         "header", "hgroup",  "hr",
                       "html",     "legend",     "li",     "main",       "menu",   "nav",     "ol",
                       "section",  "summary",    "tbody",  "tfoot",      "thead",  "ul"}))
        return Kind::block;
    return Kind::inlined;
}

// One pass over the HTML. Every position is read a bounded number of times: a search for the end of
// a comment, a tag, a quoted value or a hidden element's content moves the position past what it
// read, and markup that the end of the HTML breaks off ends the text there.
class Extractor {
public:
    explicit Extractor(QStringView html) : m_in(html) {}

    QString run() {
        while (m_at < m_in.size() && !m_full) {
            const char16_t c = m_in[m_at].unicode();
            if (c == u'<') {
                markup();
            } else if (c == u'&') {
                reference();
            } else {
                ++m_at;
                // A CR LF pair is one line break, a CR alone is one too.
                if (c == u'\r' && peek(m_at) == u'\n')
                    continue;
                content(c == u'\r' ? u'\n' : c);
            }
        }
        if (!m_out.isEmpty() && m_out.back().isHighSurrogate())
            m_out.chop(1);
        qsizetype end = m_out.size();
        while (end > 0 && isHtmlSpace(m_out[end - 1].unicode()))
            --end;
        m_out.truncate(end);
        return m_out;
    }

private:
    char16_t peek(qsizetype at) const { return at < m_in.size() ? m_in[at].unicode() : u'\0'; }

    // Moves past the next `c` from `from` on; past the end when there is none.
    void skipPast(char16_t c, qsizetype from) {
        const qsizetype found = m_in.indexOf(QChar(c), from);
        m_at = found < 0 ? m_in.size() : found + 1;
    }

    void append(char16_t c) {
        if (m_out.size() >= kMaxLength) {
            m_full = true;
            return;
        }
        m_out.append(QChar(c));
    }

    // One character of the text a reader sees.
    void content(char16_t c) {
        if (c == u'\0')
            return;
        if (m_preformatted > 0) {
            flush(false);
            append(c);
            return;
        }
        if (isHtmlSpace(c)) {
            m_pendingSpace = true;
            return;
        }
        flush(true);
        append(c);
    }

    void content(char32_t code) {
        if (code > 0xFFFF) {
            content(QChar::highSurrogate(code));
            content(QChar::lowSurrogate(code));
        } else {
            content(char16_t(code));
        }
    }

    // Puts the line breaks, tab or space owed before the next character; none before the first.
    void flush(bool withSpace) {
        const int breaks = m_pendingBreaks;
        const bool tab = m_pendingTab;
        const bool space = m_pendingSpace && withSpace;
        m_pendingBreaks = 0;
        m_pendingTab = false;
        m_pendingSpace = false;
        if (m_out.isEmpty())
            return;
        if (breaks > 0) {
            // Line breaks the text already ends with count.
            int present = 0;
            while (present < breaks && present < m_out.size() && m_out[m_out.size() - 1 - present] == u'\n')
                ++present;
            for (int i = present; i < breaks; ++i)
                append(u'\n');
        } else if (tab) {
            append(u'\t');
        } else if (space && m_out.back() != u'\n') {
            append(u' ');
        }
    }

    void breakLines(int count) { m_pendingBreaks = std::max(m_pendingBreaks, count); }

    void lineBreak() {
        m_pendingSpace = false;
        if (m_out.isEmpty())
            return;
        flush(false);
        append(u'\n');
    }

    // At "<": a tag, a comment or other declaration, or a "<" that is text.
    void markup() {
        const char16_t next = peek(m_at + 1);
        if (next == u'!') {
            declaration();
        } else if (next == u'?') {
            skipPast(u'>', m_at + 2);
        } else if (next == u'/') {
            const char16_t after = peek(m_at + 2);
            if (isAsciiAlpha(after))
                tag(m_at + 2, true);
            else
                skipPast(u'>', m_at + 2);
        } else if (isAsciiAlpha(next)) {
            tag(m_at + 1, false);
        } else {
            ++m_at;
            content(u'<');
        }
    }

    // At "<!": a comment up to "-->", or a declaration (a doctype, CDATA) up to ">".
    void declaration() {
        if (peek(m_at + 2) != u'-' || peek(m_at + 3) != u'-') {
            skipPast(u'>', m_at + 2);
            return;
        }
        const qsizetype body = m_at + 4;
        if (peek(body) == u'>') {
            m_at = body + 1;
        } else if (peek(body) == u'-' && peek(body + 1) == u'>') {
            m_at = body + 2;
        } else {
            const qsizetype end = m_in.indexOf(u"-->", body);
            m_at = end < 0 ? m_in.size() : end + 3;
        }
    }

    // The position of the ">" that ends the tag whose attributes start at `at`, passing over quoted
    // attribute values; -1 when the HTML ends first.
    qsizetype tagEnd(qsizetype at) const {
        bool valueNext = false;
        while (at < m_in.size()) {
            const char16_t c = m_in[at].unicode();
            if (c == u'>')
                return at;
            if (valueNext && (c == u'"' || c == u'\'')) {
                const qsizetype closing = m_in.indexOf(QChar(c), at + 1);
                if (closing < 0)
                    return -1;
                at = closing + 1;
                valueNext = false;
                continue;
            }
            if (c == u'=')
                valueNext = true;
            else if (!isHtmlSpace(c))
                valueNext = false;
            ++at;
        }
        return -1;
    }

    // A start or end tag whose name starts at `nameStart`.
    void tag(qsizetype nameStart, bool isEnd) {
        std::string name;
        bool known = true;
        qsizetype at = nameStart;
        for (; at < m_in.size(); ++at) {
            const char16_t c = m_in[at].unicode();
            if (isHtmlSpace(c) || c == u'/' || c == u'>')
                break;
            if (c >= 0x80 || name.size() >= kMaxKnownNameLength)
                known = false;
            else
                name += char(asciiLower(c));
        }
        const qsizetype end = tagEnd(at);
        if (end < 0) {
            // A tag the end of the HTML breaks off is dropped, with nothing after it.
            m_at = m_in.size();
            return;
        }
        m_at = end + 1;
        const Kind kind = known ? kindOf(name) : Kind::inlined;
        if (isEnd)
            endElement(kind);
        else
            startElement(kind, name);
    }

    void startElement(Kind kind, const std::string& name) {
        switch (kind) {
        case Kind::inlined:
            break;
        case Kind::block:
            breakLines(1);
            break;
        case Kind::paragraph:
            breakLines(2);
            break;
        case Kind::lineBreak:
            lineBreak();
            break;
        case Kind::row:
            breakLines(1);
            m_cellsInRow = 0;
            break;
        case Kind::cell:
            if (m_cellsInRow++ > 0)
                m_pendingTab = true;
            break;
        case Kind::preformatted:
            breakLines(1);
            ++m_preformatted;
            // A line break right after the start tag is not part of the content.
            if (peek(m_at) == u'\r')
                ++m_at;
            if (peek(m_at) == u'\n')
                ++m_at;
            break;
        case Kind::hidden:
            skipHidden(name);
            break;
        }
    }

    void endElement(Kind kind) {
        switch (kind) {
        case Kind::inlined:
        case Kind::cell:
        case Kind::hidden:
            break;
        case Kind::block:
            breakLines(1);
            break;
        case Kind::paragraph:
            breakLines(2);
            break;
        case Kind::lineBreak:
            lineBreak();
            break;
        case Kind::row:
            breakLines(1);
            m_cellsInRow = 0;
            break;
        case Kind::preformatted:
            breakLines(1);
            if (m_preformatted > 0)
                --m_preformatted;
            break;
        }
    }

    // After the start tag of a hidden element: moves past its end tag, or to the end of the HTML.
    void skipHidden(const std::string& name) {
        qsizetype from = m_at;
        for (;;) {
            const qsizetype open = m_in.indexOf(u"</", from);
            if (open < 0) {
                m_at = m_in.size();
                return;
            }
            const qsizetype nameStart = open + 2;
            qsizetype at = nameStart;
            while (at - nameStart < qsizetype(name.size()) &&
                   asciiLower(peek(at)) == char16_t(name[std::size_t(at - nameStart)]))
                ++at;
            const char16_t after = peek(at);
            if (at - nameStart == qsizetype(name.size()) &&
                (isHtmlSpace(after) || after == u'/' || after == u'>' || at >= m_in.size())) {
                const qsizetype end = tagEnd(at);
                m_at = end < 0 ? m_in.size() : end + 1;
                return;
            }
            from = nameStart;
        }
    }

    // At "&": a character reference, or an "&" that is text.
    void reference() {
        const qsizetype start = m_at;
        if (peek(start + 1) == u'#') {
            numericReference(start);
            return;
        }
        qsizetype at = start + 1;
        while (at < m_in.size() && at - start <= kMaxReferenceNameLength &&
               (isAsciiAlpha(m_in[at].unicode()) || isAsciiDigit(m_in[at].unicode())))
            ++at;
        if (at > start + 1 && peek(at) == u';') {
            const QStringView entity = m_in.sliced(start, at + 1 - start);
            const std::u16string_view units(reinterpret_cast<const char16_t*>(entity.utf16()),
                                            std::size_t(entity.size()));
            if (const std::optional<char32_t> decoded = SyntaxHighlighter::HTMLUtils::decode(units)) {
                m_at = at + 1;
                content(*decoded);
                return;
            }
        }
        m_at = start + 1;
        content(u'&');
    }

    // At "&#": decimal digits or "x" and hexadecimal ones, then an optional ";". A value that is no
    // Unicode scalar, or zero, is read as U+FFFD.
    void numericReference(qsizetype start) {
        qsizetype at = start + 2;
        const bool hex = peek(at) == u'x' || peek(at) == u'X';
        if (hex)
            ++at;
        const qsizetype digitsStart = at;
        char32_t value = 0;
        for (; at < m_in.size(); ++at) {
            const int digit = hex ? hexValue(m_in[at].unicode())
                                  : (isAsciiDigit(m_in[at].unicode()) ? m_in[at].unicode() - u'0' : -1);
            if (digit < 0)
                break;
            // Past the last code point the value stays put, however many digits follow.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (at == digitsStart) {
            m_at = start + 1;
            content(u'&');
            return;
        }
        if (peek(at) == u';')
            ++at;
        m_at = at;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        content(value);
    }

    QStringView m_in;
    qsizetype m_at = 0;
    QString m_out;
    bool m_full = false;
    int m_pendingBreaks = 0;
    bool m_pendingTab = false;
    bool m_pendingSpace = false;
    int m_preformatted = 0;
    int m_cellsInRow = 0;
};

} // namespace

QString plainText(const QByteArray& html) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    // An encoding Qt cannot decode is read as UTF-8, with anything invalid replaced.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(html);
    return Extractor(text).run();
}

} // namespace HtmlText
