// Card-sector commands of the device link control.
#include "link/uTandrel.h"
#include "protocol/requests/SectorRequests.h"

QString uTandrel::DEVP2P_SetCardFanKey(int ChannelNo, int FanNo, const QString &strKey, int wEEPROM)
{
    // The key text comes before wEEPROM here, while the data text in DEVP2P_SetCardFanData comes
    // last; keep each order when editing the calls.
    return sendCommand(req::SetCardFanKey(remoteMac(), ChannelNo, FanNo, strKey, wEEPROM));
}

QString uTandrel::DEVP2P_GetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB)
{
    return sendCommand(req::GetCardFanData(remoteMac(), ChannelNo, CardID, FanNo, KeyAB));
}

QString uTandrel::DEVP2P_SetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB,
                                        const QString &strFanData)
{
    // The first four values are the ones DEVP2P_GetCardFanData takes, in the same order, so a
    // caller can reuse them for both calls.
    return sendCommand(
        req::SetCardFanData(remoteMac(), ChannelNo, CardID, FanNo, KeyAB, strFanData));
}

QString uTandrel::DEVP2P_SetCardSysInfor(int ChannelNo, int MyAddress, int SYS_Version,
                                         int SYS_AppType, int SYS_UserFanNo, int V3_AppFanNo,
                                         int AddressFixed)
{
    // Seven ints in a row follow the MAC, so the compiler cannot tell two swapped ones apart;
    // compare the order with the signature after a change.
    return sendCommand(req::SetCardSysInfor(remoteMac(), ChannelNo, MyAddress, SYS_Version,
                                            SYS_AppType, SYS_UserFanNo, V3_AppFanNo,
                                            AddressFixed));
}

QString uTandrel::DEVP2P_ClearCardSysInfor(int ChannelNo)
{
    return sendCommand(req::ClearCardSysInfor(remoteMac(), ChannelNo));
}
