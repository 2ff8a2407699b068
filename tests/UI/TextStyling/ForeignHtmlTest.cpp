// HTML from other programs made safe to show: nothing it names is loaded, its pictures and colours
// are left out, its sizes bounded, its length cut.
#include <UI/TextStyling/ForeignHtml.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TextStyling::importForeignHtml;

// Every character format of the document's text, with the text it applies to.
void forEachFragment(const QTextDocument& document,
                     const std::function<void(const QString&, const QTextCharFormat&)>& visit) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            visit(it.fragment().text(), it.fragment().charFormat());
    }
}

QTextCharFormat formatOf(const QTextDocument& document, const QString& text) {
    QTextCharFormat found;
    forEachFragment(document, [&](const QString& fragment, const QTextCharFormat& format) {
        if (fragment.contains(text))
            found = format;
    });
    return found;
}

TEST(ForeignHtmlTest, KeepsTheStructureAndTheCharacterStyles) {
    const auto document = importForeignHtml(
        "<meta charset='utf-8'><h1>Plan</h1><p><b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> "
        "<a href=\"https://example.org\">link</a> <code>code()</code></p><ul><li>one</li><li>two</li></ul>"
        "<table><tr><td>cell</td><td>zażółć</td></tr></table>",
        1000);
    const QString text = document->toPlainText();
    for (const char* part :
         {"Plan", "bold", "italic", "under", "struck", "link", "code()", "one", "two", "cell", "zażółć"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_EQ(formatOf(*document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(*document, "italic").fontItalic());
    EXPECT_TRUE(formatOf(*document, "under").fontUnderline());
    EXPECT_TRUE(formatOf(*document, "struck").fontStrikeOut());
    EXPECT_TRUE(formatOf(*document, "link").isAnchor());
    EXPECT_EQ(formatOf(*document, "link").anchorHref(), QStringLiteral("https://example.org"));
    EXPECT_TRUE(document->begin().blockFormat().hasProperty(QTextFormat::HeadingLevel));
    int listItems = 0;
    int tables = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        listItems += block.textList() ? 1 : 0;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable*>(frame) ? 1 : 0;
    EXPECT_EQ(listItems, 2);
    EXPECT_EQ(tables, 1);
}

// A page's colours were chosen for its own background: in our light or dark look they could be
// unreadable, so the text takes the view's colours. Sizes stay within bounds.
TEST(ForeignHtmlTest, LeavesOutColoursAndBoundsFontSizes) {
    const auto document = importForeignHtml(
        "<body bgcolor=\"#000000\"><p style=\"background-color:#ffffff\"><span style=\"color:#101010; "
        "background:#fafafa\">dark on light</span> <font color=\"red\">red</font> "
        "<span style=\"font-size:900px\">huge</span> <span style=\"font-size:1px\">tiny</span> "
        "<span style=\"font-size:200pt\">points</span> <span style=\"font-size:20px\">twenty</span></p>"
        "<table bgcolor=\"#202020\" style=\"background-image:url(file:///etc/x.png)\"><tr>"
        "<td bgcolor=\"#ff0000\">cell</td></tr></table><ul style=\"color:#00ff00\"><li>bullet</li></ul>",
        1000);
    auto withoutColour = [](const QTextFormat& format) {
        return !format.hasProperty(QTextFormat::ForegroundBrush) &&
               !format.hasProperty(QTextFormat::BackgroundBrush) &&
               !format.hasProperty(QTextFormat::BackgroundImageUrl);
    };
    forEachFragment(*document, [&](const QString& text, const QTextCharFormat& format) {
        EXPECT_TRUE(withoutColour(format)) << text.toStdString();
    });
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        EXPECT_TRUE(withoutColour(block.blockFormat())) << block.text().toStdString();
        EXPECT_TRUE(withoutColour(block.charFormat())) << block.text().toStdString();
    }
    EXPECT_TRUE(withoutColour(document->rootFrame()->frameFormat()));
    auto* table = qobject_cast<QTextTable*>(document->rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(withoutColour(table->frameFormat()));
    EXPECT_TRUE(withoutColour(table->cellAt(0, 0).format()));

    EXPECT_EQ(formatOf(*document, "huge").intProperty(QTextFormat::FontPixelSize),
              TextStyling::kLargestForeignFontPixels);
    EXPECT_EQ(formatOf(*document, "tiny").intProperty(QTextFormat::FontPixelSize),
              TextStyling::kSmallestForeignFontPixels);
    EXPECT_DOUBLE_EQ(formatOf(*document, "points").fontPointSize(),
                     TextStyling::kLargestForeignFontPixels * 0.75);
    EXPECT_EQ(formatOf(*document, "twenty").intProperty(QTextFormat::FontPixelSize), 20);
}

// Whatever the HTML names, nothing is read: not a picture or a style sheet on this computer, and
// nothing from the network. Pictures are left out.
TEST(ForeignHtmlTest, LoadsNothingItNamesAndDropsPictures) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("local.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString styles = dir.filePath(QStringLiteral("styles.css"));
    QFile css(styles);
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("p { font-weight: bold; font-style: italic }");
    css.close();
    const QByteArray local = QUrl::fromLocalFile(picture).toEncoded();
    const QByteArray html = "<link rel=\"stylesheet\" href=\"" + QUrl::fromLocalFile(styles).toEncoded() +
                            "\"><style>@import url(\"" + QUrl::fromLocalFile(styles).toEncoded() +
                            "\");</style>"
                            "<p>before <img src=\"" +
                            local + "\" width=\"4000\" height=\"4000\"> <img src=\"" + picture.toUtf8() +
                            "\"> <img src=\"https://example.org/p.png\"> <img "
                            "src=\"data:image/png;base64,iVBORw0KGgo=\"> after</p>";

    TextStyling::ResourceFreeDocument bare;
    bare.setHtml(QString::fromUtf8(html));
    // Asked for directly, the document still gives nothing.
    EXPECT_FALSE(bare.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
    EXPECT_FALSE(bare.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(styles)).isValid());

    const auto document = importForeignHtml(html, 1000);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("before     after"));
    forEachFragment(*document, [](const QString& text, const QTextCharFormat& format) {
        EXPECT_FALSE(format.isImageFormat());
        EXPECT_NE(format.fontWeight(), QFont::Bold) << "the style sheet was read for " << text.toStdString();
        EXPECT_FALSE(format.fontItalic());
    });
}

// Pages link style sheets and icons in their head; Qt would hide the text after such a link.
TEST(ForeignHtmlTest, TextAfterALinkTagIsShown) {
    const auto document = importForeignHtml(
        "<html><head><LINK rel=\"icon\" href=\"favicon.ico\"><link/></head><body><p>first <b>bold</b><link "
        "rel=\"next\" href=\"2.html\">second</p><p>third <linked>fourth</linked></p></body></html>",
        1000);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("first boldsecond\nthird fourth"));
}

TEST(ForeignHtmlTest, ShowsOnlyTheStartOfALongText) {
    // Text beyond the limit goes, followed by an ellipsis.
    const QByteArray paragraph = "<p>" + QByteArray("word ").repeated(20) + "</p>";
    const auto cut = importForeignHtml(paragraph.repeated(100), 500);
    EXPECT_EQ(cut->characterCount() - 1, 501);
    EXPECT_TRUE(cut->toPlainText().endsWith(u'…'));

    // Of markup heavy with styles, only the start is read, however much text it would give.
    const QByteArray styled =
        "<span style=\"font-family:Georgia, serif; font-size:16px; color:#333\">x</span>";
    const QByteArray heavy = styled.repeated(200000);
    const auto start = importForeignHtml(heavy, 1000);
    const QString shown = start->toPlainText();
    EXPECT_TRUE(shown.endsWith(u'…'));
    EXPECT_LE(shown.size(), 1001);
    EXPECT_GT(shown.size(), 100);

    // A text within the limit stays whole.
    EXPECT_EQ(importForeignHtml(paragraph, 500)->toPlainText(), QString::fromLatin1("word ").repeated(20));
}

// The letters (not spaces or separators) of the document's first `limit` positions.
QString lettersBefore(const QTextDocument& document, int limit) {
    QString letters;
    for (int at = 0; at < limit; ++at) {
        const QChar c = document.characterAt(at);
        if (!c.isSpace() && c != QChar::ParagraphSeparator && c != QChar::LineSeparator &&
            c != QChar(QChar::ObjectReplacementCharacter) && c.category() != QChar::Other_Format &&
            c.unicode() != 0xfdd0 && c.unicode() != 0xfdd1)
            letters += c;
    }
    return letters;
}

// Cut anywhere, in a table's cell, in a table inside a cell, or after a table, a long text keeps
// all it had before the cut; a cut inside a table never takes the table with it.
TEST(ForeignHtmlTest, ACutInsideATableKeepsWhatCameBefore) {
    const QByteArray html =
        "<p>intro words</p><table><tr><td>alpha beta</td><td>gamma<table><tr><td>inner one</td>"
        "<td rowspan=2>inner two</td></tr><tr><td>inner three</td></tr></table>after inner</td></tr>"
        "<tr><td colspan=2>delta</td></tr><tr><td>epsilon</td><td>zeta</td></tr></table><p>omega end</p>";
    const auto whole = importForeignHtml(html, 100000);
    const int length = whole->characterCount() - 1;
    for (int limit = 1; limit < length; ++limit) {
        SCOPED_TRACE(limit);
        const auto cut = importForeignHtml(html, limit);
        // The ellipsis ends the text, maybe inside a table's cell.
        QString shown = cut->toPlainText().trimmed();
        ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
        shown.chop(1);
        shown.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(shown, lettersBefore(*whole, limit));
    }
}

} // namespace
