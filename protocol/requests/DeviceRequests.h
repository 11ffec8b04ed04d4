#pragma once

// Requests of the clock, channel and device control commands. Pure: each takes the
// target MAC text first, then the method's arguments, and returns the request bytes or
// an argument error text; a refused conversion throws CallError.

#include <functional>

#include <QByteArray>
#include <QString>

#include "protocol/Encoders.h"

namespace req {

// Enciphers one 8-byte block with the cipher library's SysCommDes; throws CallError
// when the library, its entry or its key is not available.
using BlockCipher = std::function<QByteArray(const QByteArray &block)>;

inline const QString kDateTimeError = QStringLiteral("strDateTime Format Error\uFF01");

BuiltRequest GetTime(const QString &mac);
BuiltRequest SetTime(const QString &mac, const QString &strDateTime);
BuiltRequest SetChannelWorkMode(const QString &mac, int ChannelNo, int WorkMode, int AutoDelay);
BuiltRequest GetChannelWorkMode(const QString &mac, int ChannelNo);
BuiltRequest SetChannelRelay(const QString &mac, int ChannelNo, int Status, int AutoDelay);
BuiltRequest GetChannelAD(const QString &mac, int ChannelNo);
BuiltRequest SetAutoParameterQuenn(const QString &mac, int SaveRecordCtrl, int AutoCardedInterval,
                                   int AutoSTInterval, int sysReserved1);
BuiltRequest SetAutoParameter(const QString &mac, int SaveRecordCtrl, int AutoHeartBeatInterval,
                              int AutoSTInterval, int AutoCaedFanData);
BuiltRequest DisplayInfor(const QString &mac, int RePaly, int Clear, int BackLED, int Row, int Col,
                          int Interval, const QString &strInfor);
BuiltRequest SetNameInfor(const QString &mac, int sysReserved1, int sysReserved2, int sysReserved3,
                          int sysReserved4, int sysReserved5, int sysReserved6,
                          const QString &strInfor);
BuiltRequest SetCardedInterval(const QString &mac, int Interval);
BuiltRequest SetChannelPW(const QString &mac, int ChannelNo, const QString &PassWord);
BuiltRequest SetPassWord(const QString &mac, const QString &PassWord);
BuiltRequest SetReAutoStatus(const QString &mac);
BuiltRequest Beep(const QString &mac, int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts);
BuiltRequest TTLSR(const QString &mac, int ChannelNo, int ReceiveLen, int ReceiveTimout, int SendLen,
                   const QByteArray &SendData);
BuiltRequest ChangeUserPW(const QString &mac, const QString &NewUserPW, const BlockCipher &sysCommDes);

// The 8-byte user-key block of "hh hh hh hh hh hh hh hh" (parts after the eighth
// ignored); throws CallError.
QByteArray userKeyBlock(const QString &NewUserPW);

} // namespace req
