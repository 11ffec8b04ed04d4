#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

#include <functional>

// The terminals' clock convention: seconds since 1970-01-01 00:00:00 counted on the
// local calendar date and time, as if the local reading were UTC (no zone or daylight
// correction). Tests replace the reading with a fixed value.
//
// The zone's offset is read once and kept until the next transition the zone announces;
// the zone itself is looked up again at most once a minute, so a changed TZ or system
// zone file takes effect within a minute.
namespace pclock {

// Seconds of the local calendar reading since 1970-01-01 00:00:00.
qint64 localSeconds();

// The local calendar reading itself (a date and time without a zone).
QDateTime localNow();

// Replaces the reading (nullptr restores the system clock). Not thread-safe; the
// controls and their tests run on one thread.
void setSource(std::function<qint64()> source);

// Replace what the reading is derived from: the zone (asked each time the offset is
// refreshed) and the UTC clock in milliseconds since 1970-01-01 00:00:00 UTC. nullptr
// restores the system zone or clock. Not thread-safe, as setSource.
void setZoneSource(std::function<QTimeZone()> zone);
void setUtcSource(std::function<qint64()> utcMsecs);

// Seconds of a calendar reading, counted as if it were UTC.
qint64 secondsOf(const QDate &date, const QTime &time);

} // namespace pclock
