#pragma once

// Answers to heartbeats, uploaded records and real-time requests. Pure builders: the
// MAC given first is strLastMAC for GetHeartBeatOK, AutoGetPosRecordOK and PosACK
// (no emptiness test: an empty one fails the conversion), strRemoteMAC for the two
// Vemra answers (tested for emptiness).

#include <functional>

#include <QByteArray>
#include <QString>

#include "protocol/Encoders.h"

namespace req {

// MD5 of the given bytes, 16 bytes; throws CallError when the digest library or its
// entry cannot be loaded.
using Digest = std::function<QByteArray(const QByteArray &data)>;

BuiltRequest GetHeartBeatOK(const QString &lastMac, const QString &strData);
BuiltRequest AutoGetPosRecordOK(const QString &lastMac, int RecordIndex);
BuiltRequest Vemra_RTACK(const QString &mac, int ChannelNo, int CardID, const QString &strDateTime,
                         int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                         int Interval, const QString &strInfor);
BuiltRequest Vemra_RTACK_ByPW(const QString &mac, int ChannelNo, int CardID,
                              const QString &strDateTime, int Account, int PosPay, int Relay,
                              int Beep, int BeepDelay, int BeepCount, int Interval,
                              const QString &strPassWord1, const QString &strPassWord2,
                              const QString &strInfor, const Digest &md5);
BuiltRequest PosACK(const QString &lastMac, int ChannelNo, int CardID, const QString &strDateTime,
                    int Account, int PosPay, int Relay, int Beep, int BeepDelay, int BeepCount,
                    int Interval, const QString &strInfor);

// The control's own acknowledgement of a status report (code 06, no public method): the
// report's first data bytes (statusData: their hex text) back to the last sender.
BuiltRequest AutoGetStatusOK(const QString &lastMac, const QString &statusData);

// The six code-page-936 bytes a password is digested from: left-padded with "0";
// more than six characters is an invalid argument, a double-byte character an overflow.
QByteArray passwordBytes(const QString &password);

} // namespace req
