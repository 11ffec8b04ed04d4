#include "platform/LocalClock.h"

namespace pclock {

namespace {
std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}
} // namespace

qint64 secondsOf(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

qint64 localSeconds()
{
    if (source())
        return source()();
    const QDateTime now = QDateTime::currentDateTime();
    return secondsOf(now.date(), now.time());
}

QDateTime localNow()
{
    const QDateTime utcLike = QDateTime::fromSecsSinceEpoch(localSeconds(), Qt::UTC);
    return QDateTime(utcLike.date(), utcLike.time(), Qt::LocalTime);
}

void setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

} // namespace pclock
