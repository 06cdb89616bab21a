#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

// The local date and time, cheap enough to stamp every line: the system clock is read as
// milliseconds since the epoch, and the time zone's offset from UTC is looked up at most once a
// minute (a local time made by the system looks at the zone's file on every call). A change of
// summer time, or of the zone, shows within a minute. Each thread keeps its own offset.
namespace LocalClock {

QDateTime now();

// "2026-12-17 14:03:05 " and "14:03:05 ", written by hand: no locale, no format to read.
void appendDateTime(QByteArray &out, const QDate &date, const QTime &time);
void appendTime(QByteArray &out, const QTime &time);

} // namespace LocalClock
