/*
 * Sends the time-zone and holiday commands, one request for remoteMac() per call. The three
 * methods that work on a channel's times return the result wrapped in a QVariant, while the other
 * three return it as a QString, so callers must not treat the return types alike.
 */
#include "link/uTandrel.h"
#include "protocol/requests/TimeZoneRequests.h"

QVariant uTandrel::DEVP2P_AddTimesToChannelNo(int ChannelNo, int TimesIndex,
                                              const QString &OneTimes)
{
    return QVariant(sendCommand(req::AddTimesToChannelNo(remoteMac(), ChannelNo, TimesIndex,
                                                         OneTimes)));
}

QVariant uTandrel::DEVP2P_GetTimesAtChannelNo(int ChannelNo, int TimesIndex)
{
    return QVariant(sendCommand(req::GetTimesAtChannelNo(remoteMac(), ChannelNo, TimesIndex)));
}

QVariant uTandrel::DEVP2P_DelTheTimesAtChannelNo(int ChannelNo, int TimesIndex)
{
    return QVariant(sendCommand(req::DelTheTimesAtChannelNo(remoteMac(), ChannelNo, TimesIndex)));
}

QString uTandrel::DEVP2P_SetTimesRange(int TimesIndex, const QString &Times64)
{
    // Times64 goes on as one text; it is neither split nor measured here.
    return sendCommand(req::SetTimesRange(remoteMac(), TimesIndex, Times64));
}

QString uTandrel::DEVP2P_SetTimesGroup(int GroupIndex, const QString &TimesGroup8x8)
{
    return sendCommand(req::SetTimesGroup(remoteMac(), GroupIndex, TimesGroup8x8));
}

QString uTandrel::DEVP2P_SetHolidays(int HolidayIndex, const QString &Holidays64)
{
    return sendCommand(req::SetHolidays(remoteMac(), HolidayIndex, Holidays64));
}
