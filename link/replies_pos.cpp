/*
 * Turns the replies with codes A0 to A4, A8 to A9 and AA to AC into events on the control. The
 * frame's code picks a branch, which reads its fields at fixed byte offsets through the Reader;
 * any other code raises nothing. Fields are read before the event is raised, so a ConversionError
 * from a read leaves the function with no event sent. Echoed names are the exception: an
 * unreadable byte merely ends them.
 */
#include "link/Replies.h"
#include "link/uTandrel.h"
#include "platform/CodePage936.h"

namespace {

// Fixes the length of the value lists and with it the offsets after them: eight 16-bit values take
// 16 bytes, so in reply AC the list at 9 is followed by the one at 25.
constexpr int kCardClasses = 8;

// Pads only: 7 becomes 07, 255 stays 255.
QString atLeastTwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// A name the terminal echoes: up to maxBytes bytes from dK, ended by the first 00, by the end
// of the text or by characters that are no byte; decoded from code page 936. A name never
// fails the reply.
QString echoedName(const replies::Reader &r, int k, int maxBytes)
{
    // The bytes are gathered first and decoded together, since a character in code page 936 can
    // take two bytes and would be torn apart by decoding byte by byte.
    QByteArray bytes;
    for (int i = 0; i < maxBytes; ++i) {
        int value = 0;
        try {
            value = r.byte(k + i);
        } catch (const replies::ConversionError &) {
            // Caught here so that a short reply ends the name instead of leaving pos without an
            // event. The bytes read so far are kept.
            break;
        }
        if (value == 0)
            break;
        bytes.append(static_cast<char>(value));
    }
    return cp936::toUnicode(bytes);
}

// Eight signed 32-bit values from dK on, element k for card class k.
QList<int> classValues32(const replies::Reader &r, int k)
{
    QList<int> values;
    values.reserve(kCardClasses);
    for (int c = 0; c < kCardClasses; ++c)
        values.append(r.s32(k + 4 * c));
    return values;
}

// Eight 16-bit values from dK on.
QList<int> classValues16(const replies::Reader &r, int k)
{
    QList<int> values;
    values.reserve(kCardClasses);
    for (int c = 0; c < kCardClasses; ++c)
        values.append(r.u16(k + 2 * c));
    return values;
}

} // namespace

void replies::pos(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    const QLatin1StringView code = frame.code();
    if (code == QLatin1String("A0")) {
        emit ctl.EventP2PSetPosWorkMode(r.s32(0));
    } else if (code == QLatin1String("A1")) {
        // The mask comes back as the terminal wrote it, least significant byte first.
        emit ctl.EventP2PSetPosCardClass(r.hex(0, 4));
    } else if (code == QLatin1String("A2")) {
        // Bytes in the order sent, like the mask of A1.
        emit ctl.EventP2PSetPosLimitInCard(r.hex(0, 4));
    } else if (code == QLatin1String("A3")) {
        const int payMax = r.s32(0);
        const int todayAllPayMax = r.s32(4);
        // The 16-bit values here and in A4 start four bytes apart; the two bytes after each value
        // are not read.
        const int sysReserved2 = r.u16(8);
        const int sysReserved3 = r.u16(12);
        emit ctl.EventP2PSetPosParameter(payMax, todayAllPayMax, sysReserved2, sysReserved3);
    } else if (code == QLatin1String("A4")) {
        const int a = r.u16(0);
        const int b = r.u16(4);
        const int c = r.u16(8);
        const int d = r.u16(12);
        emit ctl.EventP2PSetPosTimesPrice(a, b, c, d);
    } else if (code == QLatin1String("A8")) {
        const int number = r.u16(0);
        // Bytes 2 to 4 are skipped. The price fills 5 and 6, and the name may run from 7 to 20.
        const int price = r.u16(5);
        const QString name = echoedName(r, 7, 14);
        emit ctl.EventP2PSetPosNumberNamePrice(number, price, name);
    } else if (code == QLatin1String("A9")) {
        emit ctl.EventP2PClearPosNumberList(r.byte(0));
    } else if (code == QLatin1String("AA")) {
        const int subsidy2Self = r.byte(0);
        const int subsidySector = r.byte(1);
        const int subsidyDay = r.byte(2);
        const int subsidyDayCLS = r.byte(3);
        const int payMax = r.s32(4);
        const int todayAllPayMax = r.s32(8);
        const int cardedInterval = r.s32(12);
        // Four single bytes and three 32-bit values come first, 4 + 3 * 4 = 16, so the list fills
        // bytes 16 to 47.
        const QList<int> money = classValues32(r, 16);
        emit ctl.EventP2PSetPosSubsidyParameter(subsidy2Self, subsidySector, subsidyDay,
                                                subsidyDayCLS, payMax, todayAllPayMax,
                                                cardedInterval, money);
    } else if (code == QLatin1String("AB")) {
        // AB has the same byte layout as AA; only the meaning of the fields and the event differ.
        const int posSelfOrSubsidy = r.byte(0);
        const int checkPosLife = r.byte(1);
        const int checkPosPW = r.byte(2);
        const int sysReserved1 = r.byte(3);
        const int payMax = r.s32(4);
        const int todayAllPayCountsMax = r.s32(8);
        const int cardedInterval = r.s32(12);
        const QList<int> limits = classValues32(r, 16);
        emit ctl.EventP2PSetPosParameterNew(posSelfOrSubsidy, checkPosLife, checkPosPW,
                                            sysReserved1, payMax, todayAllPayCountsMax,
                                            cardedInterval, limits);
    } else if (code == QLatin1String("AC")) {
        const int posTimesIndex = r.byte(0);
        // The name has a fixed place of four bytes. When a 00 ends it early, the time bytes still
        // start at 5.
        const QString displayName = echoedName(r, 1, 4);
        // FF FF FF FF, the mark of a slot without a valid range, reads 255:255~255:255.
        const QString posTimesOne = atLeastTwoDigits(r.byte(5)) + QLatin1Char(':')
            + atLeastTwoDigits(r.byte(6)) + QLatin1Char('~') + atLeastTwoDigits(r.byte(7))
            + QLatin1Char(':') + atLeastTwoDigits(r.byte(8));
        // The two lists fill bytes 9 to 24 and 25 to 40, so a reply with fewer than 41 bytes
        // raises no event.
        const QList<int> price = classValues16(r, 9);
        const QList<int> price2 = classValues16(r, 25);
        emit ctl.EventP2PSetPosTimeCardClassParameter(posTimesIndex, displayName, posTimesOne,
                                                      price, price2);
    }
}
