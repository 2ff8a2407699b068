// The X11 clipboard against the real server of the test session, with xclip, a test owner of our own
// and Qt (this very process) as the other side.
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/SelectionReader.h"
#include "TestSession.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using Platform::PasteboardClip;
using Platform::X11::X11Pasteboard;
using TestSession::Child;

namespace {

class X11PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasteboard.isValid());
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Copies with xclip, which then owns the clipboard, and waits until the count saw it.
    void copyWithXclip(const QString& target, const QByteArray& bytes) {
        const QString path = writeFile(QStringLiteral("xclip-%1").arg(owners.size()), bytes);
        expectOwnerChange([&] {
            owners.push_back(std::make_unique<Child>(
                QStringLiteral("xclip"),
                QStringList{"-quiet", "-selection", "clipboard", "-t", target, "-i", path}));
        });
    }

    // Copies with the test owner, offering each target with its bytes; `options` go to it first.
    enum class Answers { All, Nothing, TargetsOnly };
    void copyWithTestOwner(const QList<std::pair<QString, QByteArray>>& offers,
                           Answers answers = Answers::All, const QStringList& options = {}) {
        QStringList arguments = options;
        if (answers == Answers::Nothing)
            arguments << QStringLiteral("--silent");
        else if (answers == Answers::TargetsOnly)
            arguments << QStringLiteral("--silent-after-targets");
        for (const auto& [target, bytes] : offers)
            arguments << target + u'=' + writeFile(QStringLiteral("offer-%1").arg(arguments.size()), bytes);
        expectOwnerChange([&] {
            owners.push_back(std::make_unique<Child>(QStringLiteral(QS_TEST_SELECTION_OWNER), arguments));
            ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
        });
    }

    void expectOwnerChange(const std::function<void()>& change) {
        const qint64 before = pasteboard.changeCount();
        change();
        ASSERT_TRUE(TestSession::waitUntil([&] { return pasteboard.changeCount() > before; }))
            << "the owner change was not seen";
    }

    PasteboardClip read() {
        auto clip = TestSession::result(pasteboard.read());
        EXPECT_TRUE(clip.has_value());
        return clip.value_or(PasteboardClip{});
    }

    X11Pasteboard pasteboard;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Child>> owners;
};

QByteArray pngOf(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage noiseImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random->generate() & 0xffffffu);
    }
    return image;
}

TEST_F(X11PasteboardTest, ReadsTextFromAnotherClient) {
    const QString text = QStringLiteral("zażółć gęślą jaźń\n  second line ");
    copyWithXclip(QStringLiteral("UTF8_STRING"), text.toUtf8());
    const PasteboardClip clip = read();
    EXPECT_TRUE(clip.types.contains(QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(clip.string.has_value());
    EXPECT_EQ(*clip.string, text);
    EXPECT_FALSE(clip.richText.has_value());
    EXPECT_FALSE(clip.png.has_value());
    EXPECT_TRUE(clip.filePaths.isEmpty());
    EXPECT_FALSE(clip.concealed);
    EXPECT_FALSE(clip.transient);
    EXPECT_FALSE(clip.timedOut);
    EXPECT_EQ(clip.changeCount, pasteboard.changeCount());
}

TEST_F(X11PasteboardTest, ReadsPngBytesExactly) {
    const QByteArray png = pngOf(noiseImage(64, 48));
    copyWithXclip(QStringLiteral("image/png"), png);
    const PasteboardClip clip = read();
    ASSERT_TRUE(clip.png.has_value());
    EXPECT_EQ(*clip.png, png);
    EXPECT_FALSE(clip.string.has_value());
}

TEST_F(X11PasteboardTest, ConvertsTiffToPng) {
    const QImage image = noiseImage(32, 20);
    copyWithXclip(QStringLiteral("image/tiff"), pngOf(image, "TIFF"));
    const PasteboardClip clip = read();
    ASSERT_TRUE(clip.png.has_value());
    EXPECT_TRUE(clip.png->startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(*clip.png, "PNG").convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(X11PasteboardTest, UndecodableTiffFallsBackToText) {
    copyWithTestOwner({{QStringLiteral("image/tiff"), QByteArray("not a tiff")},
                       {QStringLiteral("UTF8_STRING"), QByteArray("caption")}});
    const PasteboardClip clip = read();
    EXPECT_FALSE(clip.png.has_value());
    EXPECT_EQ(clip.string, QStringLiteral("caption"));
}

TEST_F(X11PasteboardTest, ReadsOnlyFileUrlsOfAUriList) {
    const QString first = dir.filePath(QStringLiteral("a b.txt"));
    const QString second = dir.filePath(QStringLiteral("zdjęcie.png"));
    const QByteArray list = "# comment\r\n" + QUrl::fromLocalFile(first).toEncoded() +
                            "\r\nhttps://example.org/x\r\n" + QUrl::fromLocalFile(second).toEncoded() +
                            "\r\n";
    copyWithTestOwner(
        {{QStringLiteral("text/uri-list"), list}, {QStringLiteral("image/png"), pngOf(noiseImage(4, 4))}});
    const PasteboardClip clip = read();
    EXPECT_EQ(clip.filePaths, (QStringList{first, second}));
    // File URLs win over the icon image a file manager puts beside them.
    EXPECT_FALSE(clip.png.has_value());
}

TEST_F(X11PasteboardTest, UriListWithoutFilesFallsBackToText) {
    copyWithTestOwner({{QStringLiteral("text/uri-list"), QByteArray("https://example.org/\r\n")},
                       {QStringLiteral("UTF8_STRING"), QByteArray("https://example.org/")}});
    const PasteboardClip clip = read();
    EXPECT_TRUE(clip.filePaths.isEmpty());
    EXPECT_EQ(clip.string, QStringLiteral("https://example.org/"));
}

QByteArray utf16WithMark(const QString& text, bool bigEndian) {
    QByteArray bytes(bigEndian ? "\xfe\xff" : "\xff\xfe");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// Browsers, mail and office programs put HTML beside the text, in the encodings they like; office
// suites offer RTF too, which is preferred.
TEST_F(X11PasteboardTest, ReadsRichTextBesideTheString) {
    using Platform::RichText;
    using Platform::RichTextFormat;
    const QByteArray rtf = R"({\rtf1\ansi {\b zażółć} text})";
    const QString html = QStringLiteral("<p><b>zażółć</b> text</p>");
    const QByteArray chromium = "<meta charset='utf-8'>" + html.toUtf8();
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> offers;
        std::optional<RichText> expected;
    };
    const QList<Case> cases{
        {"RTF", {{"text/rtf", rtf}}, RichText{RichTextFormat::Rtf, rtf}},
        {"RTF wins over HTML",
         {{"text/html", chromium}, {"application/rtf", rtf}},
         RichText{RichTextFormat::Rtf, rtf}},
        {"HTML with a meta charset", {{"text/html", chromium}}, RichText{RichTextFormat::Html, chromium}},
        {"UTF-16 HTML with a byte-order mark",
         {{"text/html", utf16WithMark(html, false)}},
         RichText{RichTextFormat::Html, html.toUtf8()}},
        {"HTML ended by a NUL",
         {{"text/html", html.toUtf8() + '\0'}},
         RichText{RichTextFormat::Html, html.toUtf8()}},
        {"blank HTML", {{"text/html", QByteArray(" \n")}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QString, QByteArray>> offers = c.offers;
        offers.prepend({QStringLiteral("UTF8_STRING"), QByteArray("zażółć text")});
        copyWithTestOwner(offers);
        const PasteboardClip clip = read();
        EXPECT_EQ(clip.string, QStringLiteral("zażółć text"));
        EXPECT_EQ(clip.richText, c.expected);
    }

    // Without a string, HTML is read alone (its text is made from it); RTF is not.
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> offers;
        std::optional<RichText> expected;
    } alone[] = {
        {"HTML and RTF",
         {{"text/html", chromium}, {"text/rtf", rtf}},
         RichText{RichTextFormat::Html, chromium}},
        {"UTF-16 HTML",
         {{"text/html", utf16WithMark(html, true)}},
         RichText{RichTextFormat::Html, html.toUtf8()}},
        {"RTF", {{"text/rtf", rtf}}, std::nullopt},
        {"blank HTML", {{"text/html", QByteArray("\n")}}, std::nullopt},
    };
    for (const auto& c : alone) {
        SCOPED_TRACE(c.name);
        copyWithTestOwner(c.offers);
        const PasteboardClip clip = read();
        EXPECT_FALSE(clip.string.has_value());
        EXPECT_EQ(clip.richText, c.expected);
    }
}

TEST(HtmlAsUtf8, DecodesByTheMarkOrTheMetaCharsetAndSaysUtf8Afterwards) {
    using Platform::htmlAsUtf8;
    const QString text = QStringLiteral("<p>Gdańsk – café</p>");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray latin1Meta = "<meta charset=\"iso-8859-1\"><p>caf\xe9</p>";
    struct Case {
        const char* name;
        QByteArray offered;
        std::optional<QByteArray> stored;
    };
    const QList<Case> cases{
        {"UTF-8 without a declaration", utf8, utf8},
        {"UTF-8 with a mark", "\xef\xbb\xbf" + utf8, utf8},
        {"UTF-16 little-endian with a mark", utf16WithMark(text, false), utf8},
        {"UTF-16 big-endian with a mark", utf16WithMark(text, true), utf8},
        {"a meta naming Latin-1", latin1Meta,
         "<meta charset=\"utf-8\"><meta charset=\"iso-8859-1\"><p>caf\xc3\xa9</p>"},
        {"NULs at the end", utf8 + QByteArray(2, '\0'), utf8},
        {"only white space", " \r\n\t", std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlAsUtf8(c.offered), c.stored);
    }
}

TEST_F(X11PasteboardTest, HonoursConcealedAndTransientMarkers) {
    struct Case {
        QString marker;
        QByteArray value;
        bool concealed;
        bool transient;
    };
    const Case cases[] = {
        {QStringLiteral("org.nspasteboard.ConcealedType"), "", true, false},
        {QStringLiteral("application/x-nspasteboard-concealed-type"), "", true, false},
        {QStringLiteral("x-kde-passwordManagerHint"), "secret", true, false},
        {QStringLiteral("x-kde-passwordManagerHint"), "anything at all", true, false},
        {QStringLiteral("org.nspasteboard.TransientType"), "", false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        copyWithTestOwner(
            {{c.marker, c.value}, {QStringLiteral("UTF8_STRING"), "value " + QByteArray::number(index++)}});
        const PasteboardClip clip = read();
        EXPECT_EQ(clip.concealed, c.concealed);
        EXPECT_EQ(clip.transient, c.transient);
        EXPECT_TRUE(clip.string.has_value());
    }
}

TEST_F(X11PasteboardTest, RepublishedSecretIsStillConcealed) {
    // A secret as text, and as HTML alone (kept too, with the text made from it).
    const struct {
        QString target;
        QByteArray secret;
        QByteArray other;
    } cases[] = {
        {QStringLiteral("UTF8_STRING"), "hunter2", "hunter3"},
        {QStringLiteral("text/html"), "<b>hunter2</b>", "<b>hunter3</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        copyWithTestOwner({{QStringLiteral("x-kde-passwordManagerHint"), "secret"}, {c.target, c.secret}});
        EXPECT_TRUE(read().concealed);

        // A clipboard manager puts the same content back without the marker.
        copyWithXclip(c.target, c.secret);
        EXPECT_TRUE(read().concealed);

        copyWithXclip(c.target, c.other);
        EXPECT_FALSE(read().concealed);
    }
}

TEST_F(X11PasteboardTest, OwnerThatNeverAnswersCostsOnlyTheTimeout) {
    pasteboard.setReadTimeout(std::chrono::milliseconds(400));
    copyWithTestOwner({{QStringLiteral("UTF8_STRING"), "never sent"}}, Answers::Nothing);
    QElapsedTimer timer;
    timer.start();
    const PasteboardClip hung = read();
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.string.has_value());
    EXPECT_EQ(hung.abandoned, PasteboardClip::Abandoned::ownerSilent) << "a copy lost, to be told of";
    EXPECT_LT(timer.elapsed(), 3000);

    copyWithXclip(QStringLiteral("UTF8_STRING"), "after the silent owner");
    const PasteboardClip next = read();
    EXPECT_FALSE(next.timedOut);
    EXPECT_EQ(next.string, QStringLiteral("after the silent owner"));
    EXPECT_EQ(next.abandoned, PasteboardClip::Abandoned::no);
}

// A program that has only HTML may answer its text targets with the HTML itself (wl-copy --type
// text/html does, through XWayland too): that is no text but markup, and the clip is read as HTML
// alone, whose text is made from it. Text that merely equals the HTML's bytes without any markup,
// and text beside different HTML, stay text.
TEST_F(X11PasteboardTest, HtmlGivenForTheTextTargetsIsReadAsHtmlAlone) {
    using Platform::RichText;
    using Platform::RichTextFormat;
    const QByteArray markup = "<p><b>bold</b> &amp; plain</p>";
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> offers;
        std::optional<QString> string;
        QByteArray html;
    };
    const QList<Case> cases{
        {"every text target the markup",
         {{"text/html", markup},
          {"UTF8_STRING", markup},
          {"STRING", markup},
          {"TEXT", markup},
          {"text/plain", markup},
          {"text/plain;charset=utf-8", markup}},
         std::nullopt,
         markup},
        {"the markup as Latin-1 text only",
         {{"text/html", markup}, {"STRING", markup}},
         std::nullopt,
         markup},
        {"the markup ended by a NUL",
         {{"text/html", markup + '\0'}, {"UTF8_STRING", markup}},
         std::nullopt,
         markup},
        {"text without markup, the same bytes",
         {{"text/html", "two\nlines"}, {"UTF8_STRING", "two\nlines"}},
         QStringLiteral("two\nlines"),
         "two\nlines"},
        {"text beside its HTML",
         {{"text/html", markup}, {"UTF8_STRING", "bold & plain"}},
         QStringLiteral("bold & plain"),
         markup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyWithTestOwner(c.offers);
        const PasteboardClip clip = read();
        EXPECT_EQ(clip.string, c.string);
        EXPECT_EQ(clip.richText, (RichText{RichTextFormat::Html, c.html}));
        EXPECT_FALSE(clip.timedOut);
    }
}

// A clip of megabytes comes in increments: an owner that sends them slowly has the timeout again
// after every piece and is read whole; one that stops midway is given up a timeout later, the clip
// saying how large it was to be; the next copy is read as usual.
TEST_F(X11PasteboardTest, IncrementsAreReadWhileTheyComeAndAnOwnerThatStopsIsGivenUp) {
    pasteboard.setReadTimeout(std::chrono::milliseconds(500));
    const QByteArray text(2 * 1024 * 1024, 'i');
    // Eight pieces of 256 KiB, 150 ms apart: longer in all than the timeout.
    copyWithTestOwner({{QStringLiteral("UTF8_STRING"), text}}, Answers::All, {"--piece-delay", "150"});
    const PasteboardClip slow = read();
    EXPECT_FALSE(slow.timedOut);
    EXPECT_EQ(slow.string, QString::fromLatin1(text));
    EXPECT_EQ(slow.abandoned, PasteboardClip::Abandoned::no);

    copyWithTestOwner({{QStringLiteral("UTF8_STRING"), text}}, Answers::All, {"--stop-after", "524288"});
    const PasteboardClip stopped = read();
    EXPECT_TRUE(stopped.timedOut);
    EXPECT_FALSE(stopped.string.has_value());
    EXPECT_EQ(stopped.abandoned, PasteboardClip::Abandoned::ownerStopped);
    EXPECT_EQ(stopped.abandonedBytes, text.size());

    copyWithXclip(QStringLiteral("UTF8_STRING"), "after the owner that stopped");
    const PasteboardClip next = read();
    EXPECT_EQ(next.string, QStringLiteral("after the owner that stopped"));
    EXPECT_EQ(next.abandoned, PasteboardClip::Abandoned::no);
}

TEST_F(X11PasteboardTest, RepeatedChecksOfASilentOwnerDoNotQueueTimeouts) {
    pasteboard.setReadTimeout(std::chrono::milliseconds(500));
    copyWithTestOwner({{QStringLiteral("UTF8_STRING"), "never sent"}}, Answers::Nothing);
    QElapsedTimer timer;
    timer.start();
    QList<QFuture<PasteboardClip>> reads;
    for (int i = 0; i < 5; ++i)
        reads << pasteboard.read();
    for (const auto& future : reads)
        EXPECT_TRUE(TestSession::result(future).value_or(PasteboardClip{}).timedOut);
    // At most one read runs while the others wait for the next one together: one or two timeouts
    // (at most 1 s), never five (2.5 s); the bound leaves a loaded machine a second of slack.
    EXPECT_LT(timer.elapsed(), 2000);
}

// Requests for the same clip share one read, yet each caller's continuation runs: a future takes
// one continuation, so a shared future would answer only the last caller.
TEST_F(X11PasteboardTest, EveryReaderOfASharedReadIsAnswered) {
    pasteboard.setReadTimeout(std::chrono::milliseconds(500));
    copyWithTestOwner({{QStringLiteral("UTF8_STRING"), "never sent"}}, Answers::Nothing);
    QList<QFuture<bool>> answered;
    for (int i = 0; i < 4; ++i)
        answered << pasteboard.read().then([](const PasteboardClip& clip) { return clip.timedOut; });
    copyWithXclip(QStringLiteral("UTF8_STRING"), "after the silent owner");
    QList<QFuture<QString>> texts;
    for (int i = 0; i < 3; ++i)
        texts << pasteboard.read().then(
            [](const PasteboardClip& clip) { return clip.string.value_or(QString()); });
    // Each is answered: with the silent owner's timeout, or, on a machine slow enough that the shared
    // read began only once xclip had the clipboard, with xclip's text.
    for (const auto& future : answered)
        EXPECT_TRUE(TestSession::result(future).has_value());
    for (const auto& future : texts)
        EXPECT_EQ(TestSession::result(future), std::optional(QStringLiteral("after the silent owner")));
}

TEST_F(X11PasteboardTest, OwnerThatStopsAnsweringAfterItsTargetsStillShowsItsMarkers) {
    pasteboard.setReadTimeout(std::chrono::milliseconds(400));
    copyWithTestOwner({{QStringLiteral("x-kde-passwordManagerHint"), "secret"},
                       {QStringLiteral("UTF8_STRING"), "never sent"}},
                      Answers::TargetsOnly);
    QElapsedTimer timer;
    timer.start();
    const PasteboardClip clip = read();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(clip.timedOut);
    EXPECT_TRUE(clip.concealed);
    EXPECT_TRUE(clip.types.contains(QStringLiteral("UTF8_STRING")));
    EXPECT_FALSE(clip.string.has_value());
    EXPECT_EQ(clip.abandoned, PasteboardClip::Abandoned::ownerSilent);
}

TEST_F(X11PasteboardTest, CountsEveryOwnerChangeAndSignalsIt) {
    QSignalSpy changed(&pasteboard, &X11Pasteboard::changed);
    const qint64 before = pasteboard.changeCount();
    copyWithXclip(QStringLiteral("UTF8_STRING"), "same");
    copyWithXclip(QStringLiteral("UTF8_STRING"), "same");
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(changed.count(), 2);

    // Nothing happens: the count stays.
    QTest::qWait(100);
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
}

// A program that copies and at once asks us for something is answered before our event loop has
// seen its owner change: one round trip to the server counts it.
TEST_F(X11PasteboardTest, ARefreshCountsAnOwnerChangeTheEventLoopHasNotSeen) {
    QSignalSpy changed(&pasteboard, &X11Pasteboard::changed);
    const qint64 before = pasteboard.changeCount();
    QProcess owner;
    owner.start(QStringLiteral(QS_TEST_SELECTION_OWNER),
                {"UTF8_STRING=" + writeFile(QStringLiteral("just-copied"), "just copied")});
    // Waiting on the owner's output alone runs no event of ours.
    ASSERT_TRUE(owner.waitForReadyRead(10000));
    ASSERT_EQ(owner.readLine(), "owner\n");
    EXPECT_EQ(pasteboard.changeCount(), before);

    pasteboard.refreshChangeCount();
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(changed.count(), 1);
    // Counted once: neither the event loop nor another refresh counts it again.
    QTest::qWait(100);
    pasteboard.refreshChangeCount();
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(read().string, QStringLiteral("just copied"));
    owner.kill();
    owner.waitForFinished();
}

TEST_F(X11PasteboardTest, OwnWritesAreCountedAtOnceAndReadBack) {
    const qint64 before = pasteboard.changeCount();
    pasteboard.writeString(QStringLiteral("written by us"));
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(read().string, QStringLiteral("written by us"));

    // Rich text goes back in the format it came in, beside the string.
    for (const Platform::RichText& richText :
         {Platform::RichText{Platform::RichTextFormat::Rtf, R"({\rtf1 rich})"},
          Platform::RichText{Platform::RichTextFormat::Html, "<p><b>rich</b> ż</p>"}}) {
        pasteboard.writeRichText(richText, QStringLiteral("rich ż"));
        const PasteboardClip rich = read();
        EXPECT_EQ(rich.string, QStringLiteral("rich ż"));
        EXPECT_EQ(rich.richText, richText);
        EXPECT_EQ(rich.types.contains(QStringLiteral("text/html")),
                  richText.format == Platform::RichTextFormat::Html);
        EXPECT_EQ(rich.types.contains(QStringLiteral("text/rtf")),
                  richText.format == Platform::RichTextFormat::Rtf);
    }

    pasteboard.clear();
    EXPECT_EQ(pasteboard.changeCount(), before + 4);
    const PasteboardClip cleared = read();
    EXPECT_FALSE(cleared.string.has_value());
    EXPECT_FALSE(cleared.timedOut);
}

// Our text is served under every text target other programs ask for, plain and beside rich text.
TEST_F(X11PasteboardTest, WrittenTextIsServedInEveryTextTarget) {
    const QString text = QStringLiteral("café crème ±");
    struct Case {
        const char* target;
        QByteArray expected;
    };
    const QList<Case> cases{{"UTF8_STRING", text.toUtf8()},
                            {"text/plain", text.toUtf8()},
                            {"STRING", text.toLatin1()},
                            {"TEXT", text.toLatin1()}};
    for (const bool rich : {false, true}) {
        if (rich)
            pasteboard.writeRichText({Platform::RichTextFormat::Html, "<b>café</b> crème ±"}, text);
        else
            pasteboard.writeString(text);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.target) + (rich ? " beside rich text" : ""));
            Child xclip(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", c.target});
            ASSERT_TRUE(xclip.waitForExit());
            EXPECT_EQ(xclip.process().readAllStandardOutput(), c.expected);
        }
    }
}

// Who reads what we wrote: each request of another client for the data (not for its types), told
// in order as begun, identified and ended, of our latest write; our own reads and the data another
// program put there are no reads of ours. On a plain X server every reader is an X11 program; the
// bridge of GNOME's compositor is checked in the GNOME session (EndToEndGnomeTest).
TEST_F(X11PasteboardTest, TellsTheReadsOfWhatWeWroteByOtherClients) {
    QList<Platform::PasteboardRead> reads;
    ASSERT_TRUE(pasteboard.start([&](const Platform::PasteboardRead& read) { reads << read; }));
    EXPECT_TRUE(pasteboard.isRunning());
    const auto xclipReads = [](const char* target) {
        Child xclip(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", target});
        return xclip.waitForExit();
    };

    copyWithXclip(QStringLiteral("UTF8_STRING"), "another program's");
    ASSERT_TRUE(xclipReads("UTF8_STRING"));
    pasteboard.writeString(QStringLiteral("ours"));
    const quint64 write = pasteboard.latestWrite();
    EXPECT_GT(write, 0u);
    // Ours, read back by the monitor's reader.
    EXPECT_EQ(read().string, QStringLiteral("ours"));
    ASSERT_TRUE(xclipReads("TARGETS"));
    ASSERT_TRUE(xclipReads("UTF8_STRING"));
    ASSERT_TRUE(TestSession::waitUntil([&] { return reads.size() >= 3; }));
    QTest::qWait(200);
    ASSERT_EQ(reads.size(), 3) << "one read: the data xclip asked for";
    using Stage = Platform::PasteboardRead::Stage;
    const Stage stages[] = {Stage::begun, Stage::identified, Stage::ended};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reads[i].stage, stages[i]);
        EXPECT_EQ(reads[i].id, reads[0].id);
        EXPECT_EQ(reads[i].write, write);
    }
    EXPECT_EQ(reads[1].reader, Platform::PasteboardRead::Reader::x11Program);

    pasteboard.stop();
    EXPECT_FALSE(pasteboard.isRunning());
    ASSERT_TRUE(xclipReads("UTF8_STRING"));
    QTest::qWait(200);
    EXPECT_EQ(reads.size(), 3) << "nothing told once stopped";
}

TEST_F(X11PasteboardTest, WrittenImageIsServedAsTheExactPngBytes) {
    // Large enough that Qt serves it incrementally (INCR).
    const QByteArray png = pngOf(noiseImage(400, 300));
    ASSERT_GT(png.size(), 300 * 1024);
    pasteboard.writePng(png);
    const PasteboardClip clip = read();
    ASSERT_TRUE(clip.png.has_value());
    EXPECT_EQ(clip.png->size(), png.size());
    EXPECT_TRUE(*clip.png == png);
}

TEST_F(X11PasteboardTest, LargeTextArrivesWhole) {
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("line %1 ąę\n").arg(i);
    pasteboard.writeString(text);
    const PasteboardClip clip = read();
    ASSERT_TRUE(clip.string.has_value());
    EXPECT_TRUE(*clip.string == text);
}

TEST_F(X11PasteboardTest, WrittenFilesOfferUriListAndGnomeList) {
    const QString first = dir.filePath(QStringLiteral("one.txt"));
    const QString second = dir.filePath(QStringLiteral("two words.md"));
    pasteboard.writeFilePaths({first, QString(), second});
    const PasteboardClip clip = read();
    EXPECT_EQ(clip.filePaths, (QStringList{first, second}));
    EXPECT_TRUE(clip.types.contains(QStringLiteral("x-special/gnome-copied-files")));

    Child xclip(QStringLiteral("xclip"),
                {"-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"});
    ASSERT_TRUE(xclip.waitForExit());
    EXPECT_EQ(xclip.process().readAllStandardOutput(), "copy\n" + QUrl::fromLocalFile(first).toEncoded() +
                                                           "\n" + QUrl::fromLocalFile(second).toEncoded());
}

} // namespace
