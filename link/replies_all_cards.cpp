#include "link/Replies.h"
#include "link/uTandrel.h"

namespace {

constexpr int kBlockCards = 5;

// The five cards of a block reply, records of `size` bytes from d0. The lists are new
// for every reply.
struct FiveCards
{
    QList<int> cards;
    QStringList names; // Vemra layout only
    QStringList times; // time-zone bytes, or the validity field in the Vemra layout
    QList<int> rights; // rights byte, or the delete sign in the Vemra layout
};

FiveCards fiveCards(const replies::Reader &r, bool vemra)
{
    FiveCards f;
    const int size = vemra ? 21 : 13;
    for (int i = 0; i < kBlockCards; ++i) {
        int at = size * i;
        f.cards.append(r.s32(at));
        at += 4;
        if (vemra) {
            f.names.append(r.hex(at, 8));
            at += 8;
        }
        f.times.append(r.hex(at, 8));
        f.rights.append(r.byte(at + 8));
    }
    return f;
}

} // namespace

void replies::allCards(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("61") || is("63")) {
        const int card = r.s32(0);
        const QString times = r.hex(4, 8);
        const int rights = r.byte(12);
        // A reply 63 also answers the card list on one channel, which shares its code.
        if (is("61"))
            emit ctl.EventP2PAddCardToAllChannel(card, times, rights);
        else
            emit ctl.EventP2PGetCardAtAllChannel(card, times, rights);
    } else if (is("62") || is("57")) {
        // The terminal's reply does not say which layout it has; the last edit command
        // sent decides.
        const int card = r.s32(0);
        if (ctl.vemraMode()) {
            const QString name = r.hex(4, 8);
            const QString life = r.hex(12, 8);
            emit ctl.EventP2PEditCardToAllChannelVemra(card, name, life, 0);
        } else {
            const QString times = r.hex(4, 8);
            const int rights = r.byte(12);
            emit ctl.EventP2PEditCardToAllChannel(card, times, rights);
        }
    } else if (is("64")) {
        const int blocksLen = r.byte(0);
        const int blockNo = r.s32(1);
        // Eight bytes per block, as the request carried them.
        const QString purviews = r.hex(5, 8 * blocksLen);
        emit ctl.EventP2PAddCardsBlocksBitList(blocksLen, blockNo, purviews);
    } else if (is("66")) {
        const FiveCards f = fiveCards(r, false);
        emit ctl.EventP2PAddCardsBlockToAllChannel(f.cards, f.times, f.rights);
    } else if (is("67")) {
        if (ctl.vemraMode()) {
            const FiveCards f = fiveCards(r, true);
            emit ctl.EventP2PEditCardsBlockToAllChannelVemra(f.cards, f.names, f.times, f.rights);
        } else {
            const FiveCards f = fiveCards(r, false);
            emit ctl.EventP2PEditCardsBlockToAllChannel(f.cards, f.times, f.rights);
        }
    } else if (is("6A")) {
        const int channel = r.byte(0);
        const int card = r.s32(1);
        const int listLen = r.u16(5);
        emit ctl.EventP2PAddCardListToChannelNo(channel, card, listLen);
    }
}
