#pragma once

#include <QObject>

#include <functional>

class QTimer;

// What drives the one-second check. The default wraps a QTimer; tests drive it by hand.
class TimerTicks : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void tick();
};

// Raises Elapsed every Interval minutes while Enabled. Counts on a monotonic clock, so
// midnight and changes of the wall clock do not disturb the period.
class Timer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float Interval READ Interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)

public:
    // Milliseconds from any fixed origin; must never go backwards.
    using Clock = std::function<qint64()>;

    explicit Timer(QObject *parent = nullptr);
    // Takes ownership of ticks.
    Timer(Clock clock, TimerTicks *ticks, QObject *parent = nullptr);

    float Interval() const;
    void setInterval(float vNewValue);

    bool Enabled() const;
    void setEnabled(bool vNewValue);

Q_SIGNALS:
    void Elapsed();

private:
    void check();

    Clock m_clock;
    TimerTicks *m_timer1;
    double m_intervalSeconds = 0;
    qint64 m_startTime = 0;
};
