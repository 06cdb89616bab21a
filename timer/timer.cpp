/*
 * Implements Timer: a repeating tick source, by default a precise QTimer firing every second,
 * calls check, which raises Elapsed once the whole seconds counted on the clock since the last
 * start or firing reach the interval. setEnabled restarts the count, and both the clock and the
 * ticks can be injected for tests.
 */
#include "timer/timer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

constexpr int CheckPeriod = 1000;

class QtTimerTicks : public TimerTicks
{
public:
    explicit QtTimerTicks(QObject *parent)
        : TimerTicks(parent)
        , m_timer(new QTimer(this))
    {
        // A coarse timer may fire a little early, which would push an event a second late.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &TimerTicks::tick);
    }
    void start(int milliseconds) override { m_timer->start(milliseconds); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

Timer::Clock monotonicClock()
{
    // Shared, so every copy of the returned clock reads from the same start point.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

} // namespace

Timer::Timer(QObject *parent)
    : Timer(monotonicClock(), nullptr, parent)
{ }

Timer::Timer(Clock clock, TimerTicks *ticks, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_timer1(ticks ? ticks : new QtTimerTicks(this))
{
    m_timer1->setParent(this);
    m_timer1->stop();
    connect(m_timer1, &TimerTicks::tick, this, &Timer::check);
}

float Timer::Interval() const
{
    return float(m_intervalSeconds / 60);
}

void Timer::setInterval(float vNewValue)
{
    // Multiplied in single precision, so 0.1 minutes is 6 seconds, not 6.0000002.
    m_intervalSeconds = vNewValue * 60.0f;
}

bool Timer::Enabled() const
{
    return m_timer1->isActive();
}

void Timer::setEnabled(bool vNewValue)
{
    m_startTime = m_clock();
    if (vNewValue)
        m_timer1->start(CheckPeriod);
    else
        m_timer1->stop();
}

void Timer::check()
{
    const qint64 now = m_clock();
    const double elapsed = std::floor(double(now - m_startTime) / 1000);
    // With 0.1 minutes, that is 6 seconds, a tick at 5999 ms floors to 5 and waits, while one at
    // 6000 ms fires. The start moves to this tick, so lateness is not made up; an interval of 0
    // fires on every tick.
    if (elapsed >= m_intervalSeconds) {
        m_startTime = now;
        Q_EMIT Elapsed();
    }
}
