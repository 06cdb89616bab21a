/*
 * Counts events by kind into a ring of 24 slots indexed by local hour and also keeps running
 * totals. count() picks the slot for the current hour and clears it if it still holds an older
 * hour before adding one. hours() walks back over the last 24 hours and reads only slots whose
 * stored key matches, so stale slots read as zero. The clock can be injected; when it is empty,
 * LocalClock is used. The share and the totals line are derived from the totals alone.
 */
#include "bot/botactivity.h"

#include "core/localclock.h"

#include <cmath>

BotActivity::BotActivity(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{ }

QDateTime BotActivity::now() const
{
    return m_clock ? m_clock() : LocalClock::now();
}

// Hours counted from a fixed day, by the local date and hour.
qint64 BotActivity::hourKey(const QDateTime &time)
{
    // Because day × 24 is a multiple of 24, key % Hours is the hour of the day. For example, day
    // 2460000 at 14:xx gives key 59040014 and slot 14.
    return time.date().toJulianDay() * 24 + time.time().hour();
}

void BotActivity::count(Kind kind)
{
    // Values outside the enum, KindCount included, are ignored.
    if (kind < 0 || kind >= KindCount)
        return;
    const qint64 key = hourKey(now());
    Slot &slot = m_slots[size_t(key % Hours)];
    // A slot last written on an earlier day holds another key, and its counts must not carry over.
    if (slot.hourKey != key) {
        slot.hourKey = key;
        slot.counts = {};
    }
    ++slot.counts[size_t(kind)];
    ++m_totals[size_t(kind)];
    Q_EMIT changed();
}

QList<BotActivity::Hour> BotActivity::hours() const
{
    const QDateTime time = now();
    // This is the current time truncated to the full hour; the earlier hours step back from it by
    // 3600 seconds each.
    const QDateTime thisHour(time.date(), QTime(time.time().hour(), 0));
    const qint64 key = hourKey(time);
    QList<Hour> out;
    out.reserve(Hours);
    for (int back = Hours - 1; back >= 0; --back) {
        Hour hour;
        hour.start = thisHour.addSecs(-3600 * qint64(back));
        const Slot &slot = m_slots[size_t((key - back) % Hours)];
        // A slot still holding an older hour leaves this hour's counts at zero.
        if (slot.hourKey == key - back)
            hour.counts = slot.counts;
        out.append(hour);
    }
    return out;
}

double BotActivity::trainedShare() const
{
    const quint64 answered = total(AnsweredFromTraining) + total(AnsweredWithDefault);
    // With no PM answered there is nothing to divide by, so -1 is returned as the sign for none.
    if (answered == 0)
        return -1;
    return double(total(AnsweredFromTraining)) / double(answered);
}

QString BotActivity::kindName(Kind kind)
{
    switch (kind) {
    case AnsweredFromTraining:
        return QStringLiteral("PMs from training");
    case AnsweredWithDefault:
        return QStringLiteral("PMs with the default response");
    case OverLimit:
        return QStringLiteral("PMs over the limit");
    case RoomPost:
        return QStringLiteral("room posts");
    case AutoIM:
        return QStringLiteral("automatic PMs");
    case KindCount:
        break;
    }
    return QString();
}

QString BotActivity::totalsLine() const
{
    QStringList parts;
    for (int k = 0; k < KindCount; ++k)
        parts.append(kindName(Kind(k)) + QLatin1Char(' ') + QString::number(m_totals[size_t(k)]));
    const double share = trainedShare();
    // For example, 12 from training and 3 default gives 12 / 15 = 0.8, which prints as "80%
    // answered from training".
    const QString shareText = share < 0
        ? QStringLiteral("no PM answered yet")
        : QStringLiteral("%1% answered from training").arg(std::lround(share * 100));
    return parts.join(QStringLiteral(", ")) + QStringLiteral("; ") + shareText;
}
