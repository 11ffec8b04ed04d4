#pragma once

#include <QDateTime>

#include "platform/LocalClock.h"

// Fixes the control's local clock for the lifetime of the object.
class FixedClock
{
public:
    explicit FixedClock(qint64 seconds) { set(seconds); }
    // A local calendar reading, e.g. FixedClock(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10))).
    explicit FixedClock(const QDateTime &local) { set(pclock::secondsOf(local.date(), local.time())); }
    ~FixedClock() { pclock::setSource(nullptr); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(qint64 seconds)
    {
        m_seconds = seconds;
        pclock::setSource([this] { return m_seconds; });
    }
    qint64 seconds() const { return m_seconds; }

private:
    qint64 m_seconds = 0;
};
