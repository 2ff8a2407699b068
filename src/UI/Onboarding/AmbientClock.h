#pragma once

#include <Platform/Scheduler.h>

#include <QObject>

#include <memory>

// The clock of the onboarding's endless motions: the orbs drifting, the ring breathing, the
// button's pulse. It ticks 20 times a second rather than at the display's rate: these motions are
// slow, and each frame of them repaints part of a window drawn in software. It runs only while the
// window can be seen and the desktop does not ask for reduced motion; while it rests, time stands
// still for these motions, and they go on from where they were.
class AmbientClock : public QObject {
    Q_OBJECT
public:
    static constexpr Platform::Scheduler::Duration kTick{50};

    AmbientClock(Platform::Scheduler& scheduler, QObject* parent);
    ~AmbientClock() override;

    // Whether the window that shows the motions can be seen now.
    void setOnScreen(bool onScreen);
    bool isRunning() const { return m_timer != nullptr; }
    // How long the clock has run, in milliseconds.
    qint64 elapsedMs() const { return m_elapsed.count(); }

signals:
    void ticked();

private:
    void startOrStop();
    void tick();

    Platform::Scheduler& m_scheduler;
    std::unique_ptr<Platform::RepeatingTimer> m_timer;
    bool m_onScreen = false;
    Platform::Scheduler::Duration m_elapsed{0};
    Platform::Scheduler::Duration m_lastTick{0};
};
