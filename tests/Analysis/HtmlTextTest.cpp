// The text made from HTML other programs put on the clipboard: what a browser shows, in any
// encoding the HTML declares, and no more than linear time on broken or hostile markup.
#include <Analysis/HtmlText.h>

#include <QList>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <optional>

// Readable failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.left(200).toStdString() << '"';
}

namespace {

// Builds the long hostile inputs below from a piece and a repeat count.
QByteArray repeated(const QByteArray& piece, qsizetype times) {
    return piece.repeated(times);
}

// Each case gives raw HTML bytes and the expected text in UTF-8. Blocks start new lines,
// paragraphs leave an empty line, table cells are separated by tabs and rows by newlines, and
// script, style and head content is dropped. Unfinished or unknown references stay as written, and
// references to NUL, surrogates or code points above U+10FFFF become U+FFFD.
TEST(HtmlText, ShowsTheTextABrowserShows) {
    struct Case {
        const char* name;
        QByteArray html;
        QByteArray text;
    };
    const QList<Case> cases{
        {"plain words", "hello world", "hello world"},
        {"inline markup", "<p>Hello <b>bold</b> and <i>it<u>al</u>ic</i></p>", "Hello bold and italic"},
        {"white space collapses", "  a \n\t b  <span> c</span>", "a b c"},
        {"paragraphs leave an empty line", "<p>one</p><p>two</p>", "one\n\ntwo"},
        {"blocks start lines", "<div>one</div><div>two<div>three</div></div>", "one\ntwo\nthree"},
        {"headings and lists", "<h1>Title</h1><ul><li>a</li><li>b <b>c</b></li></ul>", "Title\na\nb c"},
        {"line breaks", "a<br>b<br/><br>c", "a\nb\n\nc"},
        {"table cells and rows",
         "<table><tr><th>x</th><th>y</th></tr>\n<tr><td>1</td> <td>2</td></tr></table>after",
         "x\ty\n1\t2\nafter"},
        {"preformatted", "<p>code:</p><pre>\n  int x;\n\n  y();\n</pre>after",
         "code:\n\n  int x;\n\n  y();\nafter"},
        {"named references", "&lt;a&gt; &amp; &quot;q&quot; &apos;s&apos; caf&eacute; &euro;5 &Omega;&omega;",
         "<a> & \"q\" 's' café €5 Ωω"},
        {"numeric references", "&#65;&#x42;&#X43;&#68 &#128512;&#x1F600;", "ABCD 😀😀"},
        {"references that are none", "a & b &unknown; &#; &#xZ; AT&T &amp",
         "a & b &unknown; &#; &#xZ; AT&T &amp"},
        {"references to no character", "&#0;&#xD800;&#x110000;&#99999999999999999999;",
         "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"no-break spaces stay", "a&nbsp;&nbsp;b", "a\u00A0\u00A0b"},
        {"white space by reference collapses too", "a&#32;&#10; b", "a b"},
        {"scripts and styles are dropped",
         "<style>p { color: red }</style><script>if (a<b) document.write('</p>')</script>shown", "shown"},
        {"end tags in any case", "<SCRIPT type=x>x</ScRiPt >y<Title>t</TITLE>z", "yz"},
        {"a script's text that only looks like its end", "<script>var s = '</scripts>';</script>z", "z"},
        {"head and title",
         "<html><head><title>Page</title><meta charset=utf-8></head><body>text</body></html>", "text"},
        {"comments", "a<!-- <b>hidden</b> -->b<!---->c<!-->d<!--->e", "abcde"},
        {"declarations", "<!DOCTYPE html><?xml version='1.0'?><![CDATA[x]]>y", "y"},
        {"quoted attribute values holding >", "<a title=\"1 > 0\" href='x>y'>link</a>", "link"},
        {"a < that starts no tag", "1 < 2 and 3 <= 4 <3", "1 < 2 and 3 <= 4 <3"},
        {"a tag broken off by the end", "before<b class=\"x", "before"},
        {"a comment broken off by the end", "before<!-- never closed <p>x", "before"},
        {"a script broken off by the end", "before<script>while (1) {}", "before"},
        {"stray end tags", "</b>a</p>b", "a\n\nb"},
        {"line ends of every kind", "<pre>a\r\nb\rc</pre>", "a\nb\nc"},
        {"NUL characters", QByteArray("a\0b", 3), "ab"},
        {"unknown elements", "<custom-element x=1>x</custom-element>", "x"},
        {"nothing shown", "<p> </p><br><div>&#32;</div><img src=x.png>", QByteArray()},
    };
    // SCOPED_TRACE labels any failure with the case name. The expected bytes are decoded as UTF-8,
    // so literals such as "café" compare as text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlText::plainText(c.html), QString::fromUtf8(c.text));
    }
}

// Encodes the text as UTF-16 in the chosen byte order with a byte order mark in front, so
// plainText has to find the encoding from the mark alone.
QByteArray utf16WithMark(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                           QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// The first five cases cover missing declarations, byte order marks and a meta charset. "as kept
// after decoding" declares UTF-8 first and Latin-1 second, and the expected "café" shows that the
// bytes are read by the first declaration. A byte that is no UTF-8 becomes U+FFFD.
TEST(HtmlText, ReadsTheEncodingTheHtmlDeclares) {
    const QString html = QStringLiteral("<p>Zażółć gęślą jaźń</p>");
    const QByteArray text = "Zażółć gęślą jaźń";
    struct Case {
        const char* name;
        QByteArray html;
        QByteArray text;
    };
    const QList<Case> cases{
        {"UTF-8 without a declaration", html.toUtf8(), text},
        {"UTF-8 with a mark", "\xef\xbb\xbf" + html.toUtf8(), text},
        {"UTF-16 little-endian with a mark", utf16WithMark(html, false), text},
        {"UTF-16 big-endian with a mark", utf16WithMark(html, true), text},
        {"a meta naming Latin-1", "<meta charset=\"iso-8859-1\"><p>caf\xe9</p>", "café"},
        {"as kept after decoding", "<meta charset=\"utf-8\"><meta charset=\"iso-8859-1\"><p>caf\xc3\xa9</p>",
         "café"},
        {"bytes that are no UTF-8", "a\xff b", "a\uFFFD b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlText::plainText(c.html), QString::fromUtf8(c.text));
    }
}

// Each of these would take hours if a scan restarted at every "<", "&" or quote; linear, they take
// moments. The text is right, too.
TEST(HtmlText, HostileHtmlIsReadInOnePass) {
    // With 400000 repeats every input runs to megabytes. The reference piece is 32 characters, so
    // times / 4 repeats make 3.2 million characters that come back unchanged because no reference
    // resolves. The deep nesting case opens and closes 400000 levels of five elements each, and
    // the expected output is just "x".
    constexpr qsizetype times = 400'000;
    struct Case {
        const char* name;
        QByteArray html;
        QByteArray text;
    };
    const QList<Case> cases{
        {"tags never closed", "x" + repeated("<a ", times), "x"},
        {"a quoted value never closed", "x" + repeated("<a b='", times), "x"},
        {"declarations never closed", "x" + repeated("<!-", times), "x"},
        {"a script full of near ends", "x<script>" + repeated("</scrip ", times), "x"},
        {"references without a semicolon", repeated("&abcdefghijklmnopqrstuvwxyz01234", times / 4),
         repeated("&abcdefghijklmnopqrstuvwxyz01234", times / 4)},
        {"a reference of a million digits", "&#" + QByteArray(times, '9') + ";", "\uFFFD"},
        {"deep nesting",
         repeated("<div><pre><table><tr><td>", times) + "x" +
             repeated("</td></tr></table></pre></div>", times),
         "x"},
        {"a tag name of a million letters", "<" + QByteArray(times, 'b') + ">x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlText::plainText(c.html), QString::fromUtf8(c.text));
    }
}

// Input longer than kMaxLength is cut to exactly kMaxLength UTF-16 units.
TEST(HtmlText, TheTextIsCutAtItsBound) {
    const QByteArray longer(HtmlText::kMaxLength + 10, 'a');
    EXPECT_EQ(HtmlText::plainText(longer).size(), HtmlText::kMaxLength);
    // A character outside the BMP is not cut in half.
    const QByteArray pairAtTheBound = QByteArray(HtmlText::kMaxLength - 1, 'a') + "\xf0\x9f\x98\x80";
    const QString text = HtmlText::plainText(pairAtTheBound);
    EXPECT_EQ(text.size(), HtmlText::kMaxLength - 1);
    EXPECT_FALSE(text.back().isSurrogate());
}

} // namespace
