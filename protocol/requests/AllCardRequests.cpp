#include "protocol/requests/AllCardRequests.h"

#include "protocol/requests/SingleCardRequests.h"

namespace {

const QString kBlocksLenError = QStringLiteral("BlocksLen Error\uFF01");
const QString kBlockNoError = QStringLiteral("BlockNo Too Big\uFF01");
const QString kPurviewsLenError = QStringLiteral("Purviews Len Not As BlocksLen\uFF01");

using commands::Cmd;
using enc::addressed;

constexpr int kNameSlot = 8;
constexpr int kBlockCards = 5;
constexpr int kMaxBlocks = 50;
constexpr int kMaxBlockNo = 65536;

[[noreturn]] void indexOutOfRange()
{
    throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
}

// The holder's name for an 8-byte slot, code page 936, a double-byte character as two
// bytes lead byte first. Terminals have always received the first 8 bytes of a longer
// name as long as the rest fell on fields of the same card that are written after it
// (`room` bytes from the slot's start). Beyond that the name would run off the request
// or into another card: refused with a call error, or, where `cutOverlong` is set, cut
// to the slot at a character boundary so that no half character is sent.
QByteArray nameSlot(const QString &name, int room, bool cutOverlong)
{
    QByteArray bytes;
    QList<int> ends; // byte count after each whole character
    for (int i = 0; i < name.size();) {
        const int units = name.at(i).isHighSurrogate() && i + 1 < name.size()
                                  && name.at(i + 1).isLowSurrogate()
                              ? 2
                              : 1;
        bytes += enc::AnsiText(name.mid(i, units));
        ends.append(bytes.size());
        i += units;
    }
    if (bytes.size() <= room)
        return bytes.left(kNameSlot);
    if (!cutOverlong)
        indexOutOfRange();
    int keep = 0;
    for (const int end : ends) {
        if (end > kNameSlot)
            break;
        keep = end;
    }
    return bytes.left(keep);
}

void requireElements(int size)
{
    if (size < kBlockCards)
        indexOutOfRange();
}

BuiltRequest oneCardAllChannels(Cmd method, const QString &mac, int CardID,
                                const QString &AllPurviewTimes, int AllPurviews)
{
    return addressed(method, mac, [&](auto request) {
        return request()
            .put(10, enc::ID32(CardID))
            .put(14, enc::HexBytes(AllPurviewTimes, 8))
            .put(22, enc::U8(AllPurviews))
            .built();
    });
}

BuiltRequest fiveCards(Cmd method, const QString &mac, const QList<int> &CardID,
                       const QStringList &AllPurviewTimes, const QList<int> &AllPurviews)
{
    return addressed(method, mac, [&](auto request) {
        requireElements(CardID.size());
        requireElements(AllPurviewTimes.size());
        requireElements(AllPurviews.size());
        enc::Request r = request();
        for (int i = 0; i < kBlockCards; ++i) {
            const int at = 10 + 13 * i;
            r.put(at, enc::ID32(enc::elementAt(CardID, i)));
            r.put(at + 4, enc::HexBytes(enc::elementAt(AllPurviewTimes, i), 8));
            r.put(at + 12, enc::U8(enc::elementAt(AllPurviews, i)));
        }
        return r.built();
    });
}

} // namespace

namespace req {

BuiltRequest AddCardToAllChannel(const QString &mac, int CardID, const QString &AllPurviewTimes,
                                 int AllPurviews)
{
    return oneCardAllChannels(Cmd::AddCardToAllChannel, mac, CardID, AllPurviewTimes, AllPurviews);
}

BuiltRequest EditCardToAllChannel(const QString &mac, int CardID, const QString &AllPurviewTimes,
                                  int AllPurviews)
{
    return oneCardAllChannels(Cmd::EditCardToAllChannel, mac, CardID, AllPurviewTimes, AllPurviews);
}

BuiltRequest AddCardWithName(const QString &mac, int CardID, const QString &TheName,
                             int ThePurview)
{
    return addressed(Cmd::AddCardWithName, mac, [&](auto request) {
        return request()
            .put(10, enc::ID32(CardID))
            .put(14, nameSlot(TheName, 9, false)) // a ninth byte falls on the rights byte
            .put(22, enc::U8(ThePurview))
            .built();
    });
}

BuiltRequest EditCardToAllChannelVemra(const QString &mac, int CardID, const QString &strName,
                                       const QString &TheOneLife, int AllPurviews)
{
    return addressed(Cmd::EditCardToAllChannelVemra, mac, [&](auto request) {
        return request()
            .put(10, enc::ID32(CardID))
            .put(14, nameSlot(strName, 17, false)) // up to the request's last byte
            .put(22, enc::HexBytes(TheOneLife, 8))
            .put(30, enc::U8(AllPurviews))
            .built();
    });
}

BuiltRequest GetCardAtAllChannel(const QString &mac, int CardID)
{
    return addressed(Cmd::GetCardAtAllChannel, mac,
                     [&](auto request) { return request().put(10, enc::ID32(CardID)).built(); });
}

BuiltRequest AddCardListToChannelNo(const QString &mac, int ChannelNo, int CardID, int ListLen,
                                    const QString &Purviews)
{
    return addressed(Cmd::AddCardListToChannelNo, mac, [&](auto request) {
        // The shared rights byte fills the whole request before the header and the fields
        // are written over it.
        const quint8 rights = cardtext::hexByte(Purviews);
        return request()
            .put(10, enc::U8(ChannelNo))
            .put(11, enc::ID32(CardID))
            .put(15, enc::U16LE(ListLen))
            .put(17, QByteArray(125, char(rights)))
            .built();
    });
}

BuiltRequest AddCardsBlocksBitList(const QString &mac, int BlocksLen, int BlockNo,
                                   const QString &Purviews)
{
    return addressed(Cmd::AddCardsBlocksBitList, mac, [&](auto request) {
        if (BlocksLen > kMaxBlocks || BlocksLen < 1)
            return BuiltRequest::error(kBlocksLenError);
        if (BlockNo > kMaxBlockNo)
            return BuiltRequest::error(kBlockNoError);
        if (Purviews.size() != 16 * BlocksLen)
            return BuiltRequest::error(kPurviewsLenError);
        enc::Request r = request(); // eight bytes more for every block
        r.put(10, enc::U8(BlocksLen));
        r.put(11, enc::ID32(BlockNo));
        for (int i = 0; i < BlocksLen; ++i)
            r.put(15 + 8 * i, enc::HexBytes(Purviews.mid(16 * i, 16), 8));
        return r.built();
    });
}

BuiltRequest AddCardsBlockToAllChannel(const QString &mac, const QList<int> &CardID,
                                       const QStringList &AllPurviewTimes,
                                       const QList<int> &AllPurviews)
{
    return fiveCards(Cmd::AddCardsBlockToAllChannel, mac, CardID, AllPurviewTimes, AllPurviews);
}

BuiltRequest EditCardsBlockToAllChannel(const QString &mac, const QList<int> &CardID,
                                        const QStringList &AllPurviewTimes,
                                        const QList<int> &AllPurviews)
{
    return fiveCards(Cmd::EditCardsBlockToAllChannel, mac, CardID, AllPurviewTimes, AllPurviews);
}

BuiltRequest EditCardsBlockToAllChannelVemra(const QString &mac, const QList<int> &CardID,
                                             const QStringList &strName,
                                             const QStringList &AllTheOneLife,
                                             const QList<int> &SignDelete)
{
    return addressed(Cmd::EditCardsBlockToAllChannelVemra, mac, [&](auto request) {
        requireElements(CardID.size());
        requireElements(strName.size());
        requireElements(AllTheOneLife.size());
        requireElements(SignDelete.size());
        enc::Request r = request();
        for (int j = 0; j < kBlockCards; ++j) {
            const int at = 10 + 21 * j;
            const bool last = j == kBlockCards - 1;
            r.put(at, enc::ID32(enc::elementAt(CardID, j)));
            // A card's name may spill over its own validity field and delete sign and the
            // next card's number, all written after it; the last card's may not pass the
            // request's end.
            r.put(at + 4, nameSlot(enc::elementAt(strName, j), last ? 17 : 21, !last));
            r.put(at + 12, enc::HexBytes(enc::elementAt(AllTheOneLife, j), 8));
            r.put(at + 20, enc::U8(enc::elementAt(SignDelete, j)));
        }
        return r.built();
    });
}

} // namespace req
