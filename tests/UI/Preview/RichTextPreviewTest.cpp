// A rich-text item in the pane: HTML shown formatted (imported and tried on a worker while its text
// shows, kept as text when its layout costs too much), RTF shown as its text, in the pane's colours
// in either appearance; the documents made on workers end on the threads that own them.
#include "PreviewFixture.h"

#include <HostileHtml.h>

#include <UI/Design/Color.h>
#include <UI/Preview/PreviewPresentation.h>
#include <UI/Preview/PreviewWidgets.h>
#include <UI/Preview/RichTextPreview.h>

#include <UI/TextStyling/ForeignHtml.h>

#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QThread>

#include <chrono>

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

// Waits (with a generous deadline) until the worker is done with the preview.
bool settles(RichTextPreview& rich) {
    return rich.isSettled() || QSignalSpy(&rich, &RichTextPreview::settled).wait(20000);
}

TEST_F(RichTextPreviewTest, HtmlShowsFormattedAndRtfAsItsText) {
    auto web = pane(richItem(QStringLiteral("Release notes: ship on Friday"),
                             "<meta charset='utf-8'><p><b>Release notes</b>: ship on <i>Friday</i></p>"));
    auto* rich = qobject_cast<RichTextPreview*>(web->content());
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->objectName(), QStringLiteral("richTextContent"));
    ASSERT_TRUE(settles(*rich));
    EXPECT_TRUE(rich->isFormatted());
    EXPECT_TRUE(rich->isReadOnly());
    EXPECT_EQ(web->shownText(), QStringLiteral("Release notes: ship on Friday"));
    EXPECT_TRUE(hasBoldText(*rich->document(), QStringLiteral("Release notes")));
    EXPECT_EQ(web->findChild<QLabel*>(QStringLiteral("typeLabel"))->text(), QStringLiteral("Text"));

    // Rich data that opens as RTF (an office copy, or a row kept from before) is shown as its text.
    auto office = pane(richItem(QStringLiteral("Budget for May"), "{\\rtf1\\ansi {\\b Budget} for May}"));
    EXPECT_EQ(office->content()->objectName(), QStringLiteral("textContent"));
    EXPECT_EQ(office->shownText(), QStringLiteral("Budget for May"));
}

// Importing grows with the page: it is imported on a worker while its text shows, and only its
// start is formatted. (Whether its layout fits the budget depends on the machine: the budget is
// lifted here.)
TEST_F(RichTextPreviewTest, ALongPageIsFormattedOnAWorkerWhileItsTextShows) {
    const QString sentence = QStringLiteral("A sentence of a long report about the quarter.\n");
    QString text;
    QByteArray html = "<h1>Report</h1>";
    while (text.size() < 2 * PreviewWidgets::kTextLimit) {
        text += sentence;
        html += "<p><b>A sentence</b> of a long report about the quarter.</p>";
    }
    auto rich = std::make_unique<RichTextPreview>(
        text, html, nullptr,
        RichTextPreview::Formatting{TextStyling::importForeignHtml, std::chrono::hours(1)});
    rich->resize(480, 400);
    rich->show();
    EXPECT_FALSE(rich->isFormatted());
    const QString meanwhile = rich->toPlainText();
    EXPECT_TRUE(meanwhile.startsWith(sentence.repeated(3))) << "the plain text meanwhile";
    EXPECT_EQ(meanwhile.size(), RichTextPreview::kCharacterLimit + 2)
        << "cut as the formatted text, with \"\n…\"";

    ASSERT_TRUE(settles(*rich));
    ASSERT_TRUE(rich->isFormatted());
    EXPECT_EQ(rich->document()->thread(), QThread::currentThread());
    EXPECT_TRUE(hasBoldText(*rich->document(), QStringLiteral("A sentence")));
    const QString formattedText = rich->toPlainText();
    EXPECT_TRUE(formattedText.startsWith(QStringLiteral("Report\nA sentence")));
    EXPECT_TRUE(formattedText.endsWith(u'…'));
    EXPECT_EQ(formattedText.size(), RichTextPreview::kCharacterLimit + 1);
}

// Markup nested a hundred thousand deep, or with a style of a megabyte, shows its text flatter
// (before, only the ellipsis of a cut showed, the text lying beyond the markup read); where even the
// text lies beyond what is read, the plain text offered beside the HTML stays. (Whether a layout
// fits the budget depends on the machine: the budget is lifted here.)
TEST_F(RichTextPreviewTest, ExtremeMarkupShowsItsTextFlatterOrTheTextBesideIt) {
    struct Case {
        HostileHtml::Document page;
        bool formatted;
    };
    const Case cases[] = {
        {HostileHtml::nestedElements("div", 100000), true},
        {HostileHtml::nestedElements("span", 100000), true},
        {HostileHtml::hugeStyleAttribute(1024 * 1024), true},
        {HostileHtml::nestedElements("div", 2000000), false},
    };
    const RichTextPreview::Formatting formatting{TextStyling::importForeignHtml, std::chrono::hours(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.name.toStdString());
        const QString text = c.page.words.join(u' ');
        RichTextPreview rich(text, c.page.html, nullptr, formatting);
        ASSERT_TRUE(settles(rich));
        EXPECT_EQ(rich.isFormatted(), c.formatted);
        EXPECT_EQ(rich.toPlainText().simplified(), text);
    }
}

// Until the formatted page comes, or for good when it costs too much, the item's text shows, all of
// it up to the limit, in lines the view lays out cheaply: a line without spaces is broken where it
// grows too long, a line with spaces at a space.
TEST_F(RichTextPreviewTest, ThePlainTextShowsInShortLines) {
    QString words;
    while (words.size() < 3 * RichTextPreview::kLongestLine)
        words += QStringLiteral("word ");
    const QString cases[] = {QString(50000, u'x'), words.trimmed(), QStringLiteral("short\n") + words,
                             QString(3000, u'y') + QStringLiteral("\n") +
                                 QString::fromUtf8("😀").repeated(3000)};
    const RichTextPreview::Formatting plain{TextStyling::importForeignHtml, std::chrono::nanoseconds(0)};
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(20).toStdString());
        RichTextPreview rich(text, "<p>" + text.toUtf8() + "</p>", nullptr, plain);
        const QString shown = rich.toPlainText();
        for (const QString& line : shown.split(u'\n'))
            EXPECT_LE(line.size(), RichTextPreview::kLongestLine);
        EXPECT_FALSE(shown.contains(QChar(QChar::ReplacementCharacter))) << "a pair of surrogates was split";
        // All that the pane's other text views show of it (whose lines and length are capped alike).
        QString letters = shown;
        QString expected = PreviewPresentation::cappedLines(
            PreviewPresentation::capped(text, RichTextPreview::kCharacterLimit), PreviewWidgets::kLineLimit);
        letters.remove(QRegularExpression(QStringLiteral("\\s")));
        expected.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(letters == expected) << "text lost";
        ASSERT_TRUE(settles(rich));
        EXPECT_FALSE(rich.isFormatted());
        EXPECT_EQ(rich.toPlainText(), shown);
    }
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
        ASSERT_TRUE(settles(*rich));
        ASSERT_TRUE(rich->isFormatted());
        const QS::Color::Scheme scheme = dark ? QS::Color::Scheme::Dark : QS::Color::Scheme::Light;
        EXPECT_EQ(rich->palette().color(QPalette::Text), QS::Color::label(scheme));
        for (QTextBlock block = rich->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        }
    }
}

// Where the documents made for previews end: the thread that owns a document must be the one that
// deletes it (Qt's rule for every object), whether the preview closes before its document comes,
// after it shows, or the document stays with the worker for its cost.
TEST_F(RichTextPreviewTest, EachDocumentEndsOnTheThreadThatOwnsIt) {
    struct Ends {
        QMutex mutex;
        int count = 0;
        int offTheOwningThread = 0;
        QThread* lastThread = nullptr;
    };
    struct Case {
        const char* what;
        bool closesFirst;
        std::chrono::nanoseconds budget;
        bool formatted;
    };
    const Case cases[] = {
        {"the preview closes while the worker imports", true, std::chrono::hours(1), false},
        {"the formatted document shows, then the preview closes", false, std::chrono::hours(1), true},
        {"a document too costly to lay out stays with the worker", false, std::chrono::nanoseconds(0), false},
    };
    const QString text = QStringLiteral("Release notes for Friday");
    const QByteArray html = "<p><b>Release notes</b> for <i>Friday</i></p>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ends = std::make_shared<Ends>();
        // The worker waits at the gate once it has begun the import.
        auto begun = std::make_shared<QSemaphore>(0);
        auto gate = std::make_shared<QSemaphore>(c.closesFirst ? 0 : 1);
        RichTextPreview::Formatting formatting{
            [ends, begun, gate](const QByteArray& markup, qsizetype limit) {
                begun->release();
                gate->acquire();
                std::unique_ptr<QTextDocument> document = TextStyling::importForeignHtml(markup, limit);
                QObject::connect(document.get(), &QObject::destroyed, [ends](QObject* object) {
                    QMutexLocker lock(&ends->mutex);
                    ++ends->count;
                    ends->lastThread = QThread::currentThread();
                    if (object->thread() && object->thread() != QThread::currentThread())
                        ++ends->offTheOwningThread;
                });
                return document;
            },
            c.budget};
        auto rich = std::make_unique<RichTextPreview>(text, html, nullptr, formatting);
        rich->resize(480, 400);
        rich->show();
        if (c.closesFirst) {
            ASSERT_TRUE(begun->tryAcquire(1, 20000));
            rich.reset();
            gate->release();
        } else {
            ASSERT_TRUE(settles(*rich));
            EXPECT_EQ(rich->isFormatted(), c.formatted);
            EXPECT_EQ(rich->toPlainText(), text);
            EXPECT_EQ(hasBoldText(*rich->document(), QStringLiteral("Release notes")), c.formatted);
            rich.reset();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QMutexLocker lock(&ends->mutex);
                return ends->count == 1;
            },
            20000));
        QMutexLocker lock(&ends->mutex);
        EXPECT_EQ(ends->offTheOwningThread, 0);
        if (c.formatted) {
            EXPECT_EQ(ends->lastThread, QThread::currentThread());
        }
    }
}

} // namespace
