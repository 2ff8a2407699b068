// The clipboard of a Wayland session joins the X11 and the Wayland selection, which the compositor
// copies into each other: a copy is one change, whichever side saw it first.
#include "Platform/Wayland/WaylandSessionPasteboard.h"
#include "Platform/Fakes/FakePasteboard.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

using Platform::FakePasteboard;
using Platform::PasteboardClip;
using Platform::Wayland::WaylandSessionPasteboard;

namespace {

const QString passwordHint = Platform::Pasteboard::passwordManagerHintType;

PasteboardClip text(const QString& value, const QStringList& types = {QStringLiteral("text/plain")}) {
    PasteboardClip clip;
    clip.types = types;
    clip.string = value;
    return clip;
}

PasteboardClip files(const QStringList& paths) {
    PasteboardClip clip;
    clip.filePaths = paths;
    return clip;
}

PasteboardClip picture(const QByteArray& png) {
    PasteboardClip clip;
    clip.png = png;
    return clip;
}

TEST(WaylandSessionPasteboardTest, TheDigestNamesWhatWasCopiedNotHowItWasNamed) {
    PasteboardClip timedOut = text(QStringLiteral("a"));
    timedOut.timedOut = true;
    PasteboardClip richer =
        text(QStringLiteral("a"), {QStringLiteral("UTF8_STRING"), QStringLiteral("text/html")});
    richer.richText = Platform::RichText{Platform::RichTextFormat::Html, "<b>a</b>"};
    const struct {
        const char* name;
        PasteboardClip a, b;
        bool same;
    } cases[] = {
        {"the same text under other type names", text(QStringLiteral("a")),
         text(QStringLiteral("a"), {QStringLiteral("UTF8_STRING")}), true},
        {"the same text, one side with its HTML", text(QStringLiteral("a")), richer, true},
        {"other text", text(QStringLiteral("a")), text(QStringLiteral("b")), false},
        {"the same files", files({QStringLiteral("/x")}), files({QStringLiteral("/x")}), true},
        {"other files", files({QStringLiteral("/x")}), files({QStringLiteral("/y")}), false},
        {"a file and its path as text", files({QStringLiteral("/x")}), text(QStringLiteral("/x")), false},
        {"the same picture", picture("png"), picture("png"), true},
        {"another picture", picture("png"), picture("PNG"), false},
        {"a picture and a text", picture("png"), text(QStringLiteral("png")), false},
        {"two empty reads", PasteboardClip{}, PasteboardClip{}, false},
        {"a read that timed out", timedOut, text(QStringLiteral("a")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = WaylandSessionPasteboard::contentDigest(c.a);
        const auto b = WaylandSessionPasteboard::contentDigest(c.b);
        EXPECT_EQ(a.has_value() && a == b, c.same);
    }
}

class WaylandSessionPasteboardFixture : public ::testing::Test {
protected:
    WaylandSessionPasteboardFixture() {
        QObject::connect(&session, &Platform::Pasteboard::changed, [this] { ++announced; });
    }

    // What the session hands a reader now.
    std::optional<QString> readText() { return readFrom(session); }
    static std::optional<QString> readFrom(Platform::Pasteboard& pasteboard) {
        QFuture<PasteboardClip> future = pasteboard.read();
        future.waitForFinished();
        return future.result().string;
    }
    // Lets comparisons finish (the fakes answer at once; the continuations go through the loop).
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    FakePasteboard x11;
    FakePasteboard wayland;
    WaylandSessionPasteboard session{x11, wayland};
    int announced = 0;
};

// Each step: which side changes to which text, and what the session shows after it. A change the
// X11 side does not announce is the compositor copying the Wayland selection there.
struct Step {
    enum Side { X11, Wayland, X11Unannounced } side;
    const char* text;
    qint64 changesAfter;
    const char* readAfter;
};

TEST_F(WaylandSessionPasteboardFixture, MirroredCopiesAreOneChange) {
    const struct {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        {"a Wayland copy alone", {{Step::Wayland, "w", 1, "w"}}},
        {"an X11 copy handed to Wayland", {{Step::X11, "x", 1, "x"}, {Step::Wayland, "x", 1, "x"}}},
        {"an X11 copy, then another Wayland copy", {{Step::X11, "x", 1, "x"}, {Step::Wayland, "w", 2, "w"}}},
        {"an X11 copy handed to Wayland, then a Wayland copy of the same text",
         {{Step::X11, "x", 1, "x"}, {Step::Wayland, "x", 1, "x"}, {Step::Wayland, "x", 2, "x"}}},
        {"two X11 copies, each handed to Wayland",
         {{Step::X11, "a", 1, "a"},
          {Step::Wayland, "a", 1, "a"},
          {Step::X11, "b", 2, "b"},
          {Step::Wayland, "b", 2, "b"}}},
        {"Wayland copies in a row", {{Step::Wayland, "a", 1, "a"}, {Step::Wayland, "b", 2, "b"}}},
        {"an X11 copy that reaches Wayland before the X11 watcher",
         {{Step::Wayland, "x", 1, "x"}, {Step::X11, "x", 1, "x"}}},
        {"a Wayland copy after an X11 copy, handed to X11 before it is compared",
         {{Step::X11, "x", 1, "x"}, {Step::X11Unannounced, "w", 1, "x"}, {Step::Wayland, "w", 2, "w"}}},
        {"an X11 copy handed to Wayland, then copies of the same text on either side",
         {{Step::X11, "x", 1, "x"},
          {Step::Wayland, "x", 1, "x"},
          {Step::X11, "x", 2, "x"},
          {Step::Wayland, "x", 2, "x"}}},
        // Content copied again after another copy is the last copy, whichever side showed it before.
        {"X11 A, Wayland B, Wayland A",
         {{Step::X11, "a", 1, "a"}, {Step::Wayland, "b", 2, "b"}, {Step::Wayland, "a", 3, "a"}}},
        {"Wayland A, X11 B, X11 A",
         {{Step::Wayland, "a", 1, "a"}, {Step::X11, "b", 2, "b"}, {Step::X11, "a", 3, "a"}}},
        {"X11 A, Wayland B, X11 A",
         {{Step::X11, "a", 1, "a"}, {Step::Wayland, "b", 2, "b"}, {Step::X11, "a", 3, "a"}}},
        {"Wayland A, X11 B, Wayland A",
         {{Step::Wayland, "a", 1, "a"}, {Step::X11, "b", 2, "b"}, {Step::Wayland, "a", 3, "a"}}},
        {"X11 A handed to Wayland, Wayland B, Wayland A",
         {{Step::X11, "a", 1, "a"},
          {Step::Wayland, "a", 1, "a"},
          {Step::Wayland, "b", 2, "b"},
          {Step::Wayland, "a", 3, "a"}}},
        {"Wayland A, X11 B handed to Wayland, X11 A handed to Wayland",
         {{Step::Wayland, "a", 1, "a"},
          {Step::X11, "b", 2, "b"},
          {Step::Wayland, "b", 2, "b"},
          {Step::X11, "a", 3, "a"},
          {Step::Wayland, "a", 3, "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard x11Side;
        FakePasteboard waylandSide;
        WaylandSessionPasteboard pasteboard{x11Side, waylandSide};
        int changes = 0;
        QObject::connect(&pasteboard, &Platform::Pasteboard::changed, [&] { ++changes; });
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.text);
            const PasteboardClip clip = text(QString::fromLatin1(step.text));
            if (step.side == Step::X11Unannounced)
                x11Side.setClipUndelivered(clip);
            else
                (step.side == Step::X11 ? x11Side : waylandSide).setClip(clip);
            settle();
            EXPECT_EQ(pasteboard.changeCount(), step.changesAfter);
            EXPECT_EQ(changes, step.changesAfter) << "one announcement per change";
            QFuture<PasteboardClip> read = pasteboard.read();
            read.waitForFinished();
            settle();
            EXPECT_EQ(read.result().string, QString::fromLatin1(step.readAfter));
            EXPECT_EQ(read.result().changeCount, step.changesAfter);
        }
    }
}

// The compositor hands an X11 copy to Wayland without marks it does not know (sway drops a password
// manager's hint), and hands on what the X11 clipboard holds when the Wayland side reads it. Such a
// sighting may be decided while the X11 read of the original still waits behind a slow read. The
// secret is never answered to a reader without its mark, whatever came before it and whichever
// side's news came first; the next copy counts.
TEST_F(WaylandSessionPasteboardFixture, ASecretHandedOnWithoutItsMarkIsNeverAnsweredUnmarked) {
    const QString secret = QStringLiteral("X11-Passw0rd");
    PasteboardClip markedSecret = text(secret, {QStringLiteral("UTF8_STRING"), passwordHint});
    markedSecret.concealed = true;
    PasteboardClip unreadSecret = markedSecret;
    unreadSecret.string.reset();
    unreadSecret.timedOut = true;
    PasteboardClip transient =
        text(secret, {QStringLiteral("UTF8_STRING"), Platform::Pasteboard::transientType});
    transient.transient = true;
    // When the X11 news of the secret reaches the event loop: before the Wayland news of the large
    // copy (and is taken with it), between the two Wayland news, or after the Wayland news of the
    // secret (and is taken with it).
    enum class News { beforeLargeCopy, first, late };
    const struct {
        const char* name;
        // Copied in a Wayland program before all this; the X11 copy's read lags behind a large one.
        bool waylandCopyBefore;
        PasteboardClip x11Secret;
        News news;
        // The large copy is read at once on the X11 side, and the compositor's copy of it once the
        // secret holds the X11 clipboard.
        bool largeCopyReadLate = false;
    } cases[] = {
        {"the X11 news first", false, markedSecret, News::first},
        {"the X11 news first, after an unmatched Wayland copy", true, markedSecret, News::first},
        {"the Wayland news first", false, markedSecret, News::late},
        {"the Wayland news first, after an unmatched Wayland copy", true, markedSecret, News::late},
        {"the X11 news before the Wayland news of the large copy", false, markedSecret,
         News::beforeLargeCopy},
        {"the compositor's copy of the large copy read late", false, markedSecret, News::first, true},
        {"the compositor's copy of the large copy read late, the Wayland news first", true, markedSecret,
         News::late, true},
        {"the X11 read of the secret timed out", true, unreadSecret, News::first},
        {"the X11 read of the secret timed out, the large copy read late", true, unreadSecret, News::first,
         true},
        {"a transient copy", true, transient, News::first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard x11Side;
        FakePasteboard waylandSide;
        WaylandSessionPasteboard pasteboard{x11Side, waylandSide};
        // What a reader of each change is answered, as the capture monitor reads them.
        QList<QFuture<PasteboardClip>> answers;
        QObject::connect(&pasteboard, &Platform::Pasteboard::changed, [&] { answers << pasteboard.read(); });
        if (c.waylandCopyBefore) {
            waylandSide.setClip(text(QStringLiteral("copied before")));
            settle();
        }
        // Its X11 read lags, or it is read and the compositor's copy of it is read late.
        (c.largeCopyReadLate ? waylandSide : x11Side).holdReads();
        x11Side.setClip(text(QStringLiteral("large")));
        settle();
        x11Side.holdReads();
        if (c.news == News::beforeLargeCopy)
            x11Side.setClipUndelivered(c.x11Secret);
        waylandSide.setClip(text(QStringLiteral("large")));
        settle();
        if (c.news == News::first)
            x11Side.setClip(c.x11Secret);
        else if (c.news == News::late)
            x11Side.setClipUndelivered(c.x11Secret);
        if (c.largeCopyReadLate) {
            // What the compositor hands on is the secret by now; then it announces the secret.
            waylandSide.setClipUndelivered(text(secret));
            waylandSide.releaseReads();
            settle();
            waylandSide.deliverChange();
        } else {
            waylandSide.setClip(text(secret));
        }
        settle();
        x11Side.releaseReads();
        settle();
        waylandSide.setClip(text(QStringLiteral("copied after")));
        settle();
        for (QFuture<PasteboardClip>& answer : answers) {
            ASSERT_TRUE(answer.isFinished());
            const PasteboardClip clip = answer.result();
            if (clip.string == secret) {
                EXPECT_TRUE(clip.concealed || clip.transient) << "answered without its mark";
            }
        }
        EXPECT_EQ(readFrom(pasteboard), QStringLiteral("copied after"));
    }
}

// A Wayland copy after a marked X11 copy is no copy of it when it holds something else.
TEST_F(WaylandSessionPasteboardFixture, AnotherCopyAfterASecretCounts) {
    PasteboardClip secret =
        text(QStringLiteral("X11-Passw0rd"), {QStringLiteral("UTF8_STRING"), passwordHint});
    secret.concealed = true;
    x11.holdReads();
    x11.setClip(secret);
    wayland.setClip(text(QStringLiteral("copied in a Wayland program")));
    settle();
    EXPECT_EQ(session.changeCount(), 1) << "waits for the X11 read";
    x11.releaseReads();
    settle();
    EXPECT_EQ(session.changeCount(), 2);
    EXPECT_EQ(readText(), QStringLiteral("copied in a Wayland program"));
}

// A change held back behind a large X11 read is announced seconds after the copy, by when the user
// may be in another window: each change's clip says which application was in front when it came,
// for its source and the ignore list, however late it is announced.
TEST_F(WaylandSessionPasteboardFixture, EachChangeCarriesTheApplicationInFrontWhenItCame) {
    QString front = QStringLiteral("org.example.Big");
    session.setFrontApplication([&]() -> std::optional<Platform::RunningApplication> {
        return Platform::RunningApplication{front, front, {}};
    });
    const auto frontOfRead = [&] {
        QFuture<PasteboardClip> future = session.read();
        future.waitForFinished();
        const std::optional<Platform::RunningApplication>& app = future.result().frontWhenCopied;
        return app ? app->desktopId : QStringLiteral("none");
    };
    x11.holdReads();
    x11.setClip(text(QStringLiteral("a large X11 copy")));
    settle();
    front = QStringLiteral("org.example.PasswordSafe");
    wayland.setClip(text(QStringLiteral("copied in the password safe")));
    settle();
    front = QStringLiteral("org.example.Browser");
    x11.releaseReads();
    settle();
    ASSERT_EQ(readText(), QStringLiteral("copied in the password safe"));
    EXPECT_EQ(frontOfRead().toStdString(), "org.example.PasswordSafe");
}

// Forced checks bring both sides up to date; writes go to the Wayland side only, which the
// compositor hands to X11 programs.
TEST_F(WaylandSessionPasteboardFixture, RefreshCountsBothSidesAndWritesGoToWayland) {
    x11.setClipUndelivered(text(QStringLiteral("late X11")));
    session.refreshChangeCount();
    settle();
    EXPECT_EQ(session.changeCount(), 1);
    EXPECT_EQ(readText(), QStringLiteral("late X11"));

    wayland.setClipUndelivered(text(QStringLiteral("late Wayland")));
    session.refreshChangeCount();
    settle();
    EXPECT_EQ(session.changeCount(), 2);
    EXPECT_EQ(readText(), QStringLiteral("late Wayland"));

    EXPECT_TRUE(session.writeString(QStringLiteral("picked")));
    EXPECT_TRUE(session.writePrimaryText(QStringLiteral("picked")));
    EXPECT_TRUE(x11.writes().isEmpty());
    ASSERT_EQ(wayland.writes().size(), 1);
    EXPECT_EQ(wayland.primaryText(), QStringLiteral("picked"));
    wayland.setRefusesWrites(true);
    EXPECT_FALSE(session.writeString(QStringLiteral("refused"))) << "a refusal is no success";
}

// Our own write comes back as a change of the session's clipboard that is known as ours; a copy
// another program makes after it is not.
TEST_F(WaylandSessionPasteboardFixture, OurOwnWriteIsKnownWhenItComesBack) {
    EXPECT_EQ(session.ownWriteChangeCount(), 0);
    ASSERT_TRUE(session.writeString(QStringLiteral("picked")));
    settle();
    ASSERT_EQ(session.changeCount(), 1);
    EXPECT_EQ(session.ownWriteChangeCount(), session.changeCount());
    EXPECT_EQ(readText(), QStringLiteral("picked"));

    wayland.setClip(text(QStringLiteral("copied elsewhere")));
    settle();
    ASSERT_EQ(session.changeCount(), 2);
    EXPECT_NE(session.ownWriteChangeCount(), session.changeCount());
}

} // namespace
