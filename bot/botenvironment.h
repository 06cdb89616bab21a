#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class TimerTicks;
class TrainingStore;

// What the bot takes from the world; tests replace each part. Empty members mean the real one.
struct BotEnvironment
{
    // Milliseconds on a clock that never jumps (conversation idle time, the minute timers).
    std::function<qint64()> monotonicMs;
    // The local time of day.
    std::function<QTime()> timeOfDay;
    // The local date and time (the activity's hours).
    std::function<QDateTime()> dateTime;
    // Drives the minute timers' one-second check; called once per timer. The bot owns the result.
    std::function<TimerTicks *()> makeMinuteTicks;
    // A fixed seed for the random picks; without one the generator is seeded from the system.
    std::optional<quint32> randomSeed;
    // The training store the bot answers from and keeps its files beside; it must outlive the
    // bot. Without one, the current store (modDatabase::currentStore()).
    TrainingStore *training = nullptr;
};

// The clock as the bot's parts read it: milliseconds that never jump, and the time of day as
// the window shows it.
struct BotClock
{
    std::function<qint64()> nowMs;
    std::function<QString()> timeText;
};
