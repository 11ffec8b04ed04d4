/*
 * Collects frames in a queue and writes them as one group from the event loop, answering through
 * each frame's callbacks. A new frame is checked against the recently stored ones, then against
 * the queue, and only then appended. A flush lets the intake add more, tries the group, and either
 * keeps it all for the retry timer or takes it out and reports each frame.
 */
#include "console/store/UploadBatch.h"

#include <QStringList>

#include <algorithm>
#include <utility>

UploadBatch::UploadBatch(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &UploadBatch::flush);
}

UploadBatch::~UploadBatch() = default;

void UploadBatch::setIntake(std::function<void()> intake)
{
    m_intake = std::move(intake);
}

bool UploadBatch::storedLately(const QString &source, const QString &frame, qint64 now) const
{
    const auto it = m_recent.constFind(source);
    if (it == m_recent.cend())
        return false;
    // Unused slots hold a null frame at time 0, which in the clock's first minute would match an
    // empty frame text; the null test rules them out.
    for (int i = 0; i < kRecentPerSource; ++i)
        if (now - it->at[size_t(i)] <= kRecentMs && it->frames[size_t(i)] == frame
            && !it->frames[size_t(i)].isNull())
            return true;
    return false;
}

void UploadBatch::remember(const QString &source, const QString &frame, qint64 now)
{
    Recent &r = m_recent[source];
    r.frames[size_t(r.next)] = frame;
    r.at[size_t(r.next)] = now;
    // Wraps from 15 to 0, so the oldest frame is overwritten.
    r.next = (r.next + 1) % kRecentPerSource;
    r.last = now;
}

void UploadBatch::forgetOld(qint64 now)
{
    // Terminals that stored nothing for a while (removed, or silent) are forgotten.
    if (now - m_lastForget < kRecentMs)
        return;
    m_lastForget = now;
    m_recent.removeIf([now](const QHash<QString, Recent>::iterator it) {
        return now - it->last > kRecentMs;
    });
}

void UploadBatch::enqueue(const QString &source, const QString &frameText, Stored onStored,
                          Failed onFailed)
{
    if (storedLately(source, frameText, m_clock.elapsed())) {
        onStored();
        return;
    }
    const Key key{source, frameText};
    if (const auto it = m_queued.constFind(key); it != m_queued.cend()) {
        // The stored index stays right because the queue only grows at its end until a commit
        // empties it and m_queued together.
        Entry &e = m_queue[*it];
        e.onStored = std::move(onStored);
        e.onFailed = std::move(onFailed);
        return;
    }
    if (pending() >= kMaxPending) {
        onFailed(m_failing ? m_lastFault : StoreFault::Other,
                 m_failing ? m_lastWhy : QStringLiteral("too many records wait to be stored"));
        return;
    }
    m_queued.insert(key, m_queue.size());
    m_queue.push_back({source, frameText, std::move(onStored), std::move(onFailed)});
    // A frame queued by the intake joins the flush under way; while the store fails, the
    // retry timer brings the next try.
    if (!m_flushing && !m_failing)
        schedule();
}

void UploadBatch::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &UploadBatch::flush, Qt::QueuedConnection);
}

void UploadBatch::flush()
{
    if (m_flushing)
        return;
    // Set before the intake runs, so that frames it enqueues do not schedule another flush and a
    // nested flush returns at once.
    m_flushing = true;
    m_scheduled = false;
    m_retry.stop();
    if (m_intake)
        m_intake();
    if (m_queue.empty()) {
        m_flushing = false;
        return;
    }
    QStringList frames;
    frames.reserve(qsizetype(m_queue.size()));
    for (const Entry &e : m_queue)
        frames.append(e.frame);
    QStringList refused;
    QString why;
    StoreFault fault = StoreFault::None;
    const bool committed = InsertUDPReceiveGroup(frames, &refused, &why, &fault);
    // Cleared before the callbacks: a frame enqueued by onStored lands in the new queue and must
    // schedule its own flush.
    m_flushing = false;

    if (!committed) {
        m_failing = true;
        m_lastFault = fault;
        m_lastWhy = why;
        // Told once per fault, not at every try.
        for (Entry &e : m_queue) {
            if (e.told == fault)
                continue;
            e.told = fault;
            e.onFailed(fault, why);
        }
        m_retry.start(m_retryMs);
        // The waits run 100, 200, 400, then 500 ms, as 800 is capped; a commit sets them back to
        // 100.
        m_retryMs = std::min(2 * m_retryMs, kMaxRetryMs);
        return;
    }
    m_failing = false;
    m_retryMs = kFirstRetryMs;
    const std::vector<Entry> group = std::exchange(m_queue, {});
    m_queued.clear();
    const qint64 now = m_clock.elapsed();
    for (size_t i = 0; i < group.size(); ++i) {
        // Matched by position: frames was built in queue order, and nothing was queued since.
        const QString &refusal = refused.at(qsizetype(i));
        if (!refusal.isEmpty()) {
            group[i].onFailed(StoreFault::Refused, refusal);
            continue;
        }
        // Only stored frames are remembered, so a refused one that is sent again goes through the
        // table's check again.
        remember(group[i].source, group[i].frame, now);
        group[i].onStored();
    }
    forgetOld(now);
}
