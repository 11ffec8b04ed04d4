#include "console/store/UploadBatch.h"

#include <utility>

#include "console/store/modADO.h"

UploadBatch::UploadBatch(QObject *parent) : QObject(parent) {}

UploadBatch::~UploadBatch() = default;

void UploadBatch::setIntake(std::function<void()> intake)
{
    m_intake = std::move(intake);
}

void UploadBatch::enqueue(const QString &frameText, Stored onStored, Failed onFailed)
{
    m_frames.append(frameText);
    m_queue.push_back({std::move(onStored), std::move(onFailed)});
    // A frame queued by the intake joins the flush under way.
    if (!m_flushing)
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
    m_flushing = true;
    m_scheduled = false;
    if (m_intake)
        m_intake();
    const QStringList frames = std::exchange(m_frames, {});
    const std::vector<Entry> group = std::exchange(m_queue, {});
    QStringList refused;
    QString why;
    const bool committed = frames.isEmpty() || InsertUDPReceiveGroup(frames, &refused, &why);
    m_flushing = false;
    for (size_t i = 0; i < group.size(); ++i) {
        if (!committed)
            group[i].onFailed(why);
        else if (!refused.at(qsizetype(i)).isEmpty())
            group[i].onFailed(refused.at(qsizetype(i)));
        else
            group[i].onStored();
    }
}
