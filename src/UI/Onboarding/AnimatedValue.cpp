/*
 * Holds one number and calls onChange on each distinct change. There are three ways to move it:
 * animateTo runs a QVariantAnimation whose valueChanged feeds apply, set jumps, and swing
 * recomputes the value from an AmbientClock on each tick. Each path calls stop first, so only one
 * source drives the value at a time.
 */
#include "AnimatedValue.h"

#include "AmbientClock.h"

#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {

// Ease-in-out there and back within one period.
qreal swingCurve(qreal t) {
    // leg rises from 0 to 1 over the first half of the period and falls back over the second. The
    // cosine eases both ends; for example, t = 0.25 gives leg 0.5 and a result of 0.5.
    const qreal leg = t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * leg);
}

} // namespace

AnimatedValue::AnimatedValue(qreal initial, std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_value(initial), m_onChange(std::move(onChange)),
      m_animation(new QVariantAnimation(this)) {
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(value.toReal()); });
}

void AnimatedValue::animateTo(qreal target, const QS::Motion::Animation& motion) {
    // honouringReduceMotion may turn the motion instant, in which case the value jumps straight to
    // the target.
    const QS::Motion::Animation effective = QS::Motion::honouringReduceMotion(motion);
    if (effective.isInstant()) {
        set(target);
        return;
    }
    stop();
    m_animation->setDuration(effective.durationMs);
    m_animation->setEasingCurve(effective.curve);
    // Starting from the current value lets an interrupted motion carry on without a jump.
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void AnimatedValue::set(qreal value) {
    stop();
    apply(value);
}

void AnimatedValue::swing(qreal from, qreal to, int halfPeriodMs, const AmbientClock& clock) {
    stop();
    const qint64 start = clock.elapsedMs();
    const qint64 period = 2 * qint64(halfPeriodMs);
    m_swinging = connect(&clock, &AmbientClock::ticked, this, [this, &clock, from, to, start, period] {
        // t comes from the clock's time since the swing began. With halfPeriodMs 1100, the period
        // is 2200; 1650 ms in, t = 0.75, leg = 0.5, and the value is halfway back toward from.
        const qreal t = qreal((clock.elapsedMs() - start) % period) / qreal(period);
        apply(from + (to - from) * swingCurve(t));
    });
}

void AnimatedValue::stop() {
    m_animation->stop();
    disconnect(m_swinging);
    m_swinging = {};
}

void AnimatedValue::apply(qreal value) {
    // An equal value never reaches onChange, so a repaint or relayout happens only on real change.
    if (value == m_value)
        return;
    m_value = value;
    if (m_onChange)
        m_onChange();
}
