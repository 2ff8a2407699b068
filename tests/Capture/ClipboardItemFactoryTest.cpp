/*
 * Tests how ClipboardItemFactory turns a PasteboardClip into one stored item or none, and covers
 * its helpers isWebURL and textDedupeKey. A clip may carry file paths, PNG bytes, a string and RTF
 * or HTML. Each test builds a clip with the helpers below and passes it to the fixture's make with
 * an optional source application and the image store of a TemporaryHistory. It then checks the
 * item's type, plain text, rich data, dedupe key and any picture file written. File paths win over
 * a picture, a picture wins over a string, and a string becomes url, code, richText or text.
 */
#include "CaptureTestSupport.h"

#include <Capture/ClipboardItemFactory.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using Platform::PasteboardClip;

// Encodes a filled 8x6 image as PNG in memory, so tests can compare a stored file with the exact
// bytes they passed in.
QByteArray png(QColor color = Qt::blue) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

using Platform::RichText;
using Platform::RichTextFormat;

// Only the string and the optional rich data are set; file paths and the picture stay empty, so
// these clips always take the string path.
PasteboardClip stringClip(const QString& text, std::optional<RichText> richText = std::nullopt) {
    PasteboardClip clip;
    clip.string = text;
    clip.richText = std::move(richText);
    return clip;
}

// The format is only a label, and later cases pair it with bytes of the other format on purpose.
RichText rtf(const QByteArray& bytes) {
    return {RichTextFormat::Rtf, bytes};
}

RichText html(const QByteArray& bytes) {
    return {RichTextFormat::Html, bytes};
}

class ClipboardItemFactoryTest : public ::testing::Test {
protected:
    // Every item is made against history.images, so pictures land in this test's temporary folder
    // and imageFiles() can show whether any were written.
    ClipboardItemPtr make(const PasteboardClip& clip,
                          std::optional<Platform::RunningApplication> source = std::nullopt) {
        return ClipboardItemFactory::make(clip, source, history.images);
    }
    TemporaryHistory history;
};

// The non-ASCII path checks that the key hashes the UTF-8 bytes of the paths joined by a newline.
TEST_F(ClipboardItemFactoryTest, FilesWinOverAnImageAndAreKeyedByTheirJoinedPaths) {
    PasteboardClip clip;
    clip.filePaths = {QStringLiteral("/tmp/a b.txt"), QStringLiteral("/home/ü/c")};
    clip.png = png();
    const ClipboardItemPtr item = make(clip);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), ItemType::file);
    EXPECT_EQ(item->plainText(), QStringLiteral("/tmp/a b.txt\n/home/ü/c"));
    EXPECT_EQ(item->dedupeKey(), "file:" + sha256Hex(QStringLiteral("/tmp/a b.txt\n/home/ü/c").toUtf8()));
    EXPECT_TRUE(history.imageFiles().isEmpty()) << "no picture is written for a file list";
}

// The source's first two fields become the item's bundle ID and name.
TEST_F(ClipboardItemFactoryTest, AnImageKeepsItsBytesExactlyInAFileNamedByAnUpperCaseUuid) {
    const QByteArray bytes = png();
    PasteboardClip clip;
    clip.png = bytes;
    clip.string = QStringLiteral("ignored beside a picture");
    const ClipboardItemPtr item = make(clip, Platform::RunningApplication{"org.gimp.GIMP", "GIMP", {}, 1, 2});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), ItemType::image);
    EXPECT_FALSE(item->plainText());
    EXPECT_EQ(item->dedupeKey(), "img:" + sha256Hex(bytes));
    EXPECT_EQ(item->sourceAppBundleID(), QStringLiteral("org.gimp.GIMP"));
    EXPECT_EQ(item->sourceAppName(), QStringLiteral("GIMP"));
    ASSERT_TRUE(item->imageFilename());
    EXPECT_TRUE(item->imageFilename()->endsWith(".png"));
    // chopped(4) strips ".png". The rest must equal its own upper-case form and parse as a UUID.
    EXPECT_EQ(item->imageFilename()->chopped(4), item->imageFilename()->chopped(4).toUpper());
    EXPECT_FALSE(QUuid::fromString(item->imageFilename()->chopped(4)).isNull());
    QFile file(history.images.path(*item->imageFilename()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(ClipboardItemFactoryTest, AnImageItsFolderRefusesIsKeptAside) {
    // The image folder's place is taken by a plain file, so nothing can be written into it: the
    // picture is kept aside until the history can take it, not dropped.
    QFile blocker(history.images.directory());
    // The folder is removed before the QFile is opened, so opening it for writing creates an empty
    // plain file where the folder was.
    QDir(history.images.directory()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PasteboardClip clip;
    clip.png = png();
    const ClipboardItemPtr item = make(clip);
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->imageFilename());
    // The item still gets a filename, and the store marks it pending, yet path() still serves the
    // original bytes.
    EXPECT_TRUE(history.images.isPending(*item->imageFilename()));
    QFile file(history.images.path(*item->imageFilename()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), *clip.png);
}

// Each row gives the clip string, its rich data, its source, and the expected type and plain text.
// Links must be http or https in any case, have a host and contain no space, and their text is
// trimmed. Links and code drop rich data. The two SQL lines count as code only when the source is
// the editor.
TEST_F(ClipboardItemFactoryTest, StringsBecomeTheRightKind) {
    const RichText styled = rtf("{\\rtf1 hello}");
    const RichText webPage = html("<meta charset='utf-8'><p>hello <b>world</b></p>");
    const QString cCode = QStringLiteral("#include <stdio.h>\nint main(void) {\n    return 0;\n}\n");
    // Two short lines that pass as code only for coming from an editor, which puts HTML beside them.
    const QString editorLines = QStringLiteral("SELECT name\nFROM staff");
    const Platform::RunningApplication vsCode{"code", "Visual Studio Code", {}, 1, 2};
    struct Case {
        const char* name;
        QString text;
        std::optional<RichText> richText;
        std::optional<Platform::RunningApplication> source;
        ItemType type;
        QString plainText;
    };
    const QList<Case> cases{
        {"plain text", "hello world", std::nullopt, std::nullopt, ItemType::text, "hello world"},
        {"text with RTF", "hello world", styled, std::nullopt, ItemType::richText, "hello world"},
        {"text with HTML", "hello world", webPage, std::nullopt, ItemType::richText, "hello world"},
        {"link, trimmed", "  https://example.org/a?b=c  ", std::nullopt, std::nullopt, ItemType::url,
         "https://example.org/a?b=c"},
        {"link in capitals", "HTTPS://EXAMPLE.ORG", std::nullopt, std::nullopt, ItemType::url,
         "HTTPS://EXAMPLE.ORG"},
        {"link drops RTF", "http://example.org", styled, std::nullopt, ItemType::url, "http://example.org"},
        {"link drops HTML", "http://example.org", webPage, std::nullopt, ItemType::url, "http://example.org"},
        {"space in a path", "http://example.org/a b", std::nullopt, std::nullopt, ItemType::text,
         "http://example.org/a b"},
        {"ftp is no link", "ftp://example.org/file", std::nullopt, std::nullopt, ItemType::text,
         "ftp://example.org/file"},
        {"no host", "http://", std::nullopt, std::nullopt, ItemType::text, "http://"},
        {"code drops RTF", cCode, styled, std::nullopt, ItemType::code, cCode},
        {"code drops HTML", cCode, webPage, std::nullopt, ItemType::code, cCode},
        {"code from an editor drops its HTML", editorLines, webPage, vsCode, ItemType::code, editorLines},
        {"the same lines elsewhere keep it", editorLines, webPage, std::nullopt, ItemType::richText,
         editorLines},
        // Stored rich data tells its format by its bytes alone, so these could not be written back
        // in the format they came in.
        {"HTML that reads as RTF", "hello", html("  {\\rtf1 hello}"), std::nullopt, ItemType::text, "hello"},
        {"RTF that is none", "hello", rtf("<p>hello</p>"), std::nullopt, ItemType::text, "hello"},
    };
    // SCOPED_TRACE tags each failure with the row's name. Rich data is checked against the input
    // only for richText and must be absent otherwise. A language is detected exactly when the type
    // is code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardItemPtr item = make(stringClip(c.text, c.richText), c.source);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type(), c.type);
        EXPECT_EQ(item->plainText(), c.plainText);
        if (c.type == ItemType::richText)
            EXPECT_EQ(item->richData(), c.richText->data);
        else
            EXPECT_FALSE(item->richData().has_value());
        EXPECT_EQ(item->detectedLanguage().has_value(), c.type == ItemType::code);
    }
}

// base is 20 characters, so at2047 adds 2027 'a's. One more character crosses the length bound,
// and the string is no longer a web URL.
TEST_F(ClipboardItemFactoryTest, ALinkOf2048CharactersIsText) {
    const QString base = QStringLiteral("https://example.org/");
    const QString at2047 = base + QString(2047 - base.size(), u'a');
    const QString at2048 = at2047 + u'a';
    EXPECT_TRUE(ClipboardItemFactory::isWebURL(at2047));
    EXPECT_FALSE(ClipboardItemFactory::isWebURL(at2048));
}

// The key hashes only the plain string, so plain, RTF and HTML copies of the same words share
// "txt:" plus that hash. Their ids still differ, so the key decides duplicates, not identity.
TEST_F(ClipboardItemFactoryTest, TextKeysShareOneSpaceAndLinksAreKeyedAsTheyArePasted) {
    const ClipboardItemPtr plain = make(stringClip(QStringLiteral("same words")));
    const ClipboardItemPtr rich = make(stringClip(QStringLiteral("same words"), rtf("{\\rtf1 same}")));
    const ClipboardItemPtr web = make(stringClip(QStringLiteral("same words"), html("<i>same</i> words")));
    EXPECT_EQ(plain->dedupeKey(), "txt:" + sha256Hex("same words"));
    EXPECT_EQ(plain->dedupeKey(), rich->dedupeKey());
    EXPECT_EQ(plain->dedupeKey(), web->dedupeKey());
    EXPECT_NE(plain->id(), rich->id());

    // A link surrounded by spaces goes back trimmed; the pasted form must meet the same key.
    const ClipboardItemPtr spaced = make(stringClip(QStringLiteral("  https://example.org  ")));
    const ClipboardItemPtr bare = make(stringClip(QStringLiteral("https://example.org")));
    // The link's key hashes its trimmed form and carries the "txt:" prefix, not a separate link
    // prefix.
    EXPECT_EQ(spaced->dedupeKey(), "txt:" + sha256Hex("https://example.org"));
    EXPECT_EQ(spaced->dedupeKey(), bare->dedupeKey());
    // Other text keeps its white space in the key, as it is pasted back with it.
    EXPECT_EQ(make(stringClip(QStringLiteral(" x ")))->dedupeKey(), "txt:" + sha256Hex(" x "));
}

// An empty clip and strings of only white space give no item, even when rich data comes with them.
// No picture file is written.
TEST_F(ClipboardItemFactoryTest, NothingUsableYieldsNothing) {
    EXPECT_FALSE(make(PasteboardClip{}));
    EXPECT_FALSE(make(stringClip(QStringLiteral(" \n\t "))));
    EXPECT_FALSE(make(stringClip(QStringLiteral("  \n"), rtf("{\\rtf1 x}"))));
    EXPECT_FALSE(make(stringClip(QStringLiteral("  \n"), html("<p>x</p>"))));
    EXPECT_TRUE(history.imageFiles().isEmpty());
}

// HTML without a string is kept as rich text with the text it shows; RTF alone is not, as its text
// is not made here.
TEST_F(ClipboardItemFactoryTest, HtmlAloneBecomesRichTextWithTheTextItShows) {
    // Every case is made with this source to check that it reaches rich-text items too.
    const Platform::RunningApplication editor{"org.example.Editor", "Editor", {}, 1, 2};
    struct Case {
        const char* name;
        RichText richText;
        std::optional<QString> text;
    };
    // For HTML alone, the plain text is what the page shows: entities are decoded, each div
    // becomes a line, and scripts are dropped. A no-break space or blank paragraph shows nothing.
    // Text that reads as a link or as code still stays richText. An expected nullopt means no item
    // is made.
    const QList<Case> cases{
        {"a paragraph", html("<meta charset='utf-8'><p>Hello <b>world</b> &amp; all</p>"),
         "Hello world & all"},
        {"lines", html("<div>one</div><div>two</div>"), "one\ntwo"},
        {"what reads as a link stays rich text",
         html("<a href='https://example.org'>https://example.org</a>"), "https://example.org"},
        {"what reads as code stays rich text",
         html("<pre>#include &lt;stdio.h&gt;\nint main(void) {\n}</pre>"),
         "#include <stdio.h>\nint main(void) {\n}"},
        {"no text shown", html("<p> </p><script>document.title = 'x'</script>"), std::nullopt},
        {"a no-break space only", html("&nbsp;"), std::nullopt},
        {"HTML that reads as RTF", html("  {\\rtf1 hello}"), std::nullopt},
        {"RTF alone", rtf("{\\rtf1 hello}"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteboardClip clip;
        clip.richText = c.richText;
        const ClipboardItemPtr item = make(clip, editor);
        // bool(item) must match whether a text is expected, so a missing item is the pass
        // condition for rows without text.
        ASSERT_EQ(bool(item), c.text.has_value());
        if (!item)
            continue;
        EXPECT_EQ(item->type(), ItemType::richText);
        EXPECT_EQ(item->plainText(), c.text);
        EXPECT_EQ(item->richData(), c.richText.data);
        // The key is built from the shown text by the same helper the string path uses, so an
        // HTML-only copy meets a plain copy of that text.
        EXPECT_EQ(item->dedupeKey(), ClipboardItemFactory::textDedupeKey(*c.text));
        EXPECT_EQ(item->sourceAppBundleID(), QStringLiteral("org.example.Editor"));
        EXPECT_FALSE(item->detectedLanguage().has_value());
    }
}

// An empty first field gives no bundle ID, while the name in the second field is still kept.
TEST_F(ClipboardItemFactoryTest, ASourceWithoutDesktopFileKeepsOnlyItsName) {
    const ClipboardItemPtr item =
        make(stringClip(QStringLiteral("words")), Platform::RunningApplication{{}, "xterm", {}, 1, 2});
    EXPECT_FALSE(item->sourceAppBundleID());
    EXPECT_EQ(item->sourceAppName(), QStringLiteral("xterm"));
}

} // namespace
