#pragma once

// Uploaded record frames stored in groups. Every frame queued within one pass of the event
// loop goes into UDPReceive in one transaction, and only after that transaction has
// committed is each frame reported stored, in the order queued, so that its terminal is
// acknowledged: one disk flush per group instead of one per record, and still nothing
// acknowledged that a power cut could take back.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class UploadBatch : public QObject
{
    Q_OBJECT
public:
    // Neither may throw: they run from the event loop.
    using Stored = std::function<void()>;
    using Failed = std::function<void(const QString &why)>;

    explicit UploadBatch(QObject *parent = nullptr);
    ~UploadBatch() override;

    // Run first by every flush, so that what already waits on the sockets is handled (and
    // its frames queued) into the same group; it bounds its own reading.
    void setIntake(std::function<void()> intake);

    // Queues a frame; the flush runs once control is back in the event loop.
    void enqueue(const QString &frameText, Stored onStored, Failed onFailed);

    // The intake, then every queued frame stored in one transaction, then each frame's
    // callback in the order queued: onStored, or onFailed with why when the transaction
    // did not commit (every frame of the group) or the table refused that frame alone.
    void flush();

    qsizetype pending() const { return qsizetype(m_queue.size()); }

private:
    struct Entry
    {
        Stored onStored;
        Failed onFailed;
    };
    void schedule();

    std::function<void()> m_intake;
    QStringList m_frames;
    std::vector<Entry> m_queue;
    bool m_scheduled = false;
    bool m_flushing = false;
};
