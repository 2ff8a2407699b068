/*
 * Tests for PasteboardMonitor run entirely on fakes: a fake pasteboard holds the current clip, a
 * fake workspace says which application is in front or running, and a fake scheduler moves time
 * only when told to. The fixture builds a monitor whose sink adds each finished item to a
 * temporary history store. copy() sets a clip, advances time by one poll interval and drains the
 * capture work. Each test then reads the store to check which clips became items, in what order,
 * and with which source. The areas covered are duplicates, skipped content, notices for abandoned
 * copies, tagging and writing items back.
 */
#include "CaptureTestSupport.h"

#include <Analysis/ContentClassifier.h>
#include <Capture/PasteService.h>
#include <Capture/PasteboardMonitor.h>
#include <Platform/Fakes/FakePasteboard.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Fakes/FakeSyntheticKeyboard.h>
#include <Platform/Fakes/FakeWorkspace.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Three fixed applications used as frontmost or running. The fixture uses editor as the normal
// source. The tests expect nothing to be stored while passwords is in front. vesk appears only in
// the running list of the forced-check test.
const Platform::RunningApplication editor{
    "org.libreoffice.LibreOffice.writer", "LibreOffice Writer", {}, 10, 100};
const Platform::RunningApplication passwords{"com.bitwarden.desktop", "Bitwarden", {}, 11, 101};
const Platform::RunningApplication vesk{"dev.zuvidevozadode.vesk", "Vesk", {}, 12, 102};

// Only the plain string is set, so the clip has no rich text, image, files or markers unless a
// test adds them.
Platform::PasteboardClip text(const QString& value) {
    Platform::PasteboardClip clip;
    clip.string = value;
    return clip;
}

class PasteboardMonitorTest : public ::testing::Test {
protected:
    // Making editor both frontmost and the only running application lets captured items name it as
    // their source. The monitor is built but not started, so each test calls start() itself. Tests
    // that must watch items arrive replace the monitor with one that has its own sink.
    PasteboardMonitorTest() {
        workspace.frontmost = editor;
        workspace.running = {editor};
        monitor = std::make_unique<PasteboardMonitor>(
            PasteboardMonitor::Dependencies{pasteboard, workspace, history.defaults, scheduler,
                                            history.images, [this](const ClipboardItemPtr& item) {
                                                history.store->add(item);
                                            }});
    }

    // Lets clips being read become items and reach the store.
    void settle() {
        // Each round waits for clips being read, then lets queued events deliver items to the
        // store. Work queued during one round's event processing is finished in a later round.
        for (int i = 0; i < 3; ++i) {
            monitor->waitForPendingClips();
            QCoreApplication::processEvents();
        }
    }
    // 300 ms is the poll interval checked in AnIdleMonitorPollsOnlyAClipboardThatAnnouncesNothing.
    // After this step both an announced change and a polled one have been seen.
    void copy(const Platform::PasteboardClip& clip) {
        pasteboard.setClip(clip);
        scheduler.advance(300ms);
        settle();
    }
    QStringList texts() const {
        QStringList result;
        for (const ClipboardItemPtr& item : history.store->items())
            result << item->plainText().value_or(QStringLiteral("<none>"));
        return result;
    }

    // monitor is declared last, so it is destroyed first, while the pasteboard, workspace,
    // scheduler and history it refers to still exist.
    TemporaryHistory history;
    Platform::FakePasteboard pasteboard;
    Platform::FakeWorkspace workspace;
    Platform::FakeScheduler scheduler;
    std::unique_ptr<PasteboardMonitor> monitor;
};

// The clip is set before the monitor is built, so it is already on the clipboard at start. A full
// second of timers must still leave it uncaptured.
TEST_F(PasteboardMonitorTest, ContentPresentAtStartIsNotCapturedAndLaterCopiesAre) {
    pasteboard.setClip(text(QStringLiteral("before launch")));
    monitor = std::make_unique<PasteboardMonitor>(
        PasteboardMonitor::Dependencies{pasteboard, workspace, history.defaults, scheduler, history.images,
                                        [this](const ClipboardItemPtr& item) {
                                            history.store->add(item);
                                        }});
    monitor->start();
    scheduler.advance(1s);
    settle();
    EXPECT_TRUE(history.store->items().isEmpty());

    // Later copies are stored newest first, and the source comes from the frontmost editor.
    copy(text(QStringLiteral("first")));
    copy(text(QStringLiteral("second")));
    EXPECT_EQ(texts(), (QStringList{"second", "first"}));
    EXPECT_EQ(history.store->items().first()->sourceAppBundleID(),
              QStringLiteral("org.libreoffice.LibreOffice.writer"));
    EXPECT_EQ(history.store->items().first()->sourceAppName(), QStringLiteral("LibreOffice Writer"));
}

TEST_F(PasteboardMonitorTest, AChangeEventIsCheckedOnTheNextTurnWithoutWaitingForTheTimer) {
    monitor->start();
    pasteboard.setClip(text(QStringLiteral("at once")));
    // A 0 ms advance runs only work due now, so the capture must come from the change event and
    // not from the 300 ms poll.
    scheduler.advance(0ms);
    settle();
    EXPECT_EQ(texts(), QStringList{"at once"});
}

TEST_F(PasteboardMonitorTest, AnIdleMonitorPollsOnlyAClipboardThatAnnouncesNothing) {
    // Announced changes: nothing runs while nothing happens.
    monitor->start();
    // When the pasteboard announces its changes, starting the monitor creates no repeating timer.
    EXPECT_EQ(scheduler.activeRepeatingTimers(), 0);
    scheduler.advance(10s);
    EXPECT_TRUE(scheduler.pendingDelays().empty());
    monitor->stop();

    // Unannounced changes are found by the 0.3 s poll.
    pasteboard.setAnnouncesChanges(false);
    monitor->start();
    // A clipboard that announces nothing gets exactly one repeating poll timer.
    EXPECT_EQ(scheduler.activeRepeatingTimers(), 1);
    pasteboard.setClip(text(QStringLiteral("found by polling")));
    // At 299 ms the poll has not fired yet. One more millisecond, at 118, reaches 300 ms and the
    // clip is taken.
    scheduler.advance(299ms);
    settle();
    EXPECT_TRUE(texts().isEmpty());
    scheduler.advance(1ms);
    settle();
    EXPECT_EQ(texts(), QStringList{"found by polling"});
    monitor->stop();
    // stop() must remove the poll timer it created.
    EXPECT_EQ(scheduler.activeRepeatingTimers(), 0);
}

TEST_F(PasteboardMonitorTest, CopyingTheSameTextTwiceKeepsOneItem) {
    monitor->start();
    copy(text(QStringLiteral("twice")));
    copy(text(QStringLiteral("other")));
    copy(text(QStringLiteral("twice")));
    // The third copy adds no item. The existing "twice" item moves to the top, ahead of "other".
    EXPECT_EQ(texts(), (QStringList{"twice", "other"}));
}

TEST_F(PasteboardMonitorTest, PauseConcealedAndIgnoredContentLeaveNoTraceEvenOnForcedChecks) {
    monitor->start();
    // Builds the bytes of a small PNG so the image path, and any image file it writes, is
    // exercised.
    auto png = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();

    Platform::PasteboardClip secret;
    secret.png = png;
    secret.concealed = true;
    copy(secret);
    // A forced check right after each skipped clip shows that forcing does not override the skip.
    monitor->check(true);
    settle();

    // A transient clip is skipped like a concealed one.
    Platform::PasteboardClip transient = text(QStringLiteral("transient"));
    transient.transient = true;
    copy(transient);

    // An image copied while passwords is in front must not be stored or written to disk.
    workspace.frontmost = passwords;
    Platform::PasteboardClip fromManager;
    fromManager.png = png;
    copy(fromManager);
    monitor->check(true);
    settle();
    workspace.frontmost = editor;

    monitor->setPaused(true);
    copy(text(QStringLiteral("while paused")));
    monitor->check(true);
    settle();
    // After unpausing, "while paused" is still on the clipboard. A second of timers must not take
    // it then.
    monitor->setPaused(false);
    scheduler.advance(1s);
    settle();

    EXPECT_TRUE(history.store->items().isEmpty()) << texts().join(u',').toStdString();
    // No image file may be left behind for the skipped PNGs either.
    EXPECT_TRUE(history.imageFiles().isEmpty());
}

// A clipboard that announces a change only once read (a Wayland session's, behind a large read)
// says which application was in front when the copy was made: the user may be elsewhere by then. That
// application is the source, and the ignore list holds for it.
TEST_F(PasteboardMonitorTest, TheApplicationInFrontWhenTheCopyWasMadeIsItsSource) {
    const Platform::RunningApplication console{"org.gnome.Console", "Console", {}, 0, 103};
    monitor->start();
    // then is the application in front at copy time, and storedSource is the expected source.
    // nullopt means the clip must not be stored at all.
    const struct {
        const char* name;
        Platform::RunningApplication then;
        std::optional<QString> storedSource;
    } cases[] = {
        {"copied in the password manager, announced with the editor in front", passwords, std::nullopt},
        {"copied in the console, announced with the editor in front", console,
         QStringLiteral("org.gnome.Console")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is in front when the change is seen, so only frontWhenCopied can make the
        // source differ.
        workspace.frontmost = editor;
        Platform::PasteboardClip clip = text(QString::fromLatin1(c.name));
        clip.frontWhenCopied = c.then;
        copy(clip);
        const QList<ClipboardItemPtr>& items = history.store->items();
        // A case counts as stored only if the newest item carries this case's own text. This keeps
        // an earlier case's item from passing.
        const bool stored = !items.isEmpty() && items.first()->plainText() == QString::fromLatin1(c.name);
        ASSERT_EQ(stored, c.storedSource.has_value()) << texts().join(u',').toStdString();
        if (stored) {
            EXPECT_EQ(items.first()->sourceAppBundleID(), c.storedSource);
        }
    }
}

// A copy whose transfer was abandoned (too large, its owner stopped midway or took too long, or
// handed nothing over at all) is told of once, where it would have been recorded; not while paused,
// nor from an ignored application, nor for our own write, which is in the history already.
TEST_F(PasteboardMonitorTest, ACopyThatCouldNotBeKeptIsToldOfWhereItWouldHaveBeenRecorded) {
    using Abandoned = Platform::PasteboardClip::Abandoned;
    // Collects each notice the monitor reports, in order.
    QStringList told;
    monitor->setNoticeReporter([&](const QString& message) { told << message; });
    monitor->start();
    // Every reason except tooLarge is marked as timed out as well. abandonedBytes is the size
    // reported in the notice.
    const auto abandoned = [](Abandoned why, qint64 bytes) {
        Platform::PasteboardClip clip;
        clip.timedOut = why != Abandoned::tooLarge;
        clip.abandoned = why;
        clip.abandonedBytes = bytes;
        return clip;
    };
    // 300 * 1024 * 1024 bytes is reported as "300 MB", so a megabyte here is 1024 * 1024 bytes.
    // Without the LL suffix the factors would be multiplied as int.
    copy(abandoned(Abandoned::tooLarge, 300LL * 1024 * 1024));
    copy(abandoned(Abandoned::ownerStopped, 4 * 1024 * 1024));
    copy(abandoned(Abandoned::tooSlow, 12 * 1024 * 1024));
    // With 0 bytes and ownerSilent, the notice gives no size.
    copy(abandoned(Abandoned::ownerSilent, 0));
    // The paused copies and the ones made with passwords in front must add no notices. The
    // expected list holds only the first four.
    monitor->setPaused(true);
    copy(abandoned(Abandoned::tooLarge, 400LL * 1024 * 1024));
    copy(abandoned(Abandoned::ownerSilent, 0));
    monitor->setPaused(false);
    workspace.frontmost = passwords;
    copy(abandoned(Abandoned::tooLarge, 500LL * 1024 * 1024));
    copy(abandoned(Abandoned::ownerSilent, 0));
    workspace.frontmost = editor;
    // A pick written back whose read found this program too busy to answer in time.
    ASSERT_TRUE(pasteboard.writeString(QStringLiteral("picked")));
    pasteboard.setClipUndelivered(abandoned(Abandoned::ownerSilent, 0));
    scheduler.advance(300ms);
    settle();

    EXPECT_EQ(
        told,
        (QStringList{
            "A copy of 300 MB was not kept: it is larger than the history takes.",
            "A copy of 4 MB was not kept: the program that made it stopped handing it over.",
            "A copy of 12 MB was not kept: the program that made it took more than 30 s to hand it over.",
            "A copy was not kept: the program that made it did not hand it over."}));
    // No abandoned copy becomes an item.
    EXPECT_TRUE(history.store->items().isEmpty());
}

TEST_F(PasteboardMonitorTest, ConcealedContentIsCapturedWhenTheUserAllowsIt) {
    // Turning the ignoreConcealed setting off makes concealed clips ordinary copies.
    history.defaults.setValue(App::SettingsKeys::ignoreConcealed, false);
    monitor->start();
    Platform::PasteboardClip secret = text(QStringLiteral("not so secret"));
    secret.concealed = true;
    copy(secret);
    EXPECT_EQ(texts(), QStringList{"not so secret"});
}

// A request to show the history forces three checks while the deleted clip is still on the
// clipboard; none of them may store it again.
TEST_F(PasteboardMonitorTest, ForcedChecksLeaveADeletedClipDeletedWhileTheClipboardHoldsIt) {
    monitor->start();
    copy(text(QStringLiteral("kept")));
    copy(text(QStringLiteral("password copied by mistake")));
    // The newest item, the password, is deleted while its text is still on the clipboard.
    history.store->deleteItem(history.store->items().first());

    // Each round pairs a forced check with a full poll interval, so both paths get a chance to
    // store the clip again.
    for (int i = 0; i < 3; ++i) {
        monitor->check(true);
        scheduler.advance(300ms);
        settle();
    }
    EXPECT_EQ(texts(), QStringList{"kept"});

    // After another copy, the same words are a new copy.
    copy(text(QStringLiteral("something else")));
    // Once another copy has come between, the same text is stored as a new item.
    copy(text(QStringLiteral("password copied by mistake")));
    EXPECT_EQ(texts(), (QStringList{"password copied by mistake", "something else", "kept"}));
}

// A clipboard-keeping daemon takes the clipboard over when the program that copied exits: the owner
// goes (the clipboard is empty for a moment), then the daemon owns the very same bytes, without the
// markers the program offered and with another window in front. That is the copy already seen.
TEST_F(PasteboardMonitorTest, AChangeOfOwnerWithTheSameContentIsTheSameCopy) {
    const Platform::RunningApplication terminal{"org.gnome.Console", "Console", {}, 13, 103};
    const QByteArray png = [] {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    Platform::PasteboardClip picture;
    picture.png = png;
    // Copies the clip and sets one bool marker through a pointer to member, so one lambda serves
    // both concealed and transient.
    auto marked = [](Platform::PasteboardClip clip, bool Platform::PasteboardClip::*marker) {
        clip.*marker = true;
        return clip;
    };
    const Platform::PasteboardClip secret = text(QStringLiteral("s3cret words"));
    // items().first() is the newest item, because the store lists newest first.
    auto deleteNewest = [this] {
        history.store->deleteItem(history.store->items().first());
    };

    // before sets up the history, and daemonCopy is what the clipboard holds after its brief empty
    // moment. expected, when present, is the whole list of texts.
    struct Case {
        const char* name;
        std::function<void()> before;
        Platform::PasteboardClip daemonCopy;
        // Nothing: the history stays exactly as it was, times and sources included.
        std::optional<QStringList> expected;
    };
    const QList<Case> cases{
        {"deleted text stays deleted",
         [&] {
             copy(text(QStringLiteral("kept")));
             copy(secret);
             deleteNewest();
         },
         secret, std::nullopt},
        {"deleted picture stays deleted",
         [&] {
             copy(picture);
             deleteNewest();
         },
         picture, std::nullopt},
        {"an item in the history keeps its time and source",
         [&] {
             copy(text(QStringLiteral("older")));
             copy(secret);
         },
         secret, std::nullopt},
        {"rich text re-owned as plain text is the same copy",
         [&] {
             Platform::PasteboardClip rich = secret;
             rich.richText = Platform::RichText{Platform::RichTextFormat::Html, "<b>s3cret</b> words"};
             copy(rich);
         },
         secret, std::nullopt},
        {"concealed stays skipped without its marker",
         [&] { copy(marked(secret, &Platform::PasteboardClip::concealed)); }, secret, std::nullopt},
        {"transient stays skipped without its marker",
         [&] { copy(marked(secret, &Platform::PasteboardClip::transient)); }, secret, std::nullopt},
        {"copied in an ignored application",
         [&] {
             workspace.frontmost = passwords;
             copy(secret);
         },
         secret, std::nullopt},
        {"copied while paused",
         [&] {
             monitor->setPaused(true);
             copy(secret);
             monitor->setPaused(false);
         },
         secret, std::nullopt},
        {"the same words after another copy are a new copy",
         [&] {
             copy(secret);
             copy(text(QStringLiteral("other")));
         },
         secret, QStringList{"s3cret words", "other"}},
        {"other words are a new copy", [&] { copy(secret); }, text(QStringLiteral("s3cret words!")),
         QStringList{"s3cret words!", "s3cret words"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is cleared, then a "separator" copy is made and the store cleared again. This
        // way each case starts with a fresh clip last seen, not the previous case's daemon copy.
        history.store->clearAll(false, true);
        history.store->waitForWrites();
        workspace.frontmost = editor;
        monitor->start();
        copy(text(QStringLiteral("separator")));
        history.store->clearAll(false, true);
        history.store->waitForWrites();

        c.before();
        history.store->waitForWrites();
        // A row keeps the text, creation time and source, so a re-timed or re-sourced item fails
        // the comparison.
        struct Row {
            QString text;
            double createdAt;
            std::optional<QString> source;
            bool operator==(const Row&) const = default;
        };
        auto rows = [&] {
            QList<Row> result;
            for (const ClipboardItemPtr& item : history.store->items())
                result.append({item->plainText().value_or(QString()), item->createdAtSeconds(),
                               item->sourceAppBundleID()});
            return result;
        };
        const QList<Row> before = rows();
        const QStringList filesBefore = history.imageFiles();
        // A re-timed item would show a later time.
        const double latest = ClipboardItem::now();
        // Busy-waits until the clock passes latest. Any item re-created or re-timed afterwards
        // then gets a strictly later createdAt, which rows() == before would catch.
        while (ClipboardItem::now() <= latest) {
        }

        // The daemon's window is in front, and the empty clip models the moment the clipboard has
        // no owner.
        workspace.frontmost = terminal;
        copy({});
        copy(c.daemonCopy);
        history.store->waitForWrites();
        if (c.expected) {
            EXPECT_EQ(texts(), *c.expected);
        } else {
            // Both the rows and the image files on disk must be unchanged.
            EXPECT_TRUE(rows() == before) << texts().join(u',').toStdString();
            EXPECT_EQ(history.imageFiles().join(u',').toStdString(), filesBefore.join(u',').toStdString());
        }
        // Stopping here lets the next case start the monitor afresh.
        monitor->stop();
    }
}

// Our own write of a pick is a copy even when the clipboard last held the same content: the item
// moves to the top.
TEST_F(PasteboardMonitorTest, PickingTheContentLastSeenStillMovesItsItemToTheTop) {
    Platform::FakeSyntheticKeyboard keyboard;
    // PasteService writes items back to the same fake pasteboard the monitor watches.
    PasteService paste(pasteboard, keyboard, workspace, scheduler, history.defaults, history.images);
    monitor->start();
    copy(text(QStringLiteral("picked")));
    copy(text(QStringLiteral("newer")));
    // The same words copied in an ignored application are not recorded, but are the last content.
    workspace.frontmost = passwords;
    // This copy is not stored, but it makes "picked" the content the monitor saw last.
    copy(text(QStringLiteral("picked")));
    workspace.frontmost = editor;
    EXPECT_EQ(texts(), (QStringList{"newer", "picked"}));

    // last() is the oldest item, "picked". Writing it back must move it to the top even though the
    // clipboard text does not change.
    paste.copyToPasteboard(*history.store->items().last(), false);
    scheduler.advance(300ms);
    settle();
    EXPECT_EQ(texts(), (QStringList{"picked", "newer"}));
}

// The requesting program may have copied just before asking, before its change reached our event
// loop: the forced check takes that copy at once, from the editor while it runs.
TEST_F(PasteboardMonitorTest, AForcedCheckTakesACopyNotYetAnnouncedAndNamesTheRunningEditor) {
    monitor->start();
    copy(text(QStringLiteral("older")));
    // The clip is placed without an announcement, as if the change had not yet reached the event
    // loop.
    pasteboard.setClipUndelivered(text(QStringLiteral("just copied")));
    // An unforced check does not see the unannounced clip.
    monitor->check(false);
    settle();
    EXPECT_EQ(texts(), QStringList{"older"}) << "a timer's check knows only what was announced";

    // With vesk also running, the stored source is vesk even though editor is still frontmost.
    workspace.running = {editor, vesk};
    monitor->check(true);
    settle();
    EXPECT_EQ(texts(), (QStringList{"just copied", "older"}));
    EXPECT_EQ(history.store->items().first()->sourceAppBundleID(), QStringLiteral("dev.zuvidevozadode.vesk"));

    // The announcement the forced check took in starts no second capture.
    history.store->deleteItem(history.store->items().first());
    scheduler.advance(1s);
    settle();
    EXPECT_EQ(texts(), QStringList{"older"});
}

TEST_F(PasteboardMonitorTest, AStoppedMonitorCapturesNothingUntilStartedAgain) {
    monitor->start();
    monitor->stop();
    // While stopped, neither a copy nor a forced check stores anything.
    copy(text(QStringLiteral("during the reset")));
    monitor->check(true);
    settle();
    EXPECT_TRUE(history.store->items().isEmpty());
    // Restarting treats the clip already on the clipboard as existing content and does not capture
    // it.
    monitor->start();
    scheduler.advance(1s);
    settle();
    EXPECT_TRUE(history.store->items().isEmpty()) << "a clip copied while stopped is not taken later";
    copy(text(QStringLiteral("after")));
    EXPECT_EQ(texts(), QStringList{"after"});
}

// Tagging grows with the text, so items reach the store tagged (and typed by the colour rule) by the
// capture worker, with the tags the classifier gives and in the order of the copies.
TEST_F(PasteboardMonitorTest, ItemsReachTheStoreTaggedByTheCaptureWorker) {
    // Records each item as the sink receives it, before the store adds it, so arrival order and
    // tags can be checked.
    struct Arrival {
        QString text;
        std::optional<QString> tags;
        QString type;
    };
    QList<Arrival> arrivals;
    monitor = std::make_unique<PasteboardMonitor>(PasteboardMonitor::Dependencies{
        pasteboard, workspace, history.defaults, scheduler, history.images,
        [&](const ClipboardItemPtr& item) {
            arrivals.append({item->plainText().value_or(QString()), item->contentTagsRaw(), item->typeRaw()});
            history.store->add(item);
        }});
    monitor->start();
    // About 105,000 characters of JSON: 5000 copies of a 21-character number and comma. It is far
    // larger than the other copies, so tagging it takes the longest.
    const QString json = QStringLiteral("{\"list\": [") +
                         QStringLiteral("12345678901234567890,").repeated(5000) + QStringLiteral("0]}");
    const QStringList copies{json, QStringLiteral("ola@example.org"), QStringLiteral("#ff8800"),
                             QStringLiteral("plain words")};
    // All four changes are read before any item comes back.
    for (const QString& copied : copies) {
        pasteboard.setClip(text(copied));
        monitor->check(true);
    }
    settle();

    // Arrivals must follow copy order, even though the large JSON is the slowest to tag.
    ASSERT_EQ(arrivals.size(), copies.size());
    for (qsizetype i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(arrivals[i].text, copies[i]);
        // The tags must match what ContentClassifier gives for the same text.
        EXPECT_EQ(arrivals[i].tags, ContentClassifier::tagsRaw(copies[i])) << i;
    }
    EXPECT_EQ(arrivals[0].tags, QStringLiteral("json"));
    // "#ff8800" must be typed as a colour.
    EXPECT_EQ(arrivals[2].type, QStringLiteral("color"));
    EXPECT_EQ(texts(), (QStringList{"plain words", "#ff8800", "ola@example.org", json}));
}

// Writing an item back and capturing our own write never adds a second item.
TEST_F(PasteboardMonitorTest, PastingEveryKindBackOnlyMovesItsItemToTheTop) {
    Platform::FakeSyntheticKeyboard keyboard;
    PasteService paste(pasteboard, keyboard, workspace, scheduler, history.defaults, history.images);
    monitor->start();

    // An image with partial alpha, saved as PNG, so the image round-trip keeps its bytes through
    // write-back.
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);

    Platform::PasteboardClip files;
    files.filePaths = {QStringLiteral("/tmp/one"), QStringLiteral("/tmp/two")};
    Platform::PasteboardClip picture;
    picture.png = png;
    Platform::PasteboardClip rich = text(QStringLiteral("bold words"));
    rich.richText = Platform::RichText{Platform::RichTextFormat::Rtf, "{\\rtf1 {\\b bold} words}"};
    Platform::PasteboardClip web = text(QStringLiteral("web words"));
    web.richText = Platform::RichText{Platform::RichTextFormat::Html, "<p><b>web</b> words</p>"};
    // One clip of each kind the test expects to type differently. The padded URL and text check
    // that the surrounding whitespace does not change the kind.
    const QList<Platform::PasteboardClip> clips{
        text(QStringLiteral("  spaced text \n")),
        rich,
        web,
        text(QStringLiteral("   https://example.org/path   ")),
        text(QStringLiteral("def f(x):\n    return x * 2\n\nprint(f(3))\n")),
        text(QStringLiteral("#ff8800")),
        files,
        picture,
    };
    for (const Platform::PasteboardClip& clip : clips)
        copy(clip);
    ASSERT_EQ(history.store->items().size(), clips.size());
    const QStringList kinds = [&] {
        QStringList result;
        for (const ClipboardItemPtr& item : history.store->items())
            result << item->typeRaw();
        return result;
    }();
    // Kinds are listed newest first, so they are the clips above in reverse. Both RTF and HTML
    // clips count as richText.
    EXPECT_EQ(kinds, (QStringList{"image", "file", "color", "code", "url", "richText", "richText", "text"}));

    const QList<ClipboardItemPtr> items = history.store->items();
    // Writing each item back and seeing our own write must keep the item count and put that item
    // on top.
    for (const ClipboardItemPtr& item : items) {
        SCOPED_TRACE(item->typeRaw().toStdString());
        paste.copyToPasteboard(*item, false);
        scheduler.advance(300ms);
        settle();
        EXPECT_EQ(history.store->items().size(), clips.size());
        EXPECT_EQ(history.store->items().first()->id(), item->id());
    }
    // Writing the picture back must not save a second image file.
    EXPECT_EQ(history.imageFiles().size(), 1);
}

} // namespace
