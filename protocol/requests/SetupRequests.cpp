/*
 * Builds the set-up control's requests: search, address settings, PC connections and the heartbeat
 * acknowledgement. Search and GetHeartBeatOK go to the broadcast address; the others need a target
 * MAC and pass through enc, which gets the error text for a missing one. Both connection setters
 * share connectRequest. Malformed IP texts and ports come back as error results, while an unusable
 * device type throws CallError.
 */
#include "protocol/requests/SetupRequests.h"


namespace setupreq {

namespace {

using commands::SetupCmd;
using enc::addressed;

// Stands in the target's place for requests that have no single receiver.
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
    // out is replaced by four fresh bytes before the check, so its earlier content is lost even
    // when the text is malformed.
    out = QByteArray(4, '\0');
    return enc::CheckIPFormat(text, out);
}

// The frame order differs from the argument order: PC address at 10, PC port at 14, device port at
// 16.
BuiltRequest connectRequest(SetupCmd method, const QString &mac, int devPort, const QString &pcIp,
                            int pcPort)
{
    return addressed(method, mac, kConnectMacNullError, [&](auto request) {
        // Keeps both ports within the two bytes they get. They share one error text, and a bad
        // port is reported ahead of a bad address.
        if (devPort < 0 || devPort > 65535 || pcPort < 0 || pcPort > 65535)
            return BuiltRequest::error(kPortError);
        enc::Request r = request();
        QByteArray ip;
        if (!addressBytes(pcIp, ip))
            return BuiltRequest::error(kPcIpError);
        return r.put(10, ip).put(14, enc::U16LE(pcPort)).put(16, enc::U16LE(devPort)).built();
    });
}

} // namespace

BuiltRequest Search(const QString &strDEV_Type)
{
    // The first and the last two characters give the two type bytes ("0A" gives 0A 0A).
    const quint8 type1 = typeByte(strDEV_Type.left(2));
    // "0A1B" gives 0A 1B. With three characters the halves overlap, so "ABC" gives AB BC.
    const quint8 type2 = typeByte(strDEV_Type.right(2));
    QByteArray type(2, '\0');
    type[0] = char(type1);
    type[1] = char(type2);
    return enc::Request(kBroadcastMac, SetupCmd::Search).put(6, type).built();
}

BuiltRequest SetIP(const QString &mac, const QString &strDEV_IP, const QString &strDEV_GateWay,
                   const QString &strDEV_NetMask)
{
    return addressed(SetupCmd::SetIP, mac, kMacNullError, [&](auto request) {
        enc::Request r = request();
        // The table order decides which error is reported when several texts are malformed:
        // address, then gateway, then mask. The members are references to the arguments and
        // constants, which outlive the loop.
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
        return r.built();
    });
}

BuiltRequest GetIP(const QString &mac)
{
    return enc::headerOnly(SetupCmd::GetIP, mac, kMacNullError);
}

BuiltRequest GetHeartBeatOK()
{
    return enc::Request(kBroadcastMac, SetupCmd::GetHeartBeatOK).built();
}

BuiltRequest GetConnect(const QString &mac)
{
    return enc::headerOnly(SetupCmd::GetConnect, mac, kMacNullError);
}

BuiltRequest SetConnect(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                        int lngPCLocalPort)
{
    return connectRequest(SetupCmd::SetConnect, mac, lngDEVlocalPort, strPC_IP, lngPCLocalPort);
}

BuiltRequest SetConnectRT(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                          int lngPCLocalPort)
{
    return connectRequest(SetupCmd::SetConnectRT, mac, lngDEVlocalPort, strPC_IP, lngPCLocalPort);
}

BuiltRequest GetConnectRT(const QString &mac)
{
    return enc::headerOnly(SetupCmd::GetConnectRT, mac, kMacNullError);
}

} // namespace setupreq
