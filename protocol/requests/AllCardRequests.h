#pragma once

// Requests of the all-channel and block card commands: one card for every reader channel
// (plain, with a name, or in the Vemra form with a name and validity field), five cards at
// once, a run of cards on one channel, and the card list as bit blocks.

#include <QList>
#include <QString>
#include <QStringList>

#include "protocol/Encoders.h"

namespace req {

BuiltRequest AddCardToAllChannel(const QString &mac, int CardID, const QString &AllPurviewTimes,
                                 int AllPurviews);
BuiltRequest EditCardToAllChannel(const QString &mac, int CardID, const QString &AllPurviewTimes,
                                  int AllPurviews);
BuiltRequest AddCardWithName(const QString &mac, int CardID, const QString &TheName,
                             int ThePurview);
BuiltRequest EditCardToAllChannelVemra(const QString &mac, int CardID, const QString &strName,
                                       const QString &TheOneLife, int AllPurviews);
BuiltRequest GetCardAtAllChannel(const QString &mac, int CardID);
BuiltRequest AddCardListToChannelNo(const QString &mac, int ChannelNo, int CardID, int ListLen,
                                    const QString &Purviews);
BuiltRequest AddCardsBlocksBitList(const QString &mac, int BlocksLen, int BlockNo,
                                   const QString &Purviews);
BuiltRequest AddCardsBlockToAllChannel(const QString &mac, const QList<int> &CardID,
                                       const QStringList &AllPurviewTimes,
                                       const QList<int> &AllPurviews);
BuiltRequest EditCardsBlockToAllChannel(const QString &mac, const QList<int> &CardID,
                                        const QStringList &AllPurviewTimes,
                                        const QList<int> &AllPurviews);
BuiltRequest EditCardsBlockToAllChannelVemra(const QString &mac, const QList<int> &CardID,
                                             const QStringList &strName,
                                             const QStringList &AllTheOneLife,
                                             const QList<int> &SignDelete);

} // namespace req
