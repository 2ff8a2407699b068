#include "CaptureTestSupport.h"

#include <Capture/FocusedInputLocator.h>
#include <Capture/PasteQueue.h>
#include <Capture/PasteService.h>
#include <Platform/Fakes/FakeAccessibilityTrust.h>
#include <Platform/Fakes/FakeFocusedElementLocator.h>
#include <Platform/Fakes/FakeGlobalKeyMonitor.h>
#include <Platform/Fakes/FakePasteboard.h>
#include <Platform/Fakes/FakePasteboardReadMonitor.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeSyntheticKeyboard.h>
#include <Platform/Fakes/FakeWorkspace.h>

#include <QBuffer>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::PasteKey;
using Reader = Platform::PasteboardRead::Reader;
using Write = Platform::FakePasteboard::Write;

namespace {

ClipboardItemPtr item(ItemType type, std::optional<QString> text,
                      std::optional<QByteArray> rich = std::nullopt,
                      std::optional<QString> image = std::nullopt) {
    NewClipboardItem content;
    content.type = type;
    content.plainText = std::move(text);
    content.richData = std::move(rich);
    content.imageFilename = std::move(image);
    content.dedupeKey = QStringLiteral("txt:x");
    return ClipboardItem::make(std::move(content));
}

// A real PNG, as capture stores it.
QByteArray pngBytes() {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 180));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class PasteServiceTest : public ::testing::Test {
protected:
    TemporaryHistory history;
    Platform::FakePasteboard pasteboard;
    Platform::FakeSyntheticKeyboard keyboard;
    Platform::FakeWorkspace workspace;
    Platform::FakeScheduler scheduler;
    PasteService paste{pasteboard, keyboard, workspace, scheduler, history.defaults, history.images};
};

// The application in front, as the workspace identifies it.
Platform::RunningApplication application(const char* desktopId, const char* windowClass) {
    Platform::RunningApplication front;
    front.desktopId = QString::fromLatin1(desktopId);
    front.windowClass = QString::fromLatin1(windowClass);
    front.window = 7;
    return front;
}
const Platform::RunningApplication kEditor = application("org.gnome.TextEditor", "Gnome-text-editor");
const Platform::RunningApplication kTerminal = application("xfce4-terminal", "Xfce4-terminal");
const Platform::RunningApplication kXterm = application("debian-xterm", "XTerm");

TEST_F(PasteServiceTest, EachKindIsWrittenInItsOwnForm) {
    const QByteArray rtf("{\\rtf1 r}");
    const QByteArray png = pngBytes();
    ASSERT_TRUE(history.images.write(QStringLiteral("A.png"), png));

    paste.copyToPasteboard(*item(ItemType::richText, QStringLiteral("r"), rtf), false);
    paste.copyToPasteboard(*item(ItemType::richText, QStringLiteral("r"), rtf), true);
    paste.copyToPasteboard(*item(ItemType::text, std::nullopt), false);
    paste.copyToPasteboard(*item(ItemType::file, QStringLiteral("/a\n\n/b")), false);
    paste.copyToPasteboard(*item(ItemType::file, QStringLiteral("")), false);
    paste.copyToPasteboard(*item(ItemType::image, std::nullopt, std::nullopt, QStringLiteral("A.png")), true);
    // Rich data is RTF or HTML, told apart by its bytes, and goes back in the format it came in.
    const QByteArray html("<p><b>h</b></p>");
    const QByteArray rtfAfterALineBreak("\r\n{\\rtf1 r}");
    paste.copyToPasteboard(*item(ItemType::richText, QStringLiteral("h"), html), false);
    paste.copyToPasteboard(*item(ItemType::richText, QStringLiteral("h"), html), true);
    paste.copyToPasteboard(*item(ItemType::richText, QStringLiteral("r"), rtfAfterALineBreak), false);

    const QList<Write>& writes = pasteboard.writes();
    ASSERT_EQ(writes.size(), 9);
    EXPECT_EQ(writes[0].kind, Write::Kind::RichText);
    EXPECT_EQ(writes[0].richTextFormat, Platform::RichTextFormat::Rtf);
    EXPECT_EQ(writes[0].data, rtf);
    EXPECT_EQ(writes[0].text, QStringLiteral("r"));
    EXPECT_EQ(writes[1].kind, Write::Kind::String);
    EXPECT_EQ(writes[2].kind, Write::Kind::String);
    EXPECT_EQ(writes[2].text, QString());
    EXPECT_EQ(writes[3].kind, Write::Kind::FilePaths);
    EXPECT_EQ(writes[3].filePaths, (QStringList{"/a", "/b"}));
    EXPECT_EQ(writes[4].kind, Write::Kind::Clear) << "no empty file URL";
    EXPECT_EQ(writes[5].kind, Write::Kind::Png);
    EXPECT_EQ(writes[5].data, png) << "the stored bytes exactly";
    EXPECT_EQ(writes[6].kind, Write::Kind::RichText);
    EXPECT_EQ(writes[6].richTextFormat, Platform::RichTextFormat::Html);
    EXPECT_EQ(writes[6].data, html);
    EXPECT_EQ(writes[6].text, QStringLiteral("h"));
    EXPECT_EQ(writes[7].kind, Write::Kind::String) << "plain text only";
    EXPECT_EQ(writes[7].text, QStringLiteral("h"));
    EXPECT_EQ(writes[8].richTextFormat, Platform::RichTextFormat::Rtf);
    EXPECT_EQ(writes[8].data, rtfAfterALineBreak);
}

TEST_F(PasteServiceTest, AMissingOrDamagedPictureIsNotPastedAndTheUserIsTold) {
    QStringList told;
    paste.setFailureReporter([&](const QString& message) { told << message; });
    const QByteArray png = pngBytes();
    QByteArray flipped = png;
    flipped[png.size() / 2] = char(flipped[png.size() / 2] ^ 0x10);
    const struct {
        const char* name;
        std::optional<QByteArray> file; // empty: no file
    } cases[] = {
        {"missing file", std::nullopt},
        {"empty file", QByteArray()},
        {"cut short", png.left(png.size() - 20)},
        {"a damaged byte", flipped},
        {"no PNG at all", QByteArray("GIF89a not a png")},
        {"trailing bytes after the end", png + "junk"},
    };
    pasteboard.writeString(QStringLiteral("copied last"));
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    Platform::FakeGlobalKeyMonitor keys;
    PasteQueue queue{paste, keys, scheduler};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        const QString name = QStringLiteral("%1.png").arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        if (c.file) {
            ASSERT_TRUE(history.images.write(name, *c.file));
        }
        const ClipboardItemPtr picture = item(ItemType::image, std::nullopt, std::nullopt, name);
        EXPECT_FALSE(paste.copyToPasteboard(*picture, false));
        // The queue and the multi-paste paste nothing for it either.
        queue.start({picture});
        EXPECT_FALSE(queue.pasteAll({picture}, QStringLiteral("\n")));
        scheduler.advance(1s);
        EXPECT_EQ(pasteboard.writes().size(), 1) << "the clipboard keeps what it held";
        EXPECT_EQ(pasteboard.clip().string, QStringLiteral("copied last"));
        EXPECT_TRUE(keyboard.keysPosted.isEmpty());
        EXPECT_EQ(told.size(), 3);
        EXPECT_TRUE(told.value(0).contains(QStringLiteral("missing or damaged")))
            << told.value(0).toStdString();
        queue.stop();
    }
    EXPECT_TRUE(PasteService::isIntactPng(png));
}

// A clipboard that refuses the write (the system would not make us its owner) is no success: nothing
// is pasted, by any of the ways to pick, and the user is told.
TEST_F(PasteServiceTest, ARefusedWriteIsNotPastedAndTheUserIsTold) {
    QStringList told;
    paste.setFailureReporter([&](const QString& message) { told << message; });
    const QByteArray png = pngBytes();
    ASSERT_TRUE(history.images.write(QStringLiteral("A.png"), png));
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    Platform::FakeGlobalKeyMonitor keys;
    PasteQueue queue{paste, keys, scheduler};
    const struct {
        const char* name;
        ClipboardItemPtr item;
        bool plainTextOnly;
    } cases[] = {
        {"text", item(ItemType::text, QStringLiteral("t")), false},
        {"rich text", item(ItemType::richText, QStringLiteral("r"), QByteArray("{\\rtf1 r}")), false},
        {"rich text as plain text", item(ItemType::richText, QStringLiteral("r"), QByteArray("<b>r</b>")),
         true},
        {"a picture", item(ItemType::image, std::nullopt, std::nullopt, QStringLiteral("A.png")), false},
        {"files", item(ItemType::file, QStringLiteral("/a\n/b")), false},
    };
    pasteboard.setRefusesWrites(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        EXPECT_FALSE(paste.copyToPasteboard(*c.item, c.plainTextOnly));
        queue.start({c.item});
        EXPECT_FALSE(queue.pasteAll({c.item, c.item}, QStringLiteral("\n")));
        scheduler.advance(1s);
        EXPECT_TRUE(pasteboard.writes().isEmpty());
        EXPECT_TRUE(keyboard.keysPosted.isEmpty()) << "nothing is pasted";
        EXPECT_EQ(told.size(), 3);
        EXPECT_TRUE(told.value(0).contains(QStringLiteral("not copied"))) << told.value(0).toStdString();
        queue.stop();
    }
    EXPECT_FALSE(paste.copyText(QStringLiteral("edited")));
    EXPECT_FALSE(pasteboard.primaryText().has_value());
}

TEST_F(PasteServiceTest, AutomaticPastePostsOneCtrlVAfter150msOnlyWhenOn) {
    paste.autoPasteIfEnabled();
    scheduler.advance(149ms);
    EXPECT_TRUE(keyboard.keysPosted.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(keyboard.keysPosted, QList<PasteKey>{PasteKey::controlV});

    history.defaults.setValue(App::SettingsKeys::autoPaste, false);
    paste.autoPasteIfEnabled();
    scheduler.advance(1s);
    EXPECT_EQ(keyboard.keysPosted.size(), 1);
}

// A paste key the keyboard could not type (none for the window in front, or a keymap without the
// key) pasted nothing: whichever way the user picked, the item stays on the clipboard and the user
// is told to paste it, never left waiting.
TEST_F(PasteServiceTest, APasteKeyThatCouldNotBeTypedIsTold) {
    QStringList told;
    paste.setFailureReporter([&](const QString& message) { told << message; });
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    Platform::FakeGlobalKeyMonitor keys;
    PasteQueue queue{paste, keys, scheduler};
    const ClipboardItemPtr text = item(ItemType::text, QStringLiteral("picked"));
    const struct {
        const char* name;
        std::function<void()> pick;
    } ways[] = {
        {"one item",
         [&] {
             ASSERT_TRUE(paste.copyToPasteboard(*text, false) && paste.autoPasteIfEnabled());
         }},
        {"the first item of a queue",
         [&] {
             queue.start({text, text});
         }},
        {"several items at once",
         [&] {
             queue.pasteAll({text, text}, QStringLiteral("\n"));
         }},
    };
    for (const bool typed : {true, false}) {
        keyboard.succeeds = typed;
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (typed ? ", typed" : ", not typed"));
            told.clear();
            keyboard.keysPosted.clear();
            way.pick();
            scheduler.advance(1s);
            EXPECT_EQ(keyboard.keysPosted.size(), 1);
            EXPECT_TRUE(pasteboard.clip().string.value_or(QString()).startsWith(QStringLiteral("picked")));
            if (typed) {
                EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
            } else {
                ASSERT_EQ(told.size(), 1);
                EXPECT_TRUE(told.value(0).contains(QStringLiteral("could not type the paste key")))
                    << told.value(0).toStdString();
            }
            queue.stop();
        }
    }
}

// Each application gets its own paste key; the xterm family, which pastes PRIMARY, gets the text
// there too. The target is asked when the key is posted, once it has taken the focus.
TEST_F(PasteServiceTest, TheWindowInFrontGetsItsOwnPasteKey) {
    struct Case {
        const char* name;
        std::optional<Platform::RunningApplication> front;
        PasteKey key;
        bool onPrimary;
    };
    const Case cases[] = {
        {"nothing known in front", std::nullopt, PasteKey::controlV, false},
        {"an editor", kEditor, PasteKey::controlV, false},
        {"a terminal emulator", kTerminal, PasteKey::controlShiftV, false},
        {"xterm", kXterm, PasteKey::shiftInsert, true},
        {"xterm known by its class alone", application("XTerm", "XTerm"), PasteKey::shiftInsert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::FakePasteboard clipboard;
        Platform::FakeSyntheticKeyboard keys;
        PasteService service{clipboard, keys, workspace, scheduler, history.defaults, history.images};
        // Our own panel is still in front while the clipboard is written.
        workspace.frontmost = application("quillstack", "Quillstack");
        ASSERT_TRUE(service.copyToPasteboard(*item(ItemType::code, QStringLiteral("make check\n")), false));
        EXPECT_FALSE(clipboard.primaryText().has_value());
        ASSERT_TRUE(service.autoPasteIfEnabled());
        workspace.frontmost = c.front;
        scheduler.advance(150ms);
        EXPECT_EQ(keys.keysPosted, QList<PasteKey>{c.key});
        EXPECT_EQ(clipboard.primaryText(),
                  c.onPrimary ? std::optional(QStringLiteral("make check\n")) : std::nullopt);
        EXPECT_EQ(clipboard.clip().string, QStringLiteral("make check\n"))
            << "the clipboard holds it in every case";
    }
}

TEST_F(PasteServiceTest, PrimaryHoldsWhatXtermCanPasteAndNothingElseIsPastedThere) {
    workspace.frontmost = kXterm;
    // Written while xterm is in front: PRIMARY at once, for the user's own Shift+Insert.
    paste.copyToPasteboard(*item(ItemType::file, QStringLiteral("/tmp/a b\n\n/tmp/c")), false);
    EXPECT_EQ(pasteboard.primaryText(), QStringLiteral("/tmp/a b\n/tmp/c")) << "a file item's paths";
    paste.copyText(QStringLiteral("joined\ntexts"));
    EXPECT_EQ(pasteboard.primaryText(), QStringLiteral("joined\ntexts"));

    // A picture has no text: Shift+Insert would paste the user's last selection, so no key is posted.
    const QByteArray png = pngBytes();
    ASSERT_TRUE(history.images.write(QStringLiteral("P.png"), png));
    ASSERT_TRUE(paste.copyToPasteboard(
        *item(ItemType::image, std::nullopt, std::nullopt, QStringLiteral("P.png")), false));
    paste.autoPasteIfEnabled();
    scheduler.advance(1s);
    EXPECT_TRUE(keyboard.keysPosted.isEmpty());
    EXPECT_EQ(pasteboard.clip().png, png);

    // Elsewhere PRIMARY, the user's own selection, is left alone.
    workspace.frontmost = kTerminal;
    paste.copyText(QStringLiteral("not for primary"));
    EXPECT_EQ(pasteboard.primaryText(), QStringLiteral("joined\ntexts"));
}

class PasteQueueFixture : public PasteServiceTest {
protected:
    PasteQueueFixture() { history.defaults.setValue(App::SettingsKeys::autoPaste, false); }
    QString clipboardText() const { return pasteboard.clip().string.value_or(QString()); }

    Platform::FakeGlobalKeyMonitor keys;
    QList<ClipboardItemPtr> three{item(ItemType::text, QStringLiteral("one")),
                                  item(ItemType::text, QStringLiteral("two")),
                                  item(ItemType::text, QStringLiteral("three"))};
};

// Where only paste keys show pastes (an X11 session).
class PasteQueueTest : public PasteQueueFixture {
protected:
    PasteQueue queue{paste, keys, scheduler};
};

TEST_F(PasteQueueTest, EachCtrlVReleasePlacesTheNextItemAndTheLastOneEndsTheRun) {
    queue.start(three);
    EXPECT_EQ(clipboardText(), "one");
    EXPECT_TRUE(keys.isRunning());

    keys.injectPaste();
    scheduler.advance(100ms);
    EXPECT_EQ(clipboardText(), "one") << "ignored within 0.55 s of the start";
    scheduler.advance(500ms);
    keys.injectPaste();
    EXPECT_EQ(queue.currentIndex(), 1);
    scheduler.advance(49ms);
    EXPECT_EQ(clipboardText(), "one");
    scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "two");

    keys.injectPaste();
    EXPECT_EQ(queue.currentIndex(), 1) << "ignored within 0.2 s of placing";
    scheduler.advance(200ms);
    Platform::KeyRelease vAlone;
    vAlone.key = Platform::KeyRelease::Key::v;
    keys.inject(vAlone);
    EXPECT_EQ(queue.currentIndex(), 1) << "Ctrl let go before V";
    keys.injectPaste();
    scheduler.advance(50ms);
    EXPECT_EQ(clipboardText(), "three");

    scheduler.advance(200ms);
    keys.injectPaste();
    EXPECT_FALSE(queue.isActive());
    EXPECT_FALSE(keys.isRunning());
    EXPECT_TRUE(queue.items().isEmpty());
}

TEST_F(PasteQueueTest, AutomaticPasteOfTheFirstItemFallsInsideTheQuietTime) {
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    queue.start(three);
    scheduler.advance(150ms);
    EXPECT_EQ(keyboard.keysPosted.size(), 1);
    keys.injectPaste(); // the posted Ctrl+V's own release
    scheduler.advance(100ms);
    EXPECT_EQ(queue.currentIndex(), 0);
    // The automatic paste used the first item: the user's first Ctrl+V must get the second one.
    scheduler.advance(300ms);
    scheduler.advance(50ms);
    EXPECT_EQ(clipboardText(), "two");
    EXPECT_EQ(keyboard.keysPosted.size(), 1) << "later items wait for the user's Ctrl+V";
    scheduler.advance(200ms);
    keys.injectPaste();
    scheduler.advance(50ms);
    EXPECT_EQ(clipboardText(), "three");
}

TEST_F(PasteQueueTest, AutomaticPasteOfASingleItemEndsTheRun) {
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    queue.start({three.first()});
    scheduler.advance(600ms);
    EXPECT_FALSE(queue.isActive());
    EXPECT_FALSE(keys.isRunning());
}

TEST_F(PasteQueueTest, ANewRunStopsTheOldOne) {
    queue.start(three);
    queue.start({item(ItemType::text, QStringLiteral("alone"))});
    EXPECT_EQ(queue.items().size(), 1);
    scheduler.advance(1s);
    keys.injectPaste();
    EXPECT_FALSE(queue.isActive());
    queue.start({});
    EXPECT_FALSE(queue.isActive());
    EXPECT_FALSE(keys.isRunning());
}

TEST_F(PasteQueueTest, AStoppedRunsTimersDoNotReachTheNextRun) {
    // A run with the automatic paste arms its end-of-quiet-time step; the user stops it and starts
    // another without the automatic paste.
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    queue.start(three);
    scheduler.advance(100ms);
    queue.stop();
    history.defaults.setValue(App::SettingsKeys::autoPaste, false);
    const QList<ClipboardItemPtr> next = {item(ItemType::text, QStringLiteral("first")),
                                          item(ItemType::text, QStringLiteral("second"))};
    queue.start(next);
    scheduler.advance(1s);
    EXPECT_EQ(queue.currentIndex(), 0) << "nothing was pasted in the new run";
    EXPECT_EQ(clipboardText(), "first");
    // The same for a placing step still due when its run ends.
    scheduler.advance(1s);
    keys.injectPaste();
    queue.stop();
    queue.start(three);
    scheduler.advance(1s);
    EXPECT_EQ(queue.currentIndex(), 0);
    EXPECT_EQ(clipboardText(), "one");
}

// The queue advances on the paste key of the window in front, and only on it.
TEST_F(PasteQueueTest, TheUsersPasteCountsByThePasteKeyOfTheWindowInFront) {
    struct Case {
        const char* name;
        Platform::RunningApplication front;
        QList<PasteKey> ignored;
        PasteKey advancing;
        bool onPrimary;
    };
    const Case cases[] = {
        {"an editor", kEditor, {PasteKey::shiftInsert}, PasteKey::controlV, false},
        // Ctrl+V inserts the next key literally in a shell.
        {"a terminal emulator",
         kTerminal,
         {PasteKey::controlV, PasteKey::shiftInsert},
         PasteKey::controlShiftV,
         false},
        {"xterm", kXterm, {PasteKey::controlV, PasteKey::controlShiftV}, PasteKey::shiftInsert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.frontmost = c.front;
        queue.start(three);
        scheduler.advance(1s);
        for (int i = 1; i < three.size(); ++i) {
            for (const PasteKey other : c.ignored)
                keys.injectPaste(other);
            EXPECT_EQ(queue.currentIndex(), i - 1);
            keys.injectPaste(c.advancing);
            EXPECT_EQ(queue.currentIndex(), i);
            scheduler.advance(1s);
            EXPECT_EQ(clipboardText(), *three[i]->plainText());
            // Shift+Insert pastes PRIMARY; elsewhere it stays the user's selection.
            EXPECT_EQ(pasteboard.primaryText(), c.onPrimary ? three[i]->plainText() : std::nullopt);
        }
        keys.injectPaste(c.advancing);
        EXPECT_FALSE(queue.isActive());
    }
}

TEST_F(PasteQueueTest, PasteAllJoinsTextsUnlessAPictureOrFileIsAmongThem) {
    EXPECT_FALSE(queue.pasteAll({}, QStringLiteral("\n"))) << "nothing to paste";
    EXPECT_TRUE(queue.pasteAll(three, QStringLiteral("\n")));
    EXPECT_EQ(clipboardText(), "one\ntwo\nthree");
    ASSERT_TRUE(history.images.write(QStringLiteral("B.png"), QByteArray("png")));
    EXPECT_TRUE(
        queue.pasteAll({three[0], item(ItemType::image, std::nullopt, std::nullopt, QStringLiteral("B.png"))},
                       QStringLiteral("\n")));
    EXPECT_EQ(clipboardText(), "one");
    EXPECT_EQ(pasteboard.writes().last().kind, Write::Kind::String);
}

// Where the platform reports reads of our clipboard (a Wayland session), the program that reads the
// item pastes it; other clipboard managers, which read every new clipboard at once, do not.
class PasteQueueReadsTest : public PasteQueueFixture {
protected:
    Platform::FakePasteboardReadMonitor reads{pasteboard};
    PasteQueue queue{paste, keys, scheduler, &reads};

    static constexpr qint64 kEditor = 200;
    static constexpr qint64 kManager = 300;

    // Starts the run and lets the start's quiet time pass; a manager reads the first item at once.
    void startThree() {
        queue.start(three);
        reads.readBy(kManager, 4ms);
        scheduler.advance(1s);
    }
    // The editor's paste of the item on the clipboard, a second after it was placed; the next item
    // is placed once the paste's reads settled.
    void pasteInTheEditor() {
        scheduler.advance(1s);
        reads.readBy(kEditor, 1s);
        scheduler.advance(1s);
    }
};

TEST_F(PasteQueueReadsTest, EachItemReadByAnApplicationIsPastedAndAManagersReadsAreNot) {
    startThree();
    EXPECT_TRUE(reads.isRunning());
    EXPECT_EQ(queue.currentIndex(), 0) << "read at once: another clipboard manager";
    for (int i = 1; i < three.size(); ++i) {
        pasteInTheEditor();
        EXPECT_EQ(queue.currentIndex(), i);
        EXPECT_EQ(clipboardText(), *three[i]->plainText());
        // The manager reads each new item at once, and once known, also when a busy machine makes
        // it slow.
        reads.readBy(kManager, i == 1 ? 8ms : 400ms);
        scheduler.advance(1s);
        EXPECT_EQ(queue.currentIndex(), i);
    }
    pasteInTheEditor();
    EXPECT_FALSE(queue.isActive());
    EXPECT_FALSE(reads.isRunning());
    EXPECT_EQ(pasteboard.writes().size(), 3) << "each item written once";
}

TEST_F(PasteQueueReadsTest, WhichReadIsAPaste) {
    struct Case {
        const char* name;
        Reader reader;
        std::chrono::milliseconds sinceWrite;
        bool pastes;
    };
    const Case cases[] = {
        {"a program, when the user could have pasted", Reader::program, 300ms, true},
        {"a program reading before anyone could paste: a clipboard manager", Reader::program, 149ms, false},
        // X11 programs' pastes are their keys; the compositor reads our clipboard for them.
        {"the compositor, reading for an X11 program", Reader::compositor, 2s, false},
        {"an X11 program reading the X11 clipboard itself", Reader::x11Program, 2s, false},
        {"a reader we may not look into, later", Reader::unseen, 300ms, true},
        {"a reader we may not look into, at once", Reader::unseen, 10ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue.start(three);
        scheduler.advance(1s);
        reads.end(reads.begin(c.reader, kEditor, c.sinceWrite));
        EXPECT_EQ(queue.currentIndex(), c.pastes ? 1 : 0);
        queue.stop();
    }
    // Reads during the start's quiet time are not the user's paste (our automatic paste's, or an
    // application's as it gets the focus back); nor is a read of an item no longer on the clipboard
    // (asked for before the next one was placed, reported after).
    queue.start(three);
    reads.readBy(kEditor, 300ms);
    EXPECT_EQ(queue.currentIndex(), 0);
    scheduler.advance(1s);
    const quint64 first = reads.latestWrite();
    pasteInTheEditor();
    ASSERT_EQ(queue.currentIndex(), 1);
    reads.end(reads.begin(Reader::program, kEditor, 3s, first));
    scheduler.advance(1s);
    EXPECT_EQ(queue.currentIndex(), 1);
}

// A paste may read several types one after another: it moves the queue once, and the next item
// waits until it has read them all, so the application never gets parts of two items.
TEST_F(PasteQueueReadsTest, OnePasteReadingSeveralTypesMovesTheQueueOnceAndGetsOneItem) {
    startThree();
    const quint64 html = reads.begin(Reader::program, kEditor, 2s);
    EXPECT_EQ(queue.currentIndex(), 1);
    scheduler.advance(500ms);
    EXPECT_EQ(clipboardText(), "one") << "still being read";
    reads.end(html);
    scheduler.advance(60ms);
    // The next type is asked for; its reader takes a while to be looked up.
    const quint64 text = reads.ask(2560ms);
    scheduler.advance(300ms);
    EXPECT_EQ(clipboardText(), "one") << "asked for, not yet served";
    reads.identify(text, Reader::program, kEditor);
    reads.end(text);
    reads.readBy(kEditor, 2860ms);
    scheduler.advance(99ms);
    EXPECT_EQ(queue.currentIndex(), 1);
    EXPECT_EQ(clipboardText(), "one");
    scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "two");

    // A reader that never finishes holds the next item back no longer than the bound.
    scheduler.advance(1s);
    reads.begin(Reader::program, kEditor, 1s);
    EXPECT_EQ(queue.currentIndex(), 2);
    scheduler.advance(PasteQueue::kLongestPasteRead - 1ms);
    EXPECT_EQ(clipboardText(), "two");
    scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "three");
}

// A program never seen pasting that reads an item as soon as it is placed is a clipboard manager;
// the application the user pastes into never becomes one: its read that soon is a paste too quick to
// count, as paste keys right after an item is placed are.
TEST_F(PasteQueueReadsTest, TheApplicationPastedIntoIsNeverTakenForAManager) {
    startThree();
    pasteInTheEditor();
    ASSERT_EQ(queue.currentIndex(), 1);
    constexpr qint64 kNewcomer = 400;
    reads.readBy(kNewcomer, 30ms);
    reads.readBy(kEditor, 30ms);
    EXPECT_EQ(queue.currentIndex(), 1);
    scheduler.advance(300ms);
    reads.readBy(kEditor, 300ms);
    EXPECT_EQ(queue.currentIndex(), 2);
    scheduler.advance(1s);
    reads.readBy(kNewcomer, 2s);
    EXPECT_EQ(queue.currentIndex(), 2) << "known as a clipboard manager";
}

// The automatic paste of the first item is ours: its read does not move the queue a second time, and
// shows which application the user pastes into. Before its keys are typed nobody can paste, so a
// manager slower than usual is known then; one slower still is taken for the application pasted
// into, and its reads at once still never count.
TEST_F(PasteQueueReadsTest, TheAutomaticPastesReadIsNotCountedAgain) {
    constexpr qint64 kSlowManager = 500;
    constexpr qint64 kSlowerManager = 600;
    history.defaults.setValue(App::SettingsKeys::autoPaste, true);
    queue.start(three);
    scheduler.advance(120ms);
    reads.readBy(kSlowManager, 120ms);
    scheduler.advance(40ms);
    ASSERT_EQ(keyboard.keysPosted.size(), 1);
    reads.readBy(kEditor, 160ms);
    reads.readBy(kSlowerManager, 170ms);
    scheduler.advance(340ms);
    EXPECT_EQ(queue.currentIndex(), 0);
    scheduler.advance(200ms);
    EXPECT_EQ(queue.currentIndex(), 1);
    EXPECT_EQ(clipboardText(), "two");
    reads.readBy(kSlowerManager, 5ms);
    reads.readBy(kSlowManager, 300ms);
    EXPECT_EQ(queue.currentIndex(), 1);
    scheduler.advance(1s);
    reads.readBy(kEditor, 1s);
    EXPECT_EQ(queue.currentIndex(), 2);
}

// An X11 program's paste is its key, seen by the key monitor; the compositor reads our clipboard for
// it, as the key goes down or, from a busy program, after it is up. The queue moves once, and the
// next item waits for that read, so the program never gets it instead.
TEST_F(PasteQueueReadsTest, AnX11ProgramsPasteMovesTheQueueOnceAndGetsThePastedItem) {
    startThree();
    const quint64 read = reads.begin(Reader::compositor, 0, 2s);
    keys.injectPaste();
    EXPECT_EQ(queue.currentIndex(), 1);
    reads.end(read);
    scheduler.advance(1s);
    EXPECT_EQ(clipboardText(), "two");

    // An X11 program that read the item long before (not pasting) does not stand for the paste.
    reads.end(reads.begin(Reader::compositor, 0, 1s));
    scheduler.advance(PasteQueue::kPasteKeyHeldLongest + 1ms);
    keys.injectPaste();
    EXPECT_EQ(queue.currentIndex(), 2);
    scheduler.advance(400ms);
    EXPECT_EQ(clipboardText(), "two") << "the program has not read yet";
    reads.end(reads.begin(Reader::compositor, 0, 1700ms));
    scheduler.advance(99ms);
    EXPECT_EQ(clipboardText(), "two");
    scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "three");
    scheduler.advance(1s);
    keys.injectPaste();
    EXPECT_FALSE(queue.isActive());
}

// A paste key whose program reads nothing (it had nothing to paste into) lets the next item come at
// the bound.
TEST_F(PasteQueueReadsTest, APasteKeyWhoseProgramReadsNothingLetsTheNextItemComeAtTheBound) {
    startThree();
    keys.injectPaste();
    scheduler.advance(PasteQueue::kLongestPasteRead - 1ms);
    EXPECT_EQ(clipboardText(), "one");
    scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "two");
}

TEST(FocusedInputLocatorTest, AnswersOnlyWithTrustAndAHeight) {
    Platform::FakeFocusedElementLocator platform;
    Platform::FakeAccessibilityTrust trust;
    FocusedInputLocator locator(platform, trust);
    platform.frame = QRect(100, 200, 2, 18);
    trust.trusted = false;
    EXPECT_EQ(locator.focusedInputFrame().result(), std::nullopt);
    trust.trusted = true;
    EXPECT_EQ(locator.focusedInputFrame().result(), QRect(100, 200, 2, 18));
    // A caret is a line: no width, but a height.
    platform.frame = QRect(100, 200, 0, 18);
    EXPECT_EQ(locator.focusedInputFrame().result(), QRect(100, 200, 0, 18));
    platform.frame = QRect(100, 200, 0, 0);
    EXPECT_EQ(locator.focusedInputFrame().result(), std::nullopt);
    platform.frame = QRect(100, 200, 8, 0);
    EXPECT_EQ(locator.focusedInputFrame().result(), std::nullopt);
}

} // namespace
