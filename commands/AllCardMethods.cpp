/*
 * Sends the card requests: a req:: builder makes each one for remoteMac(), and the caller gets the
 * string that sendCommand() returns. Three of the edit methods go through sendSettingMode(), which
 * also sets the control's Vemra mode flag: false for DEVP2P_EditCardToAllChannel, true for the two
 * Vemra edits. The other methods call sendCommand() directly and set no mode, so the order of
 * edits and other calls decides which mode is in force when a request goes out.
 */
#include "link/uTandrel.h"
#include "protocol/requests/AllCardRequests.h"

namespace {

// The mode flag changes only for a request that is complete and about to be handed to
// the sender (even if the send then fails); an argument error or a call error leaves it.
QString sendSettingMode(uTandrel &ctl, const BuiltRequest &r, bool vemra)
{
    // Set before the send, so that code run by sendCommand() already sees the new mode. If the
    // flag is true, a DEVP2P_EditCardToAllChannel request in error leaves it true, and a sound one
    // makes it false.
    if (!r.isError())
        ctl.setVemraMode(vemra);
    // A request in error is passed on too, so its caller gets the answer from sendCommand(), just
    // as in the methods that call it directly.
    return ctl.sendCommand(r);
}

} // namespace

QString uTandrel::DEVP2P_AddCardsBlockToAllChannel(const QList<int> &CardID,
                                                   const QStringList &AllPurviewTimes,
                                                   const QList<int> &AllPurviews)
{
    return sendCommand(req::AddCardsBlockToAllChannel(remoteMac(), CardID, AllPurviewTimes, AllPurviews));
}

// Unlike its single-card twin this leaves the mode as it is.
QString uTandrel::DEVP2P_EditCardsBlockToAllChannel(const QList<int> &CardID,
                                                    const QStringList &AllPurviewTimes,
                                                    const QList<int> &AllPurviews)
{
    return sendCommand(req::EditCardsBlockToAllChannel(remoteMac(), CardID, AllPurviewTimes, AllPurviews));
}

QString uTandrel::DEVP2P_AddCardWithName(int CardID, const QString &TheName, int ThePurview)
{
    return sendCommand(req::AddCardWithName(remoteMac(), CardID, TheName, ThePurview));
}

QString uTandrel::DEVP2P_AddCardToAllChannel(int CardID, const QString &AllPurviewTimes,
                                             int AllPurviews)
{
    return sendCommand(req::AddCardToAllChannel(remoteMac(), CardID, AllPurviewTimes, AllPurviews));
}

// The request is built before sendSettingMode() is entered, so an exception from the builder would
// leave the flag alone as well.
QString uTandrel::DEVP2P_EditCardToAllChannel(int CardID, const QString &AllPurviewTimes,
                                              int AllPurviews)
{
    return sendSettingMode(*this, req::EditCardToAllChannel(remoteMac(), CardID, AllPurviewTimes, AllPurviews),
                           false);
}

QString uTandrel::DEVP2P_EditCardToAllChannelVemra(int CardID, const QString &strName,
                                                   const QString &TheOneLife, int AllPurviews)
{
    return sendSettingMode(*this,
                           req::EditCardToAllChannelVemra(remoteMac(), CardID, strName, TheOneLife, AllPurviews),
                           true);
}

QString uTandrel::DEVP2P_GetCardAtAllChannel(int CardID)
{
    return sendCommand(req::GetCardAtAllChannel(remoteMac(), CardID));
}

QString uTandrel::DEVP2P_AddCardListToChannelNo(int ChannelNo, int CardID, int ListLen,
                                                const QString &Purviews)
{
    return sendCommand(req::AddCardListToChannelNo(remoteMac(), ChannelNo, CardID, ListLen, Purviews));
}

QString uTandrel::DEVP2P_AddCardsBlocksBitList(int BlocksLen, int BlockNo, const QString &Purviews)
{
    return sendCommand(req::AddCardsBlocksBitList(remoteMac(), BlocksLen, BlockNo, Purviews));
}

// The card fields come as four parallel lists. Their lengths are not compared here; they reach the
// builder as given.
QString uTandrel::DEVP2P_EditCardsBlockToAllChannelVemra(const QList<int> &CardID,
                                                         const QStringList &strName,
                                                         const QStringList &AllTheOneLife,
                                                         const QList<int> &SignDelete)
{
    return sendSettingMode(*this,
                           req::EditCardsBlockToAllChannelVemra(remoteMac(), CardID, strName,
                                                                AllTheOneLife, SignDelete),
                           true);
}
