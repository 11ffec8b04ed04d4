// Service and memory commands of the device link control. The factory trigger and guard
// come from the settings at each call (see ServiceRequests.h).
#include "link/uTandrel.h"
#include "protocol/requests/ServiceRequests.h"

QString uTandrel::DEVP2P_FormatDEV()
{
    // The request is built and sent in one step with no prompt here, so a caller that wants a
    // confirmation has to ask before calling. The same goes for DEVP2P_ResetDEV.
    return sendCommand(req::FormatDEV(remoteMac()));
}

QString uTandrel::DEVP2P_ResetDEV()
{
    return sendCommand(req::ResetDEV(remoteMac()));
}

QString uTandrel::DEVP2P_GetFRAMData(int Init, int Address, int datalen)
{
    return sendCommand(req::GetFRAMData(remoteMac(), Init, Address, datalen));
}

QString uTandrel::DEVP2P_SetFRAMData(int Init, int Address, int datalen, const QString &strDatas)
{
    // datalen is passed beside strDatas rather than derived from it, so the caller has to keep the
    // two in step; DEVP2P_SetFLASHData works the same way.
    return sendCommand(req::SetFRAMData(remoteMac(), Init, Address, datalen, strDatas));
}

QString uTandrel::DEVP2P_EraseFLASHFAN(int Init, int BeginFAN, int EndFAN)
{
    // Both ends of the range are passed on as given, without being ordered or compared here.
    return sendCommand(req::EraseFLASHFAN(remoteMac(), Init, BeginFAN, EndFAN));
}

QString uTandrel::DEVP2P_GetFLASHData(int Init, int Address, int datalen)
{
    return sendCommand(req::GetFLASHData(remoteMac(), Init, Address, datalen));
}

QString uTandrel::DEVP2P_SetFLASHData(int Init, int Address, int datalen, const QString &strDatas)
{
    return sendCommand(req::SetFLASHData(remoteMac(), Init, Address, datalen, strDatas));
}

QString uTandrel::DEVP2P_GetDeviceST(int Init)
{
    return sendCommand(req::GetDeviceST(remoteMac(), Init));
}

QString uTandrel::DEVP2P_SetDeviceMAC(int Init, const QString &strMAC)
{
    return sendCommand(req::SetDeviceMAC(remoteMac(), Init, strMAC));
}

QString uTandrel::DEVP2P_SetDeviceCR(int Init, const QString &strData)
{
    return sendCommand(req::SetDeviceCR(remoteMac(), Init, strData));
}
