#include "link/Replies.h"
#include "link/uTandrel.h"

namespace {

// Begin and end of a validity period from the six bytes at dB and dE. A begin date with
// no year, month, day, hour or minute means "no period": both texts are the zero date,
// and nothing more of the reply is read.
void lifeTexts(const replies::Reader &r, int b, int e, QString &begin, QString &end)
{
    bool none = true;
    for (int i = 0; i < 5; ++i)
        none = none && r.byte(b + i) == 0;
    if (none) {
        begin = end = QStringLiteral("0000-00-00 00:00");
        return;
    }
    begin = r.date6(b);
    end = r.date6(e);
}

} // namespace

void replies::singleCards(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("50")) {
        emit ctl.EventP2PGetCardCounts(r.u16(0));
    } else if (is("5A")) {
        emit ctl.EventP2PGetCardCounts(r.s32(0));
    } else if (is("51") || is("52") || is("53")) {
        const int channel = r.byte(0);
        const int card = r.s32(1);
        const QString times = r.hex(5); // as the terminal wrote it; the edit command takes it back
        const int purview = r.byte(6);
        if (is("51"))
            emit ctl.EventP2PAddCardToChannelNo(channel, card, times, purview);
        else if (is("52"))
            emit ctl.EventP2PEditCardAtChannelNo(channel, card, times, purview);
        else
            emit ctl.EventP2PGetCardAtChannelNo(channel, card, times, purview);
    } else if (is("54")) {
        emit ctl.EventP2PClearCards();
    } else if (is("55") || is("56")) {
        const int card = r.s32(0);
        QString begin, end;
        lifeTexts(r, 4, 10, begin, end);
        if (is("55")) {
            const int indexLife = r.byte(16);
            emit ctl.EventP2PSetCardLife(card, begin, end, indexLife);
        } else {
            emit ctl.EventP2PSetCardLifeBolto(card, begin, end);
        }
    } else if (is("59")) {
        emit ctl.EventP2PDelTheCard(r.s32(0));
    }
}
