#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <initializer_list>
#include <utility>

// Waiting for windows to come to rest before a test looks at them. A fixed sleep is too short on a
// loaded machine and needlessly long on an idle one: these wait for the thing itself, with a
// deadline that a loaded two-core machine running a sanitizer build still meets.
namespace Settle {

inline constexpr int kDeadlineMs = 30000;

// Spins the event loop until `condition` holds or the deadline has passed; the checks that follow
// say what is wrong when it never holds.
template <typename Condition> void waitUntil(Condition condition, int deadlineMs = kDeadlineMs) {
    static_cast<void>(QTest::qWaitFor(std::move(condition), deadlineMs));
}

// Every animation under `root` that comes to an end has ended; endless ones (a pulse) are left out.
inline bool animationsEnded(const QObject& root) {
    const auto animations = root.findChildren<const QAbstractAnimation*>();
    for (const QAbstractAnimation* animation : animations) {
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
            return false;
    }
    return true;
}

// Spins the event loop until the posted events (layouts, language and style changes, widgets let go
// with deleteLater()) are handled and the animations under each of `roots` have ended. False if that
// takes past the deadline.
inline bool untilAtRest(std::initializer_list<const QObject*> roots, int deadlineMs = kDeadlineMs) {
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const QObject* root : roots) {
                if (!animationsEnded(*root))
                    return false;
            }
            return true;
        },
        deadlineMs);
}

} // namespace Settle
