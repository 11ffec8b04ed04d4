#include "protocol/requests/SectorRequests.h"

namespace req {

namespace {

// Length of a text without the blanks at both ends (only U+0020, as the terminals'
// tools trim); the bytes themselves are read from the text as passed.
int trimmedLength(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return int(end - begin);
}

} // namespace

BuiltRequest SetCardFanKey(const QString &mac, int ChannelNo, int FanNo, const QString &strKey,
                           int wEEPROM)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    if (trimmedLength(strKey) != 12)
        return BuiltRequest::error(kSectorKeyError);

    enc::Request r(mac, 0x70, 19);
    r.put(10, enc::U8(ChannelNo));
    r.put(11, enc::U8(FanNo));
    r.put(12, enc::HexBytes(strKey, 6));
    r.put(18, enc::U8(wEEPROM));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest GetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);

    enc::Request r(mac, 0x71, 17);
    r.put(10, enc::U8(ChannelNo));
    r.put(11, enc::ID32(CardID));
    r.put(15, enc::U8(FanNo));
    r.put(16, enc::U8(KeyAB));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB,
                            const QString &strFanData)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    if (trimmedLength(strFanData) != 96)
        return BuiltRequest::error(kSectorFanDataError);

    enc::Request r(mac, 0x72, 65);
    r.put(10, enc::U8(ChannelNo));
    r.put(11, enc::ID32(CardID));
    r.put(15, enc::U8(FanNo));
    r.put(16, enc::U8(KeyAB));
    r.put(17, enc::HexBytes(strFanData, 48));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetCardSysInfor(const QString &mac, int ChannelNo, int MyAddress, int SYS_Version,
                             int SYS_AppType, int SYS_UserFanNo, int V3_AppFanNo,
                             int AddressFixed)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);

    enc::Request r(mac, 0x75, 17);
    const int values[] = {ChannelNo,     MyAddress,   SYS_Version, SYS_AppType,
                          SYS_UserFanNo, V3_AppFanNo, AddressFixed};
    int pos = 10;
    for (int v : values)
        r.put(pos++, enc::U8(v));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest ClearCardSysInfor(const QString &mac, int ChannelNo)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);

    enc::Request r(mac, 0x77, 11);
    r.put(10, enc::U8(ChannelNo));
    return BuiltRequest::ok(r.bytes());
}

} // namespace req
