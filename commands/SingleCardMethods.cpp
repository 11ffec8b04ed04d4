/*
 * Sends the commands that deal with cards on the device. Each method builds one request for
 * remoteMac(), passes it to sendCommand and returns the result. No copy of the cards is kept here,
 * so an add, edit or delete updates nothing on this side.
 */
#include "link/uTandrel.h"
#include "protocol/requests/SingleCardRequests.h"

QString uTandrel::DEVP2P_GetCardCounts()
{
    return sendCommand(req::GetCardCounts(remoteMac()));
}

QString uTandrel::DEVP2P_AddCardToChannelNo(int ChannelNo, int CardID, const QString &PurviewTimes,
                                            int Purview)
{
    return sendCommand(req::AddCardToChannelNo(remoteMac(), ChannelNo, CardID, PurviewTimes, Purview));
}

QString uTandrel::DEVP2P_EditCardAtChannelNo(int ChannelNo, int CardID, const QString &PurviewTimes,
                                             int Purview)
{
    // Takes the same arguments in the same order as DEVP2P_AddCardToChannelNo; only the request
    // differs, so a change to one argument list probably concerns both.
    return sendCommand(req::EditCardAtChannelNo(remoteMac(), ChannelNo, CardID, PurviewTimes, Purview));
}

QString uTandrel::DEVP2P_GetCardAtChannelNo(int ChannelNo, int CardID)
{
    return sendCommand(req::GetCardAtChannelNo(remoteMac(), ChannelNo, CardID));
}

QString uTandrel::DEVP2P_ClearCards()
{
    return sendCommand(req::ClearCards(remoteMac()));
}

QString uTandrel::DEVP2P_SetCardLife(int CardID, const QString &strDateTimeB,
                                     const QString &strDateTimeE, int IndexLife)
{
    return sendCommand(req::SetCardLife(remoteMac(), CardID, strDateTimeB, strDateTimeE, IndexLife));
}

QString uTandrel::DEVP2P_SetCardLifeBolto(int CardID, const QString &strDateTimeB,
                                          const QString &strDateTimeE)
{
    // There is no IndexLife here, unlike in DEVP2P_SetCardLife; the two date texts are forwarded
    // without being parsed.
    return sendCommand(req::SetCardLifeBolto(remoteMac(), CardID, strDateTimeB, strDateTimeE));
}

QString uTandrel::DEVP2P_DelTheCard(int CardID)
{
    return sendCommand(req::DelTheCard(remoteMac(), CardID));
}
