#pragma once

// One slice of long work done on the thread that also acknowledges the terminals: at
// least one unit, then more while the slice's time lasts (and, where a cap is given, up
// to that many units), after which the caller returns to the event loop.

#include <QElapsedTimer>
#include <QtGlobal>

#include <chrono>

class SliceClock
{
public:
    explicit SliceClock(int budgetMs = 6, int maxUnits = 0)
        : m_budgetNs(qint64(qMax(0, budgetMs)) * 1000000), m_maxUnits(maxUnits)
    {
        m_clock.start();
    }

    // Asked before each unit: true to do it.
    bool more()
    {
        if (m_units > 0) {
            if (m_maxUnits > 0 && m_units >= m_maxUnits)
                return false;
            if (m_clock.nsecsElapsed() >= m_budgetNs)
                return false;
        }
        ++m_units;
        return true;
    }

    int units() const { return m_units; }

    using TimePoint = std::chrono::steady_clock::time_point;
    // When the slice's time is up.
    TimePoint deadline() const
    {
        return std::chrono::steady_clock::now() + std::chrono::nanoseconds(m_budgetNs - m_clock.nsecsElapsed());
    }

    // Lengthens the slice to at least ms: work that ends its slice with a commit to the
    // disk does enough between two commits that they do not eat up its time. A slice cut
    // by units stays as it is.
    void stretch(int ms)
    {
        if (m_maxUnits == 0)
            m_budgetNs = qMax(m_budgetNs, qint64(ms) * 1000000);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_budgetNs;
    int m_maxUnits;
    int m_units = 0;
};
