#include "protocol/requests/SetupRequests.h"


namespace setupreq {

namespace {

constexpr quint8 kCodeSearch = 0x00;
constexpr quint8 kCodeSetIP = 0x01;
constexpr quint8 kCodeGetIP = 0x02;
constexpr quint8 kCodeHeartBeatOK = 0x03;
constexpr quint8 kCodeGetConnect = 0x09;
constexpr quint8 kCodeSetConnect = 0x10;
constexpr quint8 kCodeSetConnectRT = 0x11;
constexpr quint8 kCodeGetConnectRT = 0x12;

const QString kBroadcastMac = QStringLiteral("FFFFFFFFFFFF");

// One device-type byte from one or two hexadecimal digits.
quint8 typeByte(const QString &digits)
{
    if (digits.isEmpty())
        throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
    return quint8(enc::HexBytes(digits, 1).at(0));
}

// The four bytes of a dotted address, or nothing when it is malformed.
bool addressBytes(const QString &text, QByteArray &out)
{
    out = QByteArray(4, '\0');
    return enc::CheckIPFormat(text, out);
}

BuiltRequest addressedOnly(const QString &mac, quint8 code)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kMacNullError);
    return BuiltRequest::ok(enc::Request(mac, code, 10).bytes());
}

BuiltRequest connectRequest(quint8 code, const QString &mac, int devPort, const QString &pcIp,
                            int pcPort)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kConnectMacNullError);
    if (devPort < 0 || devPort > 65535 || pcPort < 0 || pcPort > 65535)
        return BuiltRequest::error(kPortError);
    enc::Request r(mac, code, 18);
    QByteArray ip;
    if (!addressBytes(pcIp, ip))
        return BuiltRequest::error(kPcIpError);
    r.put(10, ip);
    r.put(14, enc::U16LE(pcPort));
    r.put(16, enc::U16LE(devPort));
    return BuiltRequest::ok(r.bytes());
}

} // namespace

BuiltRequest Search(const QString &strDEV_Type)
{
    // The first and the last two characters give the two type bytes ("0A" gives 0A 0A).
    const quint8 type1 = typeByte(strDEV_Type.left(2));
    const quint8 type2 = typeByte(strDEV_Type.right(2));
    QByteArray type(2, '\0');
    type[0] = char(type1);
    type[1] = char(type2);
    enc::Request r(kBroadcastMac, kCodeSearch, 10);
    r.put(6, type);
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetIP(const QString &mac, const QString &strDEV_IP, const QString &strDEV_GateWay,
                   const QString &strDEV_NetMask)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kMacNullError);
    enc::Request r(mac, kCodeSetIP, 22);
    const struct { const QString &text; const QString &error; int pos; } fields[] = {
        {strDEV_IP, kDevIpError, 10},
        {strDEV_GateWay, kDevGateWayError, 14},
        {strDEV_NetMask, kDevNetMaskError, 18},
    };
    for (const auto &f : fields) {
        QByteArray ip;
        if (!addressBytes(f.text, ip))
            return BuiltRequest::error(f.error);
        r.put(f.pos, ip);
    }
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest GetIP(const QString &mac)
{
    return addressedOnly(mac, kCodeGetIP);
}

BuiltRequest GetHeartBeatOK()
{
    return BuiltRequest::ok(enc::Request(kBroadcastMac, kCodeHeartBeatOK, 10).bytes());
}

BuiltRequest GetConnect(const QString &mac)
{
    return addressedOnly(mac, kCodeGetConnect);
}

BuiltRequest SetConnect(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                        int lngPCLocalPort)
{
    return connectRequest(kCodeSetConnect, mac, lngDEVlocalPort, strPC_IP, lngPCLocalPort);
}

BuiltRequest SetConnectRT(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                          int lngPCLocalPort)
{
    return connectRequest(kCodeSetConnectRT, mac, lngDEVlocalPort, strPC_IP, lngPCLocalPort);
}

BuiltRequest GetConnectRT(const QString &mac)
{
    return addressedOnly(mac, kCodeGetConnectRT);
}

} // namespace setupreq
