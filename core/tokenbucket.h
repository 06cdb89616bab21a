#pragma once

#include <QtGlobal>

// Lets so many packets a second through, with up to `capacity` at once; refilled by the time
// given on a steady clock (milliseconds). A rate of 0 or less lets everything through.
class TokenBucket
{
public:
    TokenBucket() = default;
    // Starts full at nowMs; a capacity below one still lets one packet through at a time.
    TokenBucket(qint64 perSecond, qint64 capacity, qint64 nowMs);
    void configure(qint64 perSecond, qint64 capacity, qint64 nowMs);

    bool isOff() const { return m_perSecond <= 0; }
    // Takes one packet's token; false when the bucket is empty.
    bool take(qint64 nowMs);
    // Whole packets the bucket would let through now.
    qint64 available(qint64 nowMs);
    // Milliseconds until the next token is there; 0 when one is there now.
    qint64 msUntilToken(qint64 nowMs);

private:
    void refill(qint64 nowMs);

    // In thousandths of a packet, so that a millisecond's refill is whole.
    qint64 m_milli = 0;
    qint64 m_capacityMilli = 0;
    qint64 m_perSecond = 0;
    qint64 m_lastMs = 0;
};
