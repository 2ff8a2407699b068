// Markup from other programs kept, before Qt reads it, within bounds that make its layout cheap,
// whatever it nests or repeats, and with all its text; ordinary markup comes through as it was.
#include <HostileHtml.h>
#include <UI/TextStyling/BoundedHtml.h>
#include <UI/TextStyling/ForeignHtml.h>

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TextStyling::boundedHtml;
using TextStyling::HtmlBounds;

// As many characters as the preview formats.
constexpr qsizetype kCharacterLimit = 20000;

// What the cost of a document's layout grows with.
struct Shape {
    int tableDepth = 0;
    // Every table's rows × columns, four times for every table around it.
    qint64 weighedCells = 0;
    // Every table's text, twice for every table around it.
    qint64 weighedCharacters = 0;
    int longestBlock = 0;
    int mostFragmentsInABlock = 0;
    qreal deepestIndent = 0;
};

void measureTables(const QTextFrame& frame, int depth, Shape& shape) {
    for (const QTextFrame* child : frame.childFrames()) {
        int childDepth = depth;
        if (const auto* table = qobject_cast<const QTextTable*>(child)) {
            childDepth = depth + 1;
            shape.tableDepth = std::max(shape.tableDepth, childDepth);
            shape.weighedCells += (static_cast<qint64>(table->rows()) * table->columns()) << (2 * depth);
            shape.weighedCharacters += static_cast<qint64>(table->lastPosition() - table->firstPosition())
                                       << depth;
        }
        measureTables(*child, childDepth, shape);
    }
}

Shape shapeOf(const QTextDocument& document) {
    Shape shape;
    measureTables(*document.rootFrame(), 0, shape);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        shape.longestBlock = std::max(shape.longestBlock, block.length() - 1);
        int fragments = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            ++fragments;
        shape.mostFragmentsInABlock = std::max(shape.mostFragmentsInABlock, fragments);
        const QTextBlockFormat format = block.blockFormat();
        qreal indent = format.leftMargin() + format.indent() * document.indentWidth();
        if (const QTextList* list = block.textList())
            indent += list->format().indent() * document.indentWidth();
        shape.deepestIndent = std::max(shape.deepestIndent, indent);
    }
    return shape;
}

QStringList wordsOf(const QString& text) {
    return text.simplified().split(u' ', Qt::SkipEmptyParts);
}

// Every hostile document, imported as the preview imports it, comes out within the bounds, and
// with its text: all of it, or as much as the preview shows, in order, nothing left out between.
TEST(BoundedHtmlTest, HostileDocumentsComeOutBoundedWithAllTheirText) {
    const HtmlBounds bounds;
    for (const HostileHtml::Document& hostile : HostileHtml::documents()) {
        SCOPED_TRACE(hostile.name.toStdString());
        const auto document = TextStyling::importForeignHtml(hostile.html, kCharacterLimit);
        const Shape shape = shapeOf(*document);
        EXPECT_LE(shape.tableDepth, bounds.tableDepth);
        EXPECT_LE(shape.weighedCells, bounds.tableCells);
        EXPECT_LE(shape.weighedCharacters, bounds.tableCharacters);
        // A block broken an eighth after the limit at the latest, and the ellipsis.
        EXPECT_LE(shape.longestBlock, bounds.blockCharacters + bounds.blockCharacters / 8 + 1);
        // Each inline element starts and ends a piece at most.
        EXPECT_LE(shape.mostFragmentsInABlock, 2 * bounds.inlineElementsPerBlock + 2);
        EXPECT_LE(shape.deepestIndent, (bounds.indentDepth + 2) * document->indentWidth());

        // The ellipsis ends the text, maybe inside a table's cell.
        QString shown = document->toPlainText();
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        const bool cut = shown.endsWith(u'…');
        if (cut)
            shown.chop(1);
        const QStringList words = wordsOf(shown);
        ASSERT_FALSE(words.isEmpty());
        const QString shownLetters = words.join(QString());
        const QString allLetters = hostile.words.join(QString());
        qsizetype same = 0;
        while (same < shownLetters.size() && same < allLetters.size() &&
               shownLetters[same] == allLetters[same])
            ++same;
        EXPECT_EQ(same, shownLetters.size())
            << "not the document's text from "
            << shownLetters.mid(std::max<qsizetype>(0, same - 20), 60).toStdString();
        if (cut)
            EXPECT_GE(shown.size(), kCharacterLimit) << "cut before the preview's limit";
        else
            EXPECT_EQ(shownLetters.size(), allLetters.size()) << "text lost at the end";
        // Words stay apart, however their elements were laid out (all but the last, which the
        // limit may cut).
        const bool shortWords = std::all_of(hostile.words.begin(), hostile.words.end(),
                                            [](const QString& word) { return word.size() < 100; });
        if (shortWords) {
            const QSet<QString> known(hostile.words.begin(), hostile.words.end());
            for (qsizetype at = 0; at + 1 < words.size(); ++at)
                ASSERT_TRUE(known.contains(words[at])) << words[at].toStdString();
        }
    }
}

// Ordinary markup reaches Qt as it was written, every element closed where it ends; what Qt would
// misread or what shows nothing goes.
TEST(BoundedHtmlTest, OrdinaryMarkupComesThroughWellNested) {
    struct Case {
        const char* what;
        const char* html;
        const char* bounded;
    };
    const Case cases[] = {
        {"closed elements, attributes quoted alike",
         "<p class=x id='y' title=\"a 'b'\">a <B>bold</B> <a href=page.html>link</a></p>",
         "<p class=\"x\" id=\"y\" title=\"a 'b'\">a <b>bold</b> <a href=\"page.html\">link</a></p>"},
        {"paragraphs and list items ended by the next one",
         "<p>one<p>two<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl>",
         "<p>one</p><p>two<ul><li>a</li><li>b</li></ul><dl><dt>t</dt><dd>d</dd></dl></p>"},
        {"cells and rows ended by the next one, spans kept within 16",
         "<table><tr><td>a<td colspan=3>b<tr><th rowspan='100000'>c</table>",
         "<table><tr><td>a</td><td colspan=\"3\">b</td></tr><tr><th rowspan=\"16\">c</th></tr></table>"},
        {"an end tag without its element, or one inside a table for an element around it",
         "<div>x</span></p><table><tr><td>y</div></td></tr></table>z</div>",
         "<div>x<table><tr><td>y</td></tr></table>z</div>"},
        {"scripts, titles, comments, declarations, link and base left out",
         "<!DOCTYPE html><html><head><title>T</title><base href=x><link rel=icon href=i.png><script>if (a<b) "
         "x()</script><style>p { margin: 0 }</style></head><body><!-- note --><?php x ?>text</body></html>",
         "<html><head><style>p { margin: 0 }</style></head><body>text</body></html>"},
        {"a lone < and self-closed elements", "a < b <3 c<br/>d<span/>e<img src=x.png/>",
         "a &lt; b &lt;3 c<br>d<span></span>e<img src=\"x.png/\">"},
        {"unknown elements kept, Office's marks too", "<p>a<o:p></o:p><custom-tag x=1>b</custom-tag></p>",
         "<p>a<o:p></o:p><custom-tag x=\"1\">b</custom-tag></p>"},
        {"a tag cut off by the end of the markup", "<p>text</p><span style=\"color:", "<p>text</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boundedHtml(QString::fromUtf8(c.html)), QString::fromUtf8(c.bounded));
    }
}

// Past each bound the markup gets flatter, never shorter of text (but for the bound of its length):
// tables become a block per row with the cells apart, deep lists and quotes plain blocks, extra
// spans unstyled text, long blocks broken in two, long attributes left out.
TEST(BoundedHtmlTest, BeyondEachBoundTheMarkupGetsFlatter) {
    HtmlBounds small;
    small.tableDepth = 1;
    small.indentDepth = 1;
    small.inlineElementsPerBlock = 2;
    small.blockCharacters = 16;
    small.elementDepth = 6;
    small.attributeCharacters = 32;
    struct Case {
        const char* what;
        const char* html;
        const char* bounded;
    };
    const Case cases[] = {
        {"a table inside a table",
         "<table><tr><td><table><tr><th>h</th><td>a</td></tr><tr><td>b</td></tr></table></td></tr></table>",
         "<table><tr><td><div><div><b>h</b> "
         "<span>a</span></div><div><span>b</span></div></div></td></tr></table>"},
        {"a list inside a list", "<ul><li>a<ul><li>b</li></ul></li></ul>",
         "<ul><li>a<div><div>b</div></div></li></ul>"},
        {"spans beyond two in a block", "<p><b>1</b><i>2</i><u>3</u></p><p><u>4</u></p>",
         "<p><b>1</b><i>2</i>3</p><p><u>4</u></p>"},
        {"a long block, at the next space or a little on",
         "<p>aaaa bbbb cccc dddd eeee</p><p>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</p>",
         "<p>aaaa bbbb cccc dddd<div></div> "
         "eeee</p><p>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx<div></div>xxxxxxxx</p>"},
        {"elements deeper than six, their blocks apart",
         "<div><div><div><div><div><div><div>a</div><div>b</div></div></div></div></div></div></div>",
         "<div><div><div><div><div><div> a b </div></div></div></div></div></div>"},
        {"attributes beyond 32 characters in a tag",
         "<p><span style=\"color:red\" title=\"a title far too long to keep\" lang=en>a</span></p>",
         "<p><span style=\"color:red\" lang=\"en\">a</span></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boundedHtml(QString::fromUtf8(c.html), small), QString::fromUtf8(c.bounded));
    }

    // A table holding more text than the tables may becomes blocks; a small table inside it stays.
    HtmlBounds littleText;
    littleText.tableCharacters = 10;
    EXPECT_EQ(
        boundedHtml(u"<table><tr><td>twelve chars<table><tr><td>in</td></tr></table></td></tr></table>",
                    littleText),
        QStringLiteral("<div><div><span>twelve chars<table><tr><td>in</td></tr></table></span></div></div>"));

    // Markup cut at its bound of characters ends in the text cut short, every element closed; what
    // stays within the bound is not cut.
    HtmlBounds cutShort;
    cutShort.markupCharacters = 20;
    bool cut = false;
    EXPECT_EQ(boundedHtml(u"<p>one two three four five six</p><p>seven</p>", cutShort, &cut),
              QStringLiteral("<p>one two three fou</p>"));
    EXPECT_TRUE(cut);
    EXPECT_EQ(boundedHtml(u"<p>one</p>", cutShort, &cut), QStringLiteral("<p>one</p>"));
    EXPECT_FALSE(cut);

    // Elements nested deeper than the open elements kept track of are closed by their own end tags:
    // the text after them is back at the top.
    const QString deep = QStringLiteral("<div>").repeated(5000) + QStringLiteral("a") +
                         QStringLiteral("</div>").repeated(5000) + QStringLiteral("<p>b</p>");
    const QString bounded = boundedHtml(deep);
    EXPECT_EQ(bounded.count(QStringLiteral("<div>")), HtmlBounds().elementDepth);
    EXPECT_EQ(bounded.count(QStringLiteral("</div>")), HtmlBounds().elementDepth);
    EXPECT_TRUE(bounded.endsWith(QStringLiteral("</div><p>b</p>"))) << bounded.right(40).toStdString();

    // The broken block keeps its styles in both halves.
    QTextDocument document;
    document.setHtml(boundedHtml(u"<p><b>aaaa bbbb cccc dddd eeee ffff</b></p>", small));
    ASSERT_EQ(document.blockCount(), 2);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.begin().fragment().charFormat().fontWeight(), QFont::Bold)
            << block.text().toStdString();
        EXPECT_LE(block.length() - 1, 16 + 16);
    }
}

} // namespace
