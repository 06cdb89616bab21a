#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

// What the bot has done, counted as it happens: by the clock hour for the last 24 hours, and in
// all since the start.
class BotActivity : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        AnsweredFromTraining, // private messages answered with a trained response
        AnsweredWithDefault,  // private messages answered with the default response
        OverLimit,            // private messages not answered: the sender passed the limit
        RoomPost,             // messages posted into the room
        AutoIM,               // automatic private messages sent
        KindCount
    };
    using Counts = std::array<quint64, KindCount>;

    static constexpr int Hours = 24;

    struct Hour
    {
        QDateTime start; // local time, the full hour
        Counts counts {};
    };

    // The local date and time; the system's when empty.
    using Clock = std::function<QDateTime()>;
    explicit BotActivity(Clock clock = Clock(), QObject *parent = nullptr);

    void count(Kind kind);

    // The last 24 clock hours, the oldest first and the hour under way last; hours without
    // anything have zero counts.
    QList<Hour> hours() const;
    const Counts &totals() const { return m_totals; }
    quint64 total(Kind kind) const { return m_totals[size_t(kind)]; }
    // The share of the answered private messages that were answered from training, from 0 to 1;
    // -1 while none was answered.
    double trainedShare() const;
    // The totals as one line: "PMs from training 12, PMs with the default response 3, PMs over
    // the limit 1, room posts 4, automatic PMs 10; 80% answered from training".
    QString totalsLine() const;

    // A short name of each kind, as the chart's legend and the totals line use it.
    static QString kindName(Kind kind);

Q_SIGNALS:
    void changed();

private:
    struct Slot
    {
        qint64 hourKey = -1;
        Counts counts {};
    };
    QDateTime now() const;
    static qint64 hourKey(const QDateTime &time);

    Clock m_clock;
    std::array<Slot, Hours> m_slots;
    Counts m_totals {};
};
