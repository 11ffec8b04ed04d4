#include "platform/LocalClock.h"

#include <atomic>
#include <limits>

namespace pclock {

namespace {

// How long a looked-up zone is trusted before it is looked up again (TZ or the system
// zone file may change under a running process).
constexpr qint64 kZoneRecheckMs = 60 * 1000;

struct Sources
{
    std::function<qint64()> seconds;
    std::function<qint64()> utcMsecs;
    std::function<QTimeZone()> zone;
};

Sources &sources()
{
    static Sources s;
    return s;
}

// Bumped whenever a source changes, so every thread drops its kept offset.
std::atomic<quint64> g_generation{1};

// The zone's offset holds for UTC instants in [fromMs, untilMs). perCall: the offset
// could not be trusted, so each reading asks the C library as before.
struct Window
{
    qint64 fromMs = 0;
    qint64 untilMs = 0;
    qint64 offsetMs = 0;
    quint64 generation = 0;
    bool perCall = false;
};

// One per thread: no locking on the hot path.
constinit thread_local Window t_window;

qint64 utcNowMs()
{
    const auto &utc = sources().utcMsecs;
    return utc ? utc() : QDateTime::currentMSecsSinceEpoch();
}

qint64 libraryReading(qint64 utcMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
    return secondsOf(local.date(), local.time());
}

void refresh(Window &w, qint64 nowMs, quint64 generation)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    const bool injected = bool(sources().zone);
    const QTimeZone zone = injected ? sources().zone() : QTimeZone::systemTimeZone();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    w.generation = generation;
    w.fromMs = nowMs;
    w.untilMs = nowMs > kMax - kZoneRecheckMs ? kMax : nowMs + kZoneRecheckMs;
    const int offset = zone.isValid() ? zone.offsetFromUtc(now) : 0;
    // Qt's reading of the system zone must agree with the C library's (a TZ naming a
    // file by path, or TZDIR, is honoured only by the latter); where not, ask per call.
    w.perCall = !zone.isValid()
                || (!injected && offset != QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).offsetFromUtc());
    if (w.perCall)
        return;
    w.offsetMs = qint64(offset) * 1000;
    const QTimeZone::OffsetData next = zone.nextTransition(now);
    if (next.atUtc.isValid())
        w.untilMs = qMin(w.untilMs, next.atUtc.toMSecsSinceEpoch());
}

} // namespace

qint64 secondsOf(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

qint64 localSeconds()
{
    if (sources().seconds)
        return sources().seconds();
    const qint64 nowMs = utcNowMs();
    Window &w = t_window;
    const quint64 generation = g_generation.load(std::memory_order_acquire);
    if (w.generation != generation || nowMs < w.fromMs || nowMs >= w.untilMs)
        refresh(w, nowMs, generation);
    if (w.perCall)
        return libraryReading(nowMs);
    // Whole seconds truncated as the calendar reading is.
    return (nowMs + w.offsetMs) / 1000;
}

QDateTime localNow()
{
    const QDateTime utcLike = QDateTime::fromSecsSinceEpoch(localSeconds(), Qt::UTC);
    return QDateTime(utcLike.date(), utcLike.time(), Qt::LocalTime);
}

void setSource(std::function<qint64()> s)
{
    sources().seconds = std::move(s);
}

void setZoneSource(std::function<QTimeZone()> zone)
{
    sources().zone = std::move(zone);
    g_generation.fetch_add(1, std::memory_order_release);
}

void setUtcSource(std::function<qint64()> utcMsecs)
{
    sources().utcMsecs = std::move(utcMsecs);
    g_generation.fetch_add(1, std::memory_order_release);
}

} // namespace pclock
