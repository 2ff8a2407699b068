// A rich-text item in the pane: HTML shown formatted (a long page imported on a worker while its
// text shows), RTF shown as its text, in the pane's colours in either appearance.
#include "PreviewFixture.h"

#include <UI/Design/Color.h>
#include <UI/Preview/PreviewWidgets.h>
#include <UI/Preview/RichTextPreview.h>

#include <QSignalSpy>
#include <QTextBlock>
#include <QThread>

namespace {

ClipboardItemPtr richItem(const QString& text, const QByteArray& richData) {
    NewClipboardItem content;
    content.type = ItemType::richText;
    content.plainText = text;
    content.richData = richData;
    return ClipboardItem::make(std::move(content));
}

bool hasBoldText(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text) && it.fragment().charFormat().fontWeight() == QFont::Bold)
                return true;
        }
    }
    return false;
}

class RichTextPreviewTest : public PreviewFixture {};

TEST_F(RichTextPreviewTest, HtmlShowsFormattedAndRtfAsItsText) {
    auto web = pane(richItem(QStringLiteral("Release notes: ship on Friday"),
                             "<meta charset='utf-8'><p><b>Release notes</b>: ship on <i>Friday</i></p>"));
    auto* rich = qobject_cast<RichTextPreview*>(web->content());
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->objectName(), QStringLiteral("richTextContent"));
    EXPECT_TRUE(rich->isFormatted()) << "a short page is formatted at once";
    EXPECT_TRUE(rich->isReadOnly());
    EXPECT_EQ(web->shownText(), QStringLiteral("Release notes: ship on Friday"));
    EXPECT_TRUE(hasBoldText(*rich->document(), QStringLiteral("Release notes")));
    EXPECT_EQ(web->findChild<QLabel*>(QStringLiteral("typeLabel"))->text(), QStringLiteral("Text"));

    // Rich data that opens as RTF (an office copy, or a row kept from before) is shown as its text.
    auto office = pane(richItem(QStringLiteral("Budget for May"), "{\\rtf1\\ansi {\\b Budget} for May}"));
    EXPECT_EQ(office->content()->objectName(), QStringLiteral("textContent"));
    EXPECT_EQ(office->shownText(), QStringLiteral("Budget for May"));
}

// Importing grows with the page: a long one is imported on a worker while its text shows, and only
// its start is formatted.
TEST_F(RichTextPreviewTest, ALongPageIsFormattedOnAWorkerWhileItsTextShows) {
    const QString sentence = QStringLiteral("A sentence of a long report about the quarter.\n");
    QString text;
    QByteArray html = "<h1>Report</h1>";
    while (text.size() < 2 * PreviewWidgets::kTextLimit) {
        text += sentence;
        html += "<p><b>A sentence</b> of a long report about the quarter.</p>";
    }
    ASSERT_GT(html.size(), RichTextPreview::kInlineImportLimit);
    auto shown = pane(richItem(text, html));
    auto* rich = qobject_cast<RichTextPreview*>(shown->content());
    ASSERT_NE(rich, nullptr);
    EXPECT_FALSE(rich->isFormatted());
    const QString meanwhile = shown->shownText();
    EXPECT_TRUE(meanwhile.startsWith(sentence.repeated(3))) << "the plain text meanwhile";
    EXPECT_EQ(meanwhile.size(), RichTextPreview::kCharacterLimit + 2)
        << "cut as the formatted text, with \"\n…\"";

    QSignalSpy formatted(rich, &RichTextPreview::formatted);
    ASSERT_TRUE(rich->isFormatted() || formatted.wait(20000));
    EXPECT_EQ(rich->document()->thread(), QThread::currentThread());
    EXPECT_TRUE(hasBoldText(*rich->document(), QStringLiteral("A sentence")));
    const QString formattedText = shown->shownText();
    EXPECT_TRUE(formattedText.startsWith(QStringLiteral("Report\nA sentence")));
    EXPECT_TRUE(formattedText.endsWith(u'…'));
    EXPECT_EQ(formattedText.size(), RichTextPreview::kCharacterLimit + 1);
}

// The page's own colours are gone, so its text takes the pane's colour in either appearance.
TEST_F(RichTextPreviewTest, TextTakesThePanesColourInEitherAppearance) {
    const ClipboardItemPtr item =
        richItem(QStringLiteral("dark words on a white page"),
                 "<body style=\"background:#ffffff\"><p style=\"color:#111111\">dark words <span "
                 "style=\"background:#fff\">on a white page</span></p></body>");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        auto shown = pane(item);
        auto* rich = qobject_cast<RichTextPreview*>(shown->content());
        ASSERT_NE(rich, nullptr);
        const QS::Color::Scheme scheme = dark ? QS::Color::Scheme::Dark : QS::Color::Scheme::Light;
        EXPECT_EQ(rich->palette().color(QPalette::Text), QS::Color::label(scheme));
        for (QTextBlock block = rich->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        }
    }
}

} // namespace
