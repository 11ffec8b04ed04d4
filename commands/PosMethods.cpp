/*
 * Turns each point-of-sale setting into one device command. A method passes its arguments,
 * unchanged and in the order received, to the matching req function, with remoteMac() read at that
 * moment in front, and returns what sendCommand gives back. Nothing is stored or checked here, so
 * ranges and list lengths are not enforced at this level, and no method depends on another having
 * run first.
 */
#include "link/uTandrel.h"
#include "protocol/requests/PosRequests.h"

QString uTandrel::DEVP2P_SetPosWorkMode(int WorkMode)
{
    return sendCommand(req::SetPosWorkMode(remoteMac(), WorkMode));
}

QString uTandrel::DEVP2P_SetPosCardClass(int lngCardClass)
{
    return sendCommand(req::SetPosCardClass(remoteMac(), lngCardClass));
}

QString uTandrel::DEVP2P_SetPosLimitInCard(const QString &strLimitInCard)
{
    return sendCommand(req::SetPosLimitInCard(remoteMac(), strLimitInCard));
}

QString uTandrel::DEVP2P_SetPosParameter(int PayMax, int TodayAllPayMax, int sysReserved2,
                                         int sysReserved3)
{
    // The four ints are matched by position alone, so a swapped pair still compiles. Both reserved
    // values come from the caller and are passed on as given.
    return sendCommand(
        req::SetPosParameter(remoteMac(), PayMax, TodayAllPayMax, sysReserved2, sysReserved3));
}

QString uTandrel::DEVP2P_SetPosTimesPrice(int PosTimePriceA, int PosTimePriceB, int PosTimePriceC,
                                          int PosTimePriceD)
{
    return sendCommand(req::SetPosTimesPrice(remoteMac(), PosTimePriceA, PosTimePriceB,
                                             PosTimePriceC, PosTimePriceD));
}

QString uTandrel::DEVP2P_SetPosNumberNamePrice(int Number, int Price, const QString &strName)
{
    return sendCommand(req::SetPosNumberNamePrice(remoteMac(), Number, Price, strName));
}

QString uTandrel::DEVP2P_ClearPosNumberList(int ListBlock)
{
    return sendCommand(req::ClearPosNumberList(remoteMac(), ListBlock));
}

QString uTandrel::DEVP2P_SetPosSubsidyParameter(int Subsidy2Self, int SubsidySector,
                                                int SubsidyDay, int SubsidyDayCLS, int PayMax,
                                                int TodayAllPayMax, int CardedInterval,
                                                const QList<int> &CardClassSubsidyMoney)
{
    // Here TodayAllPayMax is a single int and the list is CardClassSubsidyMoney; in
    // DEVP2P_SetPosParameterNew the list is CardClassTodayAllPayMax instead. The two lists are not
    // interchangeable although their types match.
    return sendCommand(req::SetPosSubsidyParameter(remoteMac(), Subsidy2Self, SubsidySector,
                                                   SubsidyDay, SubsidyDayCLS, PayMax,
                                                   TodayAllPayMax, CardedInterval,
                                                   CardClassSubsidyMoney));
}

QString uTandrel::DEVP2P_SetPosParameterNew(int PosSelfOrSubsidy, int CheckPosLife, int CheckPosPW,
                                            int sysReserved1, int PayMax,
                                            int TodayAllPayCountsMax, int CardedInterval,
                                            const QList<int> &CardClassTodayAllPayMax)
{
    return sendCommand(req::SetPosParameterNew(remoteMac(), PosSelfOrSubsidy, CheckPosLife,
                                               CheckPosPW, sysReserved1, PayMax,
                                               TodayAllPayCountsMax, CardedInterval,
                                               CardClassTodayAllPayMax));
}

QString uTandrel::DEVP2P_SetPosTimeCardClassParameter(int PosTimesIndex, const QString &DisplayName,
                                                      const QString &PosTimesOne,
                                                      const QList<int> &CardClassPrice,
                                                      const QList<int> &CardClassPrice2)
{
    // CardClassPrice must stay ahead of CardClassPrice2: both are QList<int>, so the compiler
    // accepts them in either order. The same holds for the two strings before them.
    return sendCommand(req::SetPosTimeCardClassParameter(remoteMac(), PosTimesIndex, DisplayName,
                                                         PosTimesOne, CardClassPrice,
                                                         CardClassPrice2));
}
