/*
 * Builds requests that read or write card sectors, set sector keys and configure a channel's
 * reader. Hex arguments are checked for length first and come back as an argument error when it is
 * wrong; only then is a request started and filled from byte 10. Reading and writing a sector
 * share putCardSector, so their common fields stay at the same offsets.
 */
#include "protocol/requests/SectorRequests.h"

#include "protocol/Frame.h"

namespace req {

namespace {

using commands::Cmd;
using enc::addressed;

// Length of a text without the blanks at both ends (only U+0020, as the terminals'
// tools trim); the bytes themselves are read from the text as passed.
qsizetype trimmedLength(const QString &text)
{
    return wire::trimBlanks(text, wire::Span{0, text.size()}).size();
}

// Channel, card, sector and key kind of a sector read or write.
enc::Request &putCardSector(enc::Request &r, int ChannelNo, int CardID, int FanNo, int KeyAB)
{
    // Fills bytes 10 to 16, the card number taking 11 to 14, so more data can follow from 17. It
    // takes a non-const reference, so callers need a named Request, not a temporary.
    return r.put(10, enc::U8(ChannelNo)).put(11, enc::ID32(CardID)).put(15, enc::U8(FanNo)).put(16, enc::U8(KeyAB));
}

} // namespace

BuiltRequest SetCardFanKey(const QString &mac, int ChannelNo, int FanNo, const QString &strKey,
                           int wEEPROM)
{
    return addressed(Cmd::SetCardFanKey, mac, [&](auto request) {
        // Twelve hex digits make the six key bytes at 12 to 17, which is why the next field is at
        // 18.
        if (trimmedLength(strKey) != 12)
            return BuiltRequest::error(kSectorKeyError);
        return request()
            .put(10, enc::U8(ChannelNo))
            .put(11, enc::U8(FanNo))
            .put(12, enc::HexBytes(strKey, 6))
            .put(18, enc::U8(wEEPROM))
            .built();
    });
}

BuiltRequest GetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB)
{
    return addressed(Cmd::GetCardFanData, mac, [&](auto request) {
        enc::Request r = request();
        return putCardSector(r, ChannelNo, CardID, FanNo, KeyAB).built();
    });
}

BuiltRequest SetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB,
                            const QString &strFanData)
{
    return addressed(Cmd::SetCardFanData, mac, [&](auto request) {
        // 96 hex digits make 48 bytes, sent at 17 to 64.
        if (trimmedLength(strFanData) != 96)
            return BuiltRequest::error(kSectorFanDataError);
        enc::Request r = request();
        return putCardSector(r, ChannelNo, CardID, FanNo, KeyAB).put(17, enc::HexBytes(strFanData, 48)).built();
    });
}

BuiltRequest SetCardSysInfor(const QString &mac, int ChannelNo, int MyAddress, int SYS_Version,
                             int SYS_AppType, int SYS_UserFanNo, int V3_AppFanNo,
                             int AddressFixed)
{
    return addressed(Cmd::SetCardSysInfor, mac, [&](auto request) {
        enc::Request r = request();
        // The array order is the wire order: seven values go to bytes 10 to 16. Inserting one in
        // the middle would shift those after it.
        const int values[] = {ChannelNo,     MyAddress,   SYS_Version, SYS_AppType,
                              SYS_UserFanNo, V3_AppFanNo, AddressFixed};
        int pos = 10;
        for (int v : values)
            r.put(pos++, enc::U8(v));
        return r.built();
    });
}

BuiltRequest ClearCardSysInfor(const QString &mac, int ChannelNo)
{
    return addressed(Cmd::ClearCardSysInfor, mac,
                     [&](auto request) { return request().put(10, enc::U8(ChannelNo)).built(); });
}

} // namespace req
