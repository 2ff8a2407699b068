/*
 * Exercises the two schedulers through the same calls: a fake one whose clock moves only when the
 * test advances it, and the Qt one that runs on the real event loop. One-shot tasks are tied to a
 * context QObject, and repeating timers are returned as handles. The tests check that tasks run in
 * due order at their due time, that a task whose context was destroyed first never runs, and that
 * stopping or releasing a timer ends its ticks.
 */
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/Scheduling/QtScheduler.h>

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(FakeScheduler, RunsTasksInDueOrderAtTheirOwnTime) {
    Platform::FakeScheduler scheduler;
    QObject context;
    std::vector<std::pair<std::string, long>> runs;
    auto record = [&](std::string name) {
        // The name is captured by value because the returned task outlives the call to record, and
        // its parameter with it.
        return [&, name] {
            runs.emplace_back(name, static_cast<long>(scheduler.now().count()));
        };
    };
    // Scheduled first but due last, so the order of runs follows due time rather than insertion.
    scheduler.schedule(250ms, &context, record("c"));
    scheduler.schedule(50ms, &context, record("a"));
    scheduler.schedule(50ms, &context, [&] {
        runs.emplace_back("b", static_cast<long>(scheduler.now().count()));
        // Scheduled while advancing and due within the same advance.
        scheduler.schedule(10ms, &context, record("b+10"));
    });
    // Trace: a and b both fall due at 50 and run in the order they were scheduled; b adds b+10 at
    // 50 + 10 = 60, still inside the advance. c at 250 stays pending, and the clock stops at 100.
    scheduler.advance(100ms);
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, long>>{{"a", 50}, {"b", 50}, {"b+10", 60}}));
    EXPECT_EQ(scheduler.now(), 100ms);
    scheduler.advance(150ms);
    EXPECT_EQ(runs.back(), (std::pair<std::string, long>{"c", 250}));
}

TEST(FakeScheduler, SkipsTasksWhoseContextIsGone) {
    Platform::FakeScheduler scheduler;
    int runs = 0;
    {
        QObject context;
        scheduler.schedule(10ms, &context, [&] { ++runs; });
    }
    // With no context the task is tied to no object, and the expected count of 1 shows that it
    // still runs.
    scheduler.schedule(10ms, nullptr, [&] { ++runs; });
    scheduler.advance(1s);
    EXPECT_EQ(runs, 1);
}

TEST(FakeScheduler, RepeatingTimerFiresEachIntervalUntilStopped) {
    Platform::FakeScheduler scheduler;
    int ticks = 0;
    auto timer = scheduler.repeat(300ms, 100ms, [&] { ++ticks; });
    scheduler.advance(299ms);
    EXPECT_EQ(ticks, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(ticks, 1);
    // The clock goes from 300 to 1200, so ticks fall at 300, 600, 900 and 1200, which makes four.
    scheduler.advance(900ms);
    EXPECT_EQ(ticks, 4);
    timer->stop();
    EXPECT_FALSE(timer->isActive());
    scheduler.advance(1s);
    EXPECT_EQ(ticks, 4);
    // Releasing the handle without calling stop also ends the timer, as the unchanged count shows.
    auto dropped = scheduler.repeat(10ms, 0ms, [&] { ++ticks; });
    dropped.reset();
    scheduler.advance(1s);
    EXPECT_EQ(ticks, 4);
}

TEST(QtScheduler, DelaysAndRepeatsOnTheEventLoop) {
    Platform::QtScheduler scheduler;
    auto context = std::make_unique<QObject>();
    QElapsedTimer clock;
    clock.start();
    qint64 firedAfter = -1;
    bool orphanRan = false;
    scheduler.schedule(50ms, context.get(), [&] { firedAfter = clock.elapsed(); });
    {
        QObject orphan;
        scheduler.schedule(10ms, &orphan, [&] { orphanRan = true; });
    }
    int ticks = 0;
    auto timer = scheduler.repeat(20ms, 0ms, [&] { ++ticks; });
    // Waits up to five seconds until the delayed task has fired and the timer has ticked three
    // times.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAfter >= 0 && ticks >= 3; }, 5000));
    EXPECT_GE(firedAfter, 45);
    // The orphan's 10 ms delay passed well before this point, yet its task did not run because its
    // context was destroyed at once.
    EXPECT_FALSE(orphanRan);
    timer.reset();
    const int stoppedAt = ticks;
    // That no tick comes for a while after the timer is gone is what is checked.
    QTest::qWait(80);
    EXPECT_EQ(ticks, stoppedAt);
    // The 50 ms task has already fired, so the scheduler's clock must have moved at least that
    // far.
    EXPECT_GE(scheduler.now(), 50ms);
}

} // namespace
