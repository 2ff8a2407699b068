/*
 * Runs a repeating scheduler timer only while setOnScreen reports the window visible and Reduce
 * Motion is off. It adds the time between ticks to m_elapsed, so stretches spent stopped never
 * count and the motions resume where they paused.
 */
#include "AmbientClock.h"

#include <Platform/AppearanceProvider.h>
#include <UI/Design/Motion.h>

AmbientClock::AmbientClock(Platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {
    // Reduce Motion switched on while the window is open stops the motions where they are.
    if (Platform::AppearanceProvider* provider = QS::Motion::appearanceProvider())
        connect(provider, &Platform::AppearanceProvider::changed, this, &AmbientClock::startOrStop);
}

AmbientClock::~AmbientClock() = default;

void AmbientClock::setOnScreen(bool onScreen) {
    m_onScreen = onScreen;
    startOrStop();
}

void AmbientClock::startOrStop() {
    const bool run = m_onScreen && !QS::Motion::reduceMotion();
    if (run == isRunning())
        return;
    if (!run) {
        m_timer.reset();
        return;
    }
    // Starting from now keeps the stopped time out of m_elapsed. A pause of 3 s adds nothing, and
    // the first tick after it adds about 50 ms.
    m_lastTick = m_scheduler.now();
    m_timer = m_scheduler.repeat(kTick, Platform::Scheduler::Duration(0), [this] { tick(); });
}

void AmbientClock::tick() {
    const Platform::Scheduler::Duration now = m_scheduler.now();
    m_elapsed += now - m_lastTick;
    m_lastTick = now;
    emit ticked();
}
