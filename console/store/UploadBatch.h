#pragma once

// Uploaded record frames stored in groups. Every frame queued within one pass of the event
// loop goes into UDPReceive in one transaction, and only after that transaction has
// committed is each frame reported stored, in the order queued, so that its terminal is
// acknowledged: one disk flush per group instead of one per record, and still nothing
// acknowledged that a power cut could take back.
//
// A group that does not commit (the file locked by another program, read-only, full) is
// kept, unacknowledged, and tried again on a later pass, less often the longer it fails.
//
// A terminal sends a record again until it hears the acknowledgement. A frame identical to
// one of the same terminal that waits in the group, or that was stored a short while ago,
// is acknowledged but not stored again; frames that differ in any character are stored
// each.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

#include "console/store/modADO.h"

class UploadBatch : public QObject
{
    Q_OBJECT
public:
    // Neither may throw: they run from the event loop.
    using Stored = std::function<void()>;
    using Failed = std::function<void(StoreFault fault, const QString &why)>;

    // Frames of one terminal remembered as stored: the last kRecentPerSource, for
    // kRecentMs. A resend comes within seconds; the bound keeps the memory at a few
    // kilobytes per terminal at any upload rate.
    static constexpr int kRecentPerSource = 16;
    static constexpr qint64 kRecentMs = 60'000;
    // Distinct frames kept while the store fails; beyond it a new frame fails at once (its
    // terminal sends it again).
    static constexpr qsizetype kMaxPending = 20'000;
    // Tries of a group that failed: after 100 ms, then twice as long each time up to 500 ms.
    static constexpr int kFirstRetryMs = 100;
    static constexpr int kMaxRetryMs = 500;

    explicit UploadBatch(QObject *parent = nullptr);
    ~UploadBatch() override;

    // Run first by every flush, so that what already waits on the sockets is handled (and
    // its frames queued) into the same group; it bounds its own reading.
    void setIntake(std::function<void()> intake);

    // Queues a frame from source (the registered terminal it came from); the flush runs
    // once control is back in the event loop. A frame of the same source stored a short
    // while ago is not queued: onStored runs at once. One that waits in the group already
    // is not queued twice: this arrival's callbacks take the place of the earlier one's,
    // so the acknowledgement goes once, to the latest sender.
    void enqueue(const QString &source, const QString &frameText, Stored onStored,
                 Failed onFailed);

    // The intake, then every queued frame stored in one transaction, then each frame's
    // callback in the order queued: onStored, or onFailed when the table refused that
    // frame alone. When the transaction does not commit, the frames stay queued for the
    // next try and each one's onFailed runs when it first fails or the fault changes.
    void flush();

    qsizetype pending() const { return qsizetype(m_queue.size()); }

private:
    struct Entry
    {
        QString source;
        QString frame;
        Stored onStored;
        Failed onFailed;
        StoreFault told = StoreFault::None; // the fault onFailed last reported
    };
    struct Key
    {
        QString source;
        QString frame;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed = 0) { return qHashMulti(seed, k.source, k.frame); }
    };
    struct Recent
    {
        std::array<QString, kRecentPerSource> frames;
        std::array<qint64, kRecentPerSource> at{};
        int next = 0;
        qint64 last = 0;
    };
    void schedule();
    bool storedLately(const QString &source, const QString &frame, qint64 now) const;
    void remember(const QString &source, const QString &frame, qint64 now);
    void forgetOld(qint64 now);

    std::function<void()> m_intake;
    std::vector<Entry> m_queue;
    QHash<Key, size_t> m_queued; // index into m_queue
    QHash<QString, Recent> m_recent;
    QElapsedTimer m_clock;
    qint64 m_lastForget = 0;
    QTimer m_retry;
    int m_retryMs = kFirstRetryMs;
    bool m_failing = false; // the last try did not commit; the retry timer runs
    StoreFault m_lastFault = StoreFault::None;
    QString m_lastWhy;
    bool m_scheduled = false;
    bool m_flushing = false;
};
