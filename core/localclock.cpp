/*
 * Hands out the local time with a zone offset that each thread caches for the current minute, and
 * writes dates and times as fixed-width digits without a locale.
 */
#include "core/localclock.h"

namespace LocalClock {

namespace {

constexpr qint64 MinuteMs = 60 * 1000;

struct ZoneOffset
{
    // The window starts after it ends, so the first call in each thread always looks the offset
    // up.
    qint64 validFromMs = 1;
    qint64 validUntilMs = 0;
    int seconds = 0;
};

// Writes the lowest digits of value, padded with zeros: 7 with two digits gives "07", and 12026
// with four gives "2026".
void appendDigits(QByteArray &out, int value, int digits)
{
    char text[8];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(text, digits);
}

} // namespace

QDateTime now()
{
    thread_local ZoneOffset offset;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // For ms 125000 the window runs from 120000 to 180000, and each call within it reuses the
    // stored seconds.
    if (ms < offset.validFromMs || ms >= offset.validUntilMs) {
        // Zones change their offset on a whole minute.
        offset.validFromMs = ms - ms % MinuteMs;
        offset.validUntilMs = offset.validFromMs + MinuteMs;
        offset.seconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset.seconds);
}

void appendDateTime(QByteArray &out, const QDate &date, const QTime &time)
{
    appendDigits(out, date.year(), 4);
    out += '-';
    appendDigits(out, date.month(), 2);
    out += '-';
    appendDigits(out, date.day(), 2);
    out += ' ';
    appendTime(out, time);
}

void appendTime(QByteArray &out, const QTime &time)
{
    appendDigits(out, time.hour(), 2);
    out += ':';
    appendDigits(out, time.minute(), 2);
    out += ':';
    appendDigits(out, time.second(), 2);
    out += ' ';
}

} // namespace LocalClock
