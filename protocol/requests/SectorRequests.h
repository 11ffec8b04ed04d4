#pragma once

// Requests of the card-sector commands: sector keys, sector data and the card-system
// settings of a channel's reader. Pure builders: target MAC text first, then the
// method's arguments; argument errors come back as text, conversion failures throw.

#include <QString>

#include "protocol/Encoders.h"

namespace req {

inline const QString kSectorKeyError = QStringLiteral("strKey Format Error\uFF01");
inline const QString kSectorFanDataError = QStringLiteral("strFanData Format Error\uFF01");

BuiltRequest SetCardFanKey(const QString &mac, int ChannelNo, int FanNo, const QString &strKey,
                           int wEEPROM);
BuiltRequest GetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB);
BuiltRequest SetCardFanData(const QString &mac, int ChannelNo, int CardID, int FanNo, int KeyAB,
                            const QString &strFanData);
BuiltRequest SetCardSysInfor(const QString &mac, int ChannelNo, int MyAddress, int SYS_Version,
                             int SYS_AppType, int SYS_UserFanNo, int V3_AppFanNo,
                             int AddressFixed);
BuiltRequest ClearCardSysInfor(const QString &mac, int ChannelNo);

} // namespace req
