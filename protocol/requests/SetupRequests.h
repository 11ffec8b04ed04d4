#pragma once

// Requests of the set-up control: search, the terminal's own address, gateway and mask,
// the PC addresses and ports it reports to, and the heartbeat acknowledgement. Pure
// builders: target MAC text first (where the request is addressed), then the method's
// arguments. Argument errors come back as text; a MAC or device type that cannot be
// converted fails the call (CallError) before any address is looked at.

#include <QString>

#include "protocol/Encoders.h"

namespace setupreq {

inline const QString kMacNullError = QStringLiteral("Error!strRemoteMAC is NULL.");
inline const QString kConnectMacNullError = QStringLiteral("Error strRemoteMAC is NULL!");
inline const QString kPortError = QStringLiteral("Error lngDEVlocalPort Number!");
inline const QString kDevIpError = QStringLiteral("strDEV_IP Format Error\uFF01");
inline const QString kDevGateWayError = QStringLiteral("strDEV_GateWay Format Error\uFF01");
inline const QString kDevNetMaskError = QStringLiteral("strDEV_NetMask Format Error\uFF01");
inline const QString kPcIpError = QStringLiteral("strPC_IP Format Error\uFF01");

BuiltRequest Search(const QString &strDEV_Type);
BuiltRequest SetIP(const QString &mac, const QString &strDEV_IP, const QString &strDEV_GateWay,
                   const QString &strDEV_NetMask);
BuiltRequest GetIP(const QString &mac);
BuiltRequest GetHeartBeatOK();
BuiltRequest GetConnect(const QString &mac);
BuiltRequest SetConnect(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                        int lngPCLocalPort);
BuiltRequest SetConnectRT(const QString &mac, int lngDEVlocalPort, const QString &strPC_IP,
                          int lngPCLocalPort);
BuiltRequest GetConnectRT(const QString &mac);

} // namespace setupreq
