/*
 * Tests OCRService::recognize, which returns a QFuture holding an optional string, using fake and
 * instrumented recognizers. The cases cover joining and trimming lines, blank results, unreadable
 * files, Qt's allocation limit, running off the caller's thread, queueing and cancelling behind a
 * busy pool, and the lifetime of recognizers handed to retire. Images are white PNGs written into
 * a per-fixture temporary directory. The queue tests fill the pool with gated recognitions, and
 * TearDown must release them before the gated recognizer is destroyed with the fixture.
 */
#include "Analysis/OCRService.h"
#include "Platform/Fakes/FakeTextRecognizer.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class OCRServiceTest : public ::testing::Test {
protected:
    // Writes a white ARGB32 PNG of the given size into the temporary directory and returns its
    // path. A failed save is recorded as a test failure, but the path is still returned.
    QString writeImage(const QString& name, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Blocks on result(), so each test sees the finished value. The recognizer is passed by
    // address and must outlive the recognition.
    std::optional<QString> recognize(const QString& path, Platform::TextRecognizer& recognizer) {
        return OCRService::recognize(path, &recognizer).result();
    }

    // QTemporaryDir removes itself and its files when destroyed, so each test starts from an empty
    // directory.
    QTemporaryDir dir;
};

TEST_F(OCRServiceTest, JoinsLinesAndTrims) {
    Platform::FakeTextRecognizer recognizer(
        {QStringLiteral("  Pierwsza linia"), QStringLiteral("Second line  ")});
    // The leading spaces of the first line and the trailing spaces of the last line are dropped,
    // and the lines are joined with a single newline.
    EXPECT_EQ(recognize(writeImage(QStringLiteral("a.png"), {40, 30}), recognizer),
              QStringLiteral("Pierwsza linia\nSecond line"));
    ASSERT_EQ(recognizer.imageSizes().size(), 1);
    // The recognizer must receive the picture at its saved size, 40 by 30, not rescaled.
    EXPECT_EQ(recognizer.imageSizes()[0], QSize(40, 30));
}

TEST_F(OCRServiceTest, NothingFoundIsNoText) {
    // Lines that are only spaces or empty count as no text, the same as a recognizer that returns
    // no lines at all.
    Platform::FakeTextRecognizer blank({QStringLiteral(" "), QString()});
    EXPECT_EQ(recognize(writeImage(QStringLiteral("b.png"), {10, 10}), blank), std::nullopt);
    Platform::FakeTextRecognizer none;
    EXPECT_EQ(recognize(writeImage(QStringLiteral("c.png"), {10, 10}), none), std::nullopt);
}

TEST_F(OCRServiceTest, UnreadableFilesAreNotRecognised) {
    Platform::FakeTextRecognizer recognizer({QStringLiteral("text")});
    // A missing file, an empty file and a PNG cut to its first 60 bytes must each give nullopt.
    EXPECT_EQ(recognize(dir.filePath(QStringLiteral("missing.png")), recognizer), std::nullopt);

    QFile empty(dir.filePath(QStringLiteral("empty.png")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(recognize(empty.fileName(), recognizer), std::nullopt);

    const QString whole = writeImage(QStringLiteral("whole.png"), {300, 200});
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile truncated(dir.filePath(QStringLiteral("truncated.png")));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(source.read(60));
    truncated.close();
    EXPECT_EQ(recognize(truncated.fileName(), recognizer), std::nullopt);
    // None of the three reaches the recognizer, so the failure must be detected while reading the
    // image, before recognition.
    EXPECT_EQ(recognizer.callCount(), 0);
}

// A recognizer that notes the thread it runs on.
// Qt refuses to decode a picture beyond its allocation limit (128 MB unless lowered) and decodes a
// PNG whole before scaling it; a large screenshot is streamed instead of going unrecognised.
TEST_F(OCRServiceTest, APictureBeyondTheReadersLimitIsStillRecognised) {
    // The previous limit is saved for restoring. The limit is in megabytes: a 1600 by 1200 ARGB32
    // picture needs 1600*1200*4 = 7,680,000 bytes, about 7.3 MB, well over 4.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);
    Platform::FakeTextRecognizer recognizer({QStringLiteral("large")});
    const auto text = recognize(writeImage(QStringLiteral("large.png"), {1600, 1200}), recognizer);
    // The limit is restored before any ASSERT can return early, so later tests do not inherit the
    // lowered limit.
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(text, QStringLiteral("large"));
    ASSERT_EQ(recognizer.imageSizes().size(), 1);
    // The recognizer still receives the full 1600 by 1200 size, so the streamed read must not
    // downscale.
    EXPECT_EQ(recognizer.imageSizes()[0], QSize(1600, 1200));
}

// The field is written on the worker and read after result() has returned. It stays null if
// recognition never ran, which is why the tests check for null before comparing.
class ThreadNotingRecognizer final : public Platform::TextRecognizer {
public:
    QStringList recognizeLines(const QImage&) override {
        thread = QThread::currentThread();
        return {QStringLiteral("x")};
    }
    QThread* thread = nullptr;
};

TEST_F(OCRServiceTest, RunsOffTheCallingThread) {
    ThreadNotingRecognizer recognizer;
    EXPECT_EQ(recognize(writeImage(QStringLiteral("d.png"), {8, 8}), recognizer), QStringLiteral("x"));
    ASSERT_NE(recognizer.thread, nullptr);
    // Comparing against the test's own thread shows the work was handed to another thread and not
    // run inline by result().
    EXPECT_NE(recognizer.thread, QThread::currentThread());
}

// Holds every recognition until the gate opens (or ten seconds pass), so the pool's threads can be
// kept busy while the test queues more work behind them.
class GatedRecognizer final : public Platform::TextRecognizer {
public:
    // The optional flag lets a test observe destruction from outside, after the object itself may
    // already be gone.
    explicit GatedRecognizer(std::atomic<bool>* deleted = nullptr) : m_deleted(deleted) {}
    ~GatedRecognizer() override {
        if (m_deleted)
            *m_deleted = true;
    }
    // Releasing started lets the test know a worker has entered recognition. The gate then blocks
    // for up to 10,000 ms; a timeout is recorded rather than hanging the test, and the call
    // returns either way.
    QStringList recognizeLines(const QImage&) override {
        started.release();
        if (!gate.tryAcquire(1, 10000))
            timedOut = true;
        return {QStringLiteral("gated")};
    }
    QSemaphore started;
    QSemaphore gate;
    // Atomic because it is set on a worker thread and read on the test thread.
    std::atomic<bool> timedOut = false;

private:
    std::atomic<bool>* m_deleted;
};

class OCRServiceQueueTest : public OCRServiceTest {
protected:
    // More gated recognitions than the pool has threads: whatever is queued next waits behind them.
    void occupyThePool() {
        image = writeImage(QStringLiteral("queued.png"), {8, 8});
        for (int i = 0; i < 4; ++i)
            gatedFutures.append(OCRService::recognize(image, &gated));
        // Waiting for one start confirms that a worker is busy before the test queues anything
        // else.
        ASSERT_TRUE(gated.started.tryAcquire(1, 10000));
    }
    // Releases one permit for each of the four gated calls, then waits for every future, so no
    // worker is still using gated when the fixture destroys it. Permits a test has already
    // released only add to these.
    void TearDown() override {
        gated.gate.release(4);
        for (QFuture<std::optional<QString>>& future : gatedFutures)
            future.waitForFinished();
        EXPECT_FALSE(gated.timedOut);
    }

    QString image;
    GatedRecognizer gated;
    QList<QFuture<std::optional<QString>>> gatedFutures;
};

TEST_F(OCRServiceQueueTest, WaitingForAQueuedRecognitionNeverRunsItOnTheWaitingThread) {
    occupyThePool();
    ThreadNotingRecognizer noting;
    QFuture<std::optional<QString>> queued = OCRService::recognize(image, &noting);
    std::thread opener([this] {
        // The gate opens a while after this thread is already waiting for the queued result: the
        // delay is part of the setting, and a late wait only makes the case easier.
        QThread::msleep(200);
        gated.gate.release(4);
    });
    // result() is called while the recognition is still queued. The test requires it to wait for a
    // pool thread rather than run the task itself on this thread.
    EXPECT_EQ(queued.result(), QStringLiteral("x"));
    opener.join();
    ASSERT_NE(noting.thread, nullptr);
    EXPECT_NE(noting.thread, QThread::currentThread());
}

TEST_F(OCRServiceQueueTest, ACancelledRecognitionThatHasNotStartedNeverRuns) {
    occupyThePool();
    Platform::FakeTextRecognizer dropped({QStringLiteral("dropped")});
    QFuture<std::optional<QString>> queued = OCRService::recognize(image, &dropped);
    // Cancelled while it is still waiting behind the gated work.
    queued.cancel();
    gated.gate.release(4);
    Platform::FakeTextRecognizer after({QStringLiteral("after")});
    // Blocking on a later recognition gives the pool time to reach the cancelled one's turn.
    EXPECT_EQ(OCRService::recognize(image, &after).result(), QStringLiteral("after"));
    queued.waitForFinished();
    EXPECT_TRUE(queued.isCanceled());
    // A cancelled task that never started yields no result, and its recognizer is never called.
    EXPECT_EQ(queued.resultCount(), 0);
    EXPECT_EQ(dropped.callCount(), 0);
}

TEST_F(OCRServiceTest, ARetiredRecognizerLivesUntilItsLastRecognitionEnds) {
    const QString image = writeImage(QStringLiteral("retired.png"), {8, 8});
    std::atomic<bool> deleted = false;
    auto recognizer = std::make_unique<GatedRecognizer>(&deleted);
    GatedRecognizer& gated = *recognizer;
    QFuture<std::optional<QString>> running = OCRService::recognize(image, &gated);
    ASSERT_TRUE(gated.started.tryAcquire(1, 10000));

    // retire takes ownership while a recognition is still blocked on the gate, and it must not
    // destroy the recognizer yet.
    OCRService::retire(std::move(recognizer));
    EXPECT_FALSE(deleted);
    gated.gate.release();
    running.waitForFinished();
    // Deletion may happen after the future finishes. qWaitFor polls for up to 10 seconds while
    // processing events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return deleted.load(); }, 10000));

    std::atomic<bool> idleDeleted = false;
    // With no recognition running, retire must destroy the recognizer before it returns.
    OCRService::retire(std::make_unique<GatedRecognizer>(&idleDeleted));
    EXPECT_TRUE(idleDeleted);
}

TEST_F(OCRServiceTest, NoRecognizerMeansNoText) {
    // A null recognizer yields nullopt rather than a failure.
    EXPECT_EQ(OCRService::recognize(writeImage(QStringLiteral("e.png"), {8, 8}), nullptr).result(),
              std::nullopt);
}

} // namespace
