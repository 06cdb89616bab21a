/*
 * Counts tokens in thousandths of a packet, refilled lazily from the time that has passed since
 * the last call, before each query.
 */
#include "core/tokenbucket.h"

#include <algorithm>
#include <limits>

TokenBucket::TokenBucket(qint64 perSecond, qint64 capacity, qint64 nowMs)
{
    configure(perSecond, capacity, nowMs);
}

void TokenBucket::configure(qint64 perSecond, qint64 capacity, qint64 nowMs)
{
    m_perSecond = std::max<qint64>(0, perSecond);
    m_capacityMilli = std::max<qint64>(1, capacity) * 1000;
    m_milli = m_capacityMilli;
    m_lastMs = nowMs;
}

void TokenBucket::refill(qint64 nowMs)
{
    if (nowMs <= m_lastMs)
        return;
    // perSecond thousandths of a packet per millisecond; a long pause only fills the bucket.
    const qint64 elapsed = std::min(nowMs - m_lastMs, m_capacityMilli);
    // Here the rate is at least 1, so capping elapsed at m_capacityMilli milliseconds still fills
    // an empty bucket while keeping the product small.
    m_milli = std::min(m_capacityMilli, m_milli + elapsed * m_perSecond);
    m_lastMs = nowMs;
}

bool TokenBucket::take(qint64 nowMs)
{
    if (isOff())
        return true;
    refill(nowMs);
    if (m_milli < 1000)
        return false;
    m_milli -= 1000;
    return true;
}

qint64 TokenBucket::available(qint64 nowMs)
{
    if (isOff())
        return std::numeric_limits<qint64>::max();
    refill(nowMs);
    return m_milli / 1000;
}

qint64 TokenBucket::msUntilToken(qint64 nowMs)
{
    if (isOff())
        return 0;
    refill(nowMs);
    if (m_milli >= 1000)
        return 0;
    // A ceiling division: at 4 packets a second with 250 thousandths left, (750 + 3) / 4 gives 188
    // ms, after which 1002 thousandths are there.
    return (1000 - m_milli + m_perSecond - 1) / m_perSecond;
}
