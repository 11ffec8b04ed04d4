// The set-up requests and the service commands of the set-up control. Every request is
// built by the same pure builders as its device-link twin and goes out through this
// control's own sender.

#include "setup_control/uCorvane.h"

#include "platform/UdpSocket.h"
#include "protocol/Encoders.h"
#include "protocol/requests/ServiceRequests.h"
#include "protocol/requests/SetupRequests.h"

// ---- set-up requests ----

QString uCorvane::DEV_GetHeartBeatOK(const QString &)
{
    // The host's argument is ignored, and the request is built without m_remoteMAC, so it names no
    // particular terminal.
    return sendRequest(setupreq::GetHeartBeatOK());
}

QString uCorvane::DEV_Search(const QString &strDEV_Type)
{
    // Built from the type text alone, so a search works before the host has set sockRemoteMAC.
    return sendRequest(setupreq::Search(strDEV_Type));
}

QString uCorvane::DEV_SetIP(const QString &strDEV_IP, const QString &strDEV_GateWay,
                            const QString &strDEV_NetMask)
{
    // The target is m_remoteMAC, which only setSockRemoteMAC changes. Replies update m_lastMAC
    // instead, so an answer from another terminal does not redirect later requests. The returned
    // text is the builder's error, with nothing sent, or "OK", which does not prove delivery
    // because sockSendFrame drops its failures.
    return sendRequest(setupreq::SetIP(m_remoteMAC, strDEV_IP, strDEV_GateWay, strDEV_NetMask));
}

QString uCorvane::DEV_GetIP()
{
    return sendRequest(setupreq::GetIP(m_remoteMAC));
}

QString uCorvane::DEV_SetConnect(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort)
{
    return sendRequest(setupreq::SetConnect(m_remoteMAC, lngDEVlocalPort, strPC_IP, lngPCLocalPort));
}

QString uCorvane::DEV_SetConnectRT(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort)
{
    return sendRequest(setupreq::SetConnectRT(m_remoteMAC, lngDEVlocalPort, strPC_IP, lngPCLocalPort));
}

QString uCorvane::DEV_GetConnect()
{
    return sendRequest(setupreq::GetConnect(m_remoteMAC));
}

QString uCorvane::DEV_GetConnectRT()
{
    return sendRequest(setupreq::GetConnectRT(m_remoteMAC));
}

// ---- service and memory commands ----

QString uCorvane::DEV_GetFLASHData(int Init, int Address, int datalen)
{
    // "OK" brings no data: the bytes read come later through EventGetFLASHData, or EventError when
    // the terminal reports failure.
    return sendRequest(req::GetFLASHData(m_remoteMAC, Init, Address, datalen));
}

QString uCorvane::DEV_SetFLASHData(int Init, int Address, int datalen, const QString &strDatas)
{
    // The success event echoes address and length only, so a host that wants to verify the
    // contents must read them back.
    return sendRequest(req::SetFLASHData(m_remoteMAC, Init, Address, datalen, strDatas));
}

QString uCorvane::DEV_EraseFLASHFAN(int Init, int BeginFAN, int EndFAN)
{
    return sendRequest(req::EraseFLASHFAN(m_remoteMAC, Init, BeginFAN, EndFAN));
}

QString uCorvane::DEV_GetFRAMData(int Init, int Address, int datalen)
{
    return sendRequest(req::GetFRAMData(m_remoteMAC, Init, Address, datalen));
}

QString uCorvane::DEV_SetFRAMData(int Init, int Address, int datalen, const QString &strDatas)
{
    return sendRequest(req::SetFRAMData(m_remoteMAC, Init, Address, datalen, strDatas));
}

QString uCorvane::DEV_FormatDEV()
{
    return sendRequest(req::FormatDEV(m_remoteMAC));
}

QString uCorvane::DEV_ResetDEV()
{
    return sendRequest(req::ResetDEV(m_remoteMAC));
}

QString uCorvane::DEV_SetDeviceMAC(int Init, const QString &strMAC)
{
    // m_remoteMAC addresses the terminal while strMAC is the payload. Neither this call nor its
    // reply event changes m_remoteMAC, so later requests keep using the earlier address until the
    // host sets sockRemoteMAC.
    return sendRequest(req::SetDeviceMAC(m_remoteMAC, Init, strMAC));
}

QString uCorvane::DEV_SetDeviceCR(int Init, const QString &strData)
{
    return sendRequest(req::SetDeviceCR(m_remoteMAC, Init, strData));
}

QString uCorvane::DEV_GetDeviceST(int Init)
{
    return sendRequest(req::GetDeviceST(m_remoteMAC, Init));
}

// ---- shared with the device link control ----

bool uCorvane::CheckIPFormat(const QString &strIP, QByteArray &outIP)
{
    return enc::CheckIPFormat(strIP, outIP);
}

QVariant uCorvane::sockBindsClose()
{
    // Only the socket is closed. The local card fields stay as sockBinds left them, while
    // sockLocalIP() returns m_defaultLocalIP once the socket is no longer bound.
    m_socket->close();
    return {};
}
