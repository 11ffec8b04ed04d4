#pragma once

// Requests of the POS parameter commands. Amounts and prices are whole fen.
//
// Per-class arrays are read at indexes 0 to 7 (element k for card class k); an array with
// fewer than eight elements fails the call (index out of range) before anything is built,
// and elements past the eighth are ignored.
//
// Every 16-bit field takes 0..65535 and fails the call (overflow) outside it, the two price
// tables of a time slot included: a price never wraps to its low 16 bits, which would reach the
// terminal as a different, smaller price.
//
// The time range of a time slot is read from its first five and last five characters (the
// whole text when shorter); when both are times of day (one or two digits of hour 0-23, ":",
// one or two digits of minute 0-59; nothing else counts, no dates) the slot gets start hour,
// start minute, end hour, end minute from their first and last two characters, else
// FF FF FF FF. A time of day that is not written hh:mm (such as "8:30") fails the call (type
// mismatch).
//
// The slot's display name goes out as its first four bytes in code page 936, 00-filled; a name
// of more than 40 bytes fails the call (index out of range).

#include <QList>
#include <QString>

#include "protocol/Encoders.h"

namespace req {

BuiltRequest SetPosWorkMode(const QString &mac, int workMode);
BuiltRequest SetPosCardClass(const QString &mac, int lngCardClass);
BuiltRequest SetPosLimitInCard(const QString &mac, const QString &strLimitInCard);
BuiltRequest SetPosParameter(const QString &mac, int payMax, int todayAllPayMax, int sysReserved2,
                             int sysReserved3);
BuiltRequest SetPosTimesPrice(const QString &mac, int posTimePriceA, int posTimePriceB,
                              int posTimePriceC, int posTimePriceD);
BuiltRequest SetPosNumberNamePrice(const QString &mac, int number, int price,
                                   const QString &strName);
BuiltRequest ClearPosNumberList(const QString &mac, int listBlock);
BuiltRequest SetPosSubsidyParameter(const QString &mac, int subsidy2Self, int subsidySector,
                                    int subsidyDay, int subsidyDayCLS, int payMax,
                                    int todayAllPayMax, int cardedInterval,
                                    const QList<int> &cardClassSubsidyMoney);
BuiltRequest SetPosParameterNew(const QString &mac, int posSelfOrSubsidy, int checkPosLife,
                                int checkPosPW, int sysReserved1, int payMax,
                                int todayAllPayCountsMax, int cardedInterval,
                                const QList<int> &cardClassTodayAllPayMax);
BuiltRequest SetPosTimeCardClassParameter(const QString &mac, int posTimesIndex,
                                          const QString &displayName,
                                          const QString &posTimesOne,
                                          const QList<int> &cardClassPrice,
                                          const QList<int> &cardClassPrice2);

} // namespace req
