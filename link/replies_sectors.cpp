#include "link/Replies.h"
#include "link/uTandrel.h"

// Success replies of the card-sector commands. The key and the sector data are passed on
// as the terminal sent them; every numeric field is read before the event is raised.
void replies::sectors(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("70")) {
        const int channel = r.byte(0);
        const int fanNo = r.byte(1);
        const QString key = r.hex(2, 6);
        const int wEEPROM = r.byte(8);
        emit ctl.EventP2PSetCardFanKey(channel, fanNo, key, wEEPROM);
    } else if (is("71") || is("72")) {
        const int channel = r.byte(0);
        const int cardId = r.s32(1);
        const int fanNo = r.byte(5);
        const int keyAB = r.byte(6);
        if (is("71"))
            emit ctl.EventP2PGetCardFanData(channel, cardId, fanNo, keyAB, r.hex(7, 48));
        else
            emit ctl.EventP2PSetCardFanData(channel, cardId, fanNo, keyAB);
    } else if (is("75")) {
        int v[7];
        for (int k = 0; k < 7; ++k)
            v[k] = r.byte(k);
        emit ctl.EventP2PSetCardSysInfor(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    } else if (is("77")) {
        emit ctl.EventP2PClearCardSysInfor(r.byte(0));
    }
}
