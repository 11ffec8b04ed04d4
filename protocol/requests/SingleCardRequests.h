#pragma once

// Requests of the single-channel card commands: one card on one reader channel,
// the card count, clearing and deleting cards, and a card's validity period.

#include <QString>

#include "protocol/Encoders.h"

namespace req {

BuiltRequest GetCardCounts(const QString &mac);
BuiltRequest AddCardToChannelNo(const QString &mac, int ChannelNo, int CardID,
                                const QString &PurviewTimes, int Purview);
BuiltRequest EditCardAtChannelNo(const QString &mac, int ChannelNo, int CardID,
                                 const QString &PurviewTimes, int Purview);
BuiltRequest GetCardAtChannelNo(const QString &mac, int ChannelNo, int CardID);
BuiltRequest ClearCards(const QString &mac);
BuiltRequest SetCardLife(const QString &mac, int CardID, const QString &strDateTimeB,
                         const QString &strDateTimeE, int IndexLife);
BuiltRequest SetCardLifeBolto(const QString &mac, int CardID, const QString &strDateTimeB,
                              const QString &strDateTimeE);
BuiltRequest DelTheCard(const QString &mac, int CardID);

} // namespace req

namespace cardtext {

// The time-range byte as the add command reads it: a decimal number 0..255 (blanks
// around it allowed, an optional sign). Not a number: type mismatch; out of range: overflow.
quint8 decimalByte(const QString &text);

// A byte written as one hexadecimal number 00..FF (either case, leading zeros and
// surrounding blanks allowed). Not hexadecimal: type mismatch; above FF: overflow.
quint8 hexByte(const QString &text);

} // namespace cardtext
