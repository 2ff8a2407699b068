// The values the previews derive from an item's fields, as tables over the kinds, and the limits
// that keep a link or a huge text from doing harm.
#include <UI/Preview/PreviewPresentation.h>
#include <UI/Preview/PreviewWidgets.h>

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace PreviewPresentation;

// Only typeRaw and plainText lack defaults, so a case can brace-initialise just those two and
// leave OCR text and language empty.
struct Fields {
    QString typeRaw;
    std::optional<QString> plainText;
    std::optional<QString> ocrText = {};
    std::optional<QString> language = {};
};

// Builds a record with a fresh random id, copies the four fields into it and restores an item from
// it, so each item in the tests is built through ClipboardItem::restore; record fields not set
// here keep the record's defaults.
ClipboardItemPtr make(const Fields& fields) {
    ClipboardItemRecord record;
    record.id = QUuid::createUuid();
    record.typeRaw = fields.typeRaw;
    record.plainText = fields.plainText;
    record.ocrText = fields.ocrText;
    record.detectedLanguage = fields.language;
    return ClipboardItem::restore(record);
}

// A heading and two list lines: the cases that expect a markdown source expect exactly this text
// back.
const QString kMarkdown = QStringLiteral("# Notes\n\n- first\n- second\n");

// Each case gives the item's fields, whether it is being edited, and then the expected markdown
// source, toggle, editability and type label. The table shows that a source alone does not bring
// the toggle: editing hides it, and the image's OCR markdown has a source but neither toggle nor
// editing.
TEST(PreviewPresentation, DerivedValuesOverEveryKind) {
    struct Case {
        const char* name;
        Fields fields;
        bool editing;
        std::optional<QString> source;
        bool toggle;
        bool editable;
        QString label;
    };
    // Has no markdown markers, so as text it yields no source, yet as code whose language is "md"
    // it does.
    const QString sentence = QStringLiteral("A plain sentence about lunch.");
    // Given as the image case's OCR text, with no plain text.
    const QString scan = QStringLiteral("# Scan\n\n- one\n- two");
    const std::vector<Case> cases = {
        {"markdown text", {"text", kMarkdown}, false, kMarkdown, true, true, "Text"},
        {"while editing", {"text", kMarkdown}, true, kMarkdown, false, true, "Text"},
        {"plain text", {"text", sentence}, false, std::nullopt, false, true, "Text"},
        {"blank text", {"text", QStringLiteral(" \n\t ")}, false, std::nullopt, false, true, "Text"},
        {"rich text", {"richText", kMarkdown}, false, kMarkdown, true, true, "Text"},
        {"code named markdown",
         {"code", sentence, {}, QStringLiteral("md")},
         false,
         sentence,
         true,
         true,
         "Code"},
        {"code",
         {"code", QStringLiteral("int x = 1;"), {}, QStringLiteral("cpp")},
         false,
         std::nullopt,
         false,
         true,
         "Code"},
        {"image with markdown text", {"image", std::nullopt, scan}, false, scan, false, false, "Image"},
        {"link",
         {"url", QStringLiteral("https://example.org/# not a heading")},
         false,
         std::nullopt,
         false,
         true,
         "Link"},
        {"file", {"file", QStringLiteral("/home/anna/notes.md")}, false, std::nullopt, false, false, "File"},
        {"colour", {"color", QStringLiteral("#FF8800")}, false, std::nullopt, false, true, "Color"},
        {"snippet", {"snippet", kMarkdown}, false, kMarkdown, true, true, "Snippet"},
        {"unknown kind reads as text", {"hologram", kMarkdown}, false, kMarkdown, true, true, "Text"},
        {"no text at all", {"text", std::nullopt}, false, std::nullopt, false, false, "Text"},
    };
    // SCOPED_TRACE puts the case name into every failure message of this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardItemPtr item = make(c.fields);
        EXPECT_EQ(markdownSource(*item), c.source);
        EXPECT_EQ(canShowMarkdownToggle(*item, c.editing), c.toggle);
        // isEditable takes a pointer, which is why the null case can be checked once, after the
        // loop.
        EXPECT_EQ(isEditable(item.get()), c.editable);
        EXPECT_EQ(typeLabel(item->type()), c.label);
    }
    EXPECT_FALSE(isEditable(nullptr));
}

TEST(PreviewPresentation, QuickLookTitles) {
    // 100 units, so the expected title is its first 60.
    const QString hundred = QString(100, u'x');
    // Sixty families of four joined by zero-width joiners, then more: sixty characters, 660 units.
    QString families;
    // Seventy families are appended so the text runs past the 60-character cut. Each family is
    // four surrogate pairs and three joiners, 11 units, so 60 characters end at unit 660.
    for (int i = 0; i < 70; ++i)
        families += QStringLiteral("👨‍👩‍👧‍👦");
    // The snippet with a title is built by hand and checked after the loop, since Fields has no
    // title field.
    ClipboardItemRecord snippet;
    snippet.typeRaw = QStringLiteral("snippet");
    snippet.plainText = QStringLiteral("Kind regards");
    snippet.snippetTitle = QStringLiteral("Sign-off");
    // Per the table, an image is titled by its kind, not its OCR text; a link is titled by its
    // text, or "Link" without one; a blank text falls back to "Preview"; a code title keeps its
    // leading spaces; and titles stop at 60 characters.
    const struct {
        const char* name;
        Fields fields;
        QString title;
    } cases[] = {
        {"image", {"image", std::nullopt, QStringLiteral("Invoice")}, "Image"},
        {"link with text", {"url", QStringLiteral("https://example.org")}, "https://example.org"},
        {"link without text", {"url", std::nullopt}, "Link"},
        {"snippet without title", {"snippet", QStringLiteral("Kind regards")}, "Snippet"},
        {"text with a blank title", {"text", QStringLiteral("  \n\t\n")}, "Preview"},
        {"first non-blank line", {"code", QStringLiteral("\n\n  int main() {\n}")}, "  int main() {"},
        {"long title", {"text", hundred}, hundred.left(60)},
        {"characters, not code units", {"text", families}, families.left(60 * 11)},
        {"first line of megabytes",
         {"text", QString(3'000'000, u'y') + QStringLiteral("\nnext")},
         QString(60, u'y')},
        // Bounded as the list row's title: a first line past the scan is not looked for.
        {"first line only far into the text",
         {"text", QString(ClipboardItem::kTitleScanLimit + 10, u'\n') + QStringLiteral("late")},
         "Preview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quickLookTitle(*make(c.fields)), c.title);
    }
    // A snippet's own title wins over its text, which the untitled snippet in the table shows as
    // "Snippet".
    EXPECT_EQ(quickLookTitle(*ClipboardItem::restore(snippet)), QStringLiteral("Sign-off"));
}

// Only web and mail links open: a copied text must not start a program through its own scheme.
TEST(PreviewPresentation, OnlyWebAndMailLinksOpen) {
    // Per the table, only http, https and mailto open, in any letter case, and only with something
    // after the scheme.
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"https://www.debian.org/releases/", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/Path", true},
        {"mailto:anna@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vscode://file/home/anna/.bashrc", false},
        {"steam://run/570", false},
        {"ssh://build.example.org", false},
        {"http://", false},
        {"mailto:", false},
        {"just some words", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = openableLink(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.opens);
        if (url) {
            // The comparison is made in lower case so that the upper-case link passes whatever
            // case the returned URL gives its scheme and host.
            EXPECT_EQ(url->toString().toLower(), QString::fromUtf8(c.text).toLower());
        }
    }
}

// capped(text, n) keeps n characters and, only when something was cut, appends a line break and an
// ellipsis.
TEST(PreviewPresentation, TextsAreCutAfterTheirLimitInCharacters) {
    // A thumbs-up and a skin-tone modifier: two code points, four units, one character.
    const QString thumbs = QStringLiteral("👍🏽");
    EXPECT_EQ(capped(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(capped(QStringLiteral("abcd"), 3), QStringLiteral("abc\n…"));
    EXPECT_EQ(capped(thumbs.repeated(3), 3), thumbs.repeated(3)) << "a skin-toned emoji is one character";
    EXPECT_EQ(capped(thumbs.repeated(4), 3), thumbs.repeated(3) + QStringLiteral("\n…"));
    EXPECT_EQ(capped(QStringLiteral("a\r\nb"), 2), QStringLiteral("a\r\n\n…")) << "CR LF is one character";
    // An e with a combining acute counts as one character, so one leading character is both units.
    EXPECT_EQ(leadingCharacters(QStringLiteral("e\u0301te"), 1), QStringLiteral("e\u0301"));
    EXPECT_EQ(capped(QStringLiteral("abc\u0301d"), 3), QStringLiteral("abc\u0301\n…"))
        << "a mark after plain letters belongs to the last of them";
    // CR LF, a lone CR and the paragraph separator U+2029 each become one \n, while a \n stays as
    // it is.
    EXPECT_EQ(withPlainLineBreaks(QStringLiteral("a\r\nb\rc\u2029d\ne")), QStringLiteral("a\nb\nc\nd\ne"));

    // Each line on its own: a long line is laid out whole by a text view, however little shows.
    const struct {
        QString text;
        QString shown;
    } lines[] = {
        {QStringLiteral("abc\nxy\n"), QStringLiteral("abc\nxy\n")},
        {QStringLiteral("abcd"), QStringLiteral("abc…")},
        {QStringLiteral("abcd\nxy\n\nabcdef"), QStringLiteral("abc…\nxy\n\nabc…")},
        {QStringLiteral("xy\nabcd\n"), QStringLiteral("xy\nabc…\n")},
        {thumbs.repeated(4) + QStringLiteral("\nz"), thumbs.repeated(3) + QStringLiteral("…\nz")},
    };
    for (const auto& c : lines)
        EXPECT_EQ(cappedLines(c.text, 3), c.shown) << qPrintable(c.text);
}

// Texts that cost Qt's layout far more than their length says: a letter under a million marks,
// clusters of hundreds, lines of flags and joined emoji (each shaped for as long as a hundred
// letters), a word of a million letters. Each reaches a text view in lines it lays out at once,
// with its clusters cut and its length bounded, and an ordinary text only with its long lines
// broken at spaces.
TEST(PreviewPresentation, HostileTextsReachTheViewsInBoundedLines) {
    // A lone combining acute, repeated to build marks under one letter.
    const QString mark(1, QChar(0x0301));
    const QString flag = QStringLiteral("🇵🇱");
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // Words joined by spaces until at least 5000 units, so it must be broken into lines at spaces.
    QString paragraph;
    while (paragraph.size() < 5000)
        paragraph += QStringLiteral("words of a long paragraph ");
    // Per the expected starts, a cluster is cut to one letter and kLongestCluster - 1 marks, the
    // rest of its marks dropped. A line holds kLineCost / 32 flags or families, and a word with no
    // space is broken after kLineCost units.
    const struct {
        const char* name;
        QString text;
        // What the view shows first.
        QString start;
    } cases[] = {
        {"a letter under a million marks", QStringLiteral("a") + mark.repeated(1'000'000),
         QStringLiteral("a") + mark.repeated(kLongestCluster - 1)},
        {"letters under 200 marks each", (QStringLiteral("a") + mark.repeated(200) + u' ').repeated(5000),
         QStringLiteral("a") + mark.repeated(kLongestCluster - 1) + QStringLiteral(" a")},
        {"a line of 20000 flags", flag.repeated(20000), flag.repeated(kLineCost / 32) + u'\n' + flag},
        {"a line of 10000 joined families", family.repeated(10000), family.repeated(kLineCost / 32) + u'\n'},
        {"a word of a million letters", QString(1'000'000, u'x'), QString(kLineCost, u'x') + u'\n'},
        {"a paragraph", paragraph, paragraph.left(paragraph.lastIndexOf(u' ', kLineCost)) + u'\n'},
        {"a sentence", QStringLiteral("Lunch is at noon on Friday."),
         QStringLiteral("Lunch is at noon on Friday.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = PreviewWidgets::shownText(c.text);
        EXPECT_TRUE(shown.startsWith(c.start)) << qPrintable(shown.left(200));
        // The whole shown text stays within kTextCost plus two units.
        EXPECT_LE(shown.size(), kTextCost + 2);
        // Counts consecutive mark units, resetting at each non-mark, so no run may reach
        // kLongestCluster.
        qsizetype marks = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            marks = shown[i].isMark() ? marks + 1 : 0;
            ASSERT_LT(marks, kLongestCluster) << "a cluster of more than " << kLongestCluster << " units";
            // No high surrogate may be left without its low surrogate, so no cut splits a pair.
            ASSERT_FALSE(shown[i].isHighSurrogate() &&
                         (i + 1 == shown.size() || !shown[i + 1].isLowSurrogate()));
        }
        // Every line, including the last after any cut, stays within kLineCost units.
        for (const QString& line : shown.split(u'\n'))
            EXPECT_LE(line.size(), kLineCost);
    }
    // The paragraph loses no word: its lines end where spaces were.
    EXPECT_EQ(PreviewWidgets::shownText(paragraph).replace(u'\n', u' '), paragraph);
    // A row's title: one line, no more than its cost.
    EXPECT_EQ(boundedTitle(flag.repeated(100), 512), flag.repeated(16));
    // The marks are cut to the cluster limit, and the letter after them still shows.
    EXPECT_EQ(boundedTitle(QStringLiteral("a") + mark.repeated(1'000'000) + QStringLiteral("b"), 512),
              QStringLiteral("a") + mark.repeated(kLongestCluster - 1) + u'b');
    // Only the first line makes the title.
    EXPECT_EQ(boundedTitle(QStringLiteral("first\nsecond"), 512), QStringLiteral("first"));
}

TEST(PreviewPresentation, TagBadgesAndAtMostThreeInTheHeader) {
    ClipboardItemRecord record;
    record.typeRaw = QStringLiteral("text");
    // Four tags, comma separated, so the header has one more than it may show.
    record.contentTagsRaw = QStringLiteral("email,phone,json,date");
    const ClipboardItemPtr item = ClipboardItem::restore(record);
    QStringList shown;
    // Per the expectation, headerTags gives the first three tags in their stored order, and each
    // badge's text is its tag in capitals.
    for (const auto tag : headerTags(*item))
        shown << tagBadge(tag, QS::Color::Scheme::Light).text;
    EXPECT_EQ(shown, (QStringList{"EMAIL", "PHONE", "JSON"}));
    // An address badge is abbreviated rather than written out in full.
    EXPECT_EQ(tagBadge(ContentClassifier::ContentTag::address, QS::Color::Scheme::Dark).text,
              QStringLiteral("ADDR"));
    // The hex-colour badge takes the system pink of the scheme asked for.
    EXPECT_EQ(tagBadge(ContentClassifier::ContentTag::hexColor, QS::Color::Scheme::Dark).color,
              QS::Color::system(QS::Color::System::Pink, QS::Color::Scheme::Dark));
}

} // namespace
