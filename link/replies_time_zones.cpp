/*
 * Turns the replies 45, 46, 47, C0, C1 and C2 into events on the control; other codes raise
 * nothing. Replies 45 and 46 share one layout and differ only in the event, while 47 is read
 * without a time range. Fields are read before the event is raised, so one that cannot be read
 * raises none.
 */
#include "link/Replies.h"
#include "link/uTandrel.h"

namespace {

// Pads only, so a byte of 255 keeps its three digits.
QString atLeastTwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Start and end of dK..dK+3 as hh:mm~hh:mm, whatever separator the request used.
QString timeRange(const replies::Reader &r, int k)
{
    // The bytes 8, 0, 17, 30 give 08:00~17:30.
    return atLeastTwoDigits(r.byte(k)) + QLatin1Char(':') + atLeastTwoDigits(r.byte(k + 1))
        + QLatin1Char('~') + atLeastTwoDigits(r.byte(k + 2)) + QLatin1Char(':')
        + atLeastTwoDigits(r.byte(k + 3));
}

} // namespace

void replies::timeZones(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    const QLatin1StringView code = frame.code();
    if (code == QLatin1String("45") || code == QLatin1String("46")) {
        const int channelNo = r.byte(0);
        const int timesIndex = r.byte(1);
        // The range takes bytes 2 to 5, so these two replies need at least six data bytes.
        const QString oneTimes = timeRange(r, 2);
        if (code == QLatin1String("45"))
            emit ctl.EventP2PAddTimesToChannelNo(channelNo, timesIndex, oneTimes);
        else
            emit ctl.EventP2PGetTimesAtChannelNo(channelNo, timesIndex, oneTimes);
    } else if (code == QLatin1String("47")) {
        const int channelNo = r.byte(0);
        const int timesIndex = r.byte(1);
        emit ctl.EventP2PDelTimesAtChannelNo(channelNo, timesIndex);
    } else if (code == QLatin1String("C1")) {
        emit ctl.EventP2PSetTimesToDevice(r.byte(0));
    } else if (code == QLatin1String("C2")) {
        emit ctl.EventP2PSetTimesGroupToDevice(r.byte(0));
    } else if (code == QLatin1String("C0")) {
        emit ctl.EventP2PSetHolidaysToDevice(r.byte(0));
    }
}
