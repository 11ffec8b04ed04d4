/*
 * Encodes POS settings into request bytes, with fields at fixed offsets from byte 10. Single-value
 * commands go through oneWord, and the two large parameter commands share posLimits, so a layout
 * change there affects both. The remaining builders place their own fields inside the lambda given
 * to enc::addressed. Per-class arrays are measured before a request is started, and a failure
 * leaves by exception, which discards whatever was already placed. Time slot texts are cut and
 * judged by the timetext helpers before their bytes are written.
 */
#include "protocol/requests/PosRequests.h"

#include "protocol/requests/TimeZoneRequests.h"

namespace req {

namespace {

// Both the minimum array size and the loop bound of the class tables; the field offsets assume
// eight, so changing it moves or overlaps what follows.
constexpr int kCardClasses = 8;
constexpr int kLongestDisplayName = 40;

// Only too few elements are refused. The name goes into the error text, so callers pass the
// argument whose size was wrong.
void requireClasses(const QList<int> &array, const char *name)
{
    if (array.size() < kCardClasses)
        throw CallError(CallError::IndexOutOfRange,
                        QStringLiteral("%1 holds %2 elements, card classes 0 to 7 are needed")
                            .arg(QLatin1String(name))
                            .arg(array.size()));
}

// A 16-bit field followed by two 00 bytes.
QByteArray u16Slot(int value) { return enc::U16LE(value) + QByteArray(2, '\0'); }

using commands::Cmd;
using enc::addressed;

// A request of one 4-byte field from byte 10.
BuiltRequest oneWord(Cmd method, const QString &mac, QByteArray (*encode)(int), int value)
{
    // The encoder is passed as a function pointer, so the caller picks the accepted range:
    // SetPosCardClass uses enc::ID32, SetPosWorkMode uses enc::U32LE. It must give four bytes.
    return addressed(method, mac, [&](auto request) { return request().put(10, encode(value)).built(); });
}

// The fields shared by the subsidy and the new parameter requests: four bytes, three
// words, eight class values. The daily count of the new parameters may be any value.
BuiltRequest posLimits(Cmd method, const QString &mac, const int (&bytes)[4], int payMax, int today,
                       bool anyToday, int cardedInterval, const QList<int> &classes, const char *classesName)
{
    return addressed(method, mac, [&](auto request) {
        requireClasses(classes, classesName);
        enc::Request r = request();
        for (int i = 0; i < 4; ++i)
            r.put(10 + i, enc::U8(bytes[i]));
        r.put(14, enc::U32LE(payMax));
        // anyToday selects the encoder, not the position: the value sits at bytes 18 to 21 either
        // way. Only SetPosParameterNew passes true.
        r.put(18, anyToday ? enc::ID32(today) : enc::U32LE(today));
        r.put(22, enc::U32LE(cardedInterval));
        // Class k starts at 26 + 4 * k, so class 0 takes bytes 26 to 29 and class 7 takes 54 to
        // 57.
        for (int k = 0; k < kCardClasses; ++k)
            r.put(26 + 4 * k, enc::U32LE(enc::elementAt(classes, k)));
        return r.built();
    });
}

} // namespace

BuiltRequest SetPosWorkMode(const QString &mac, int workMode)
{
    return oneWord(Cmd::SetPosWorkMode, mac, enc::U32LE, workMode);
}

BuiltRequest SetPosCardClass(const QString &mac, int lngCardClass)
{
    return oneWord(Cmd::SetPosCardClass, mac, enc::ID32, lngCardClass);
}

BuiltRequest SetPosLimitInCard(const QString &mac, const QString &strLimitInCard)
{
    return addressed(Cmd::SetPosLimitInCard, mac,
                     [&](auto request) { return request().put(10, enc::HexBytes(strLimitInCard, 4)).built(); });
}

BuiltRequest SetPosParameter(const QString &mac, int payMax, int todayAllPayMax, int sysReserved2,
                             int sysReserved3)
{
    return addressed(Cmd::SetPosParameter, mac, [&](auto request) {
        return request()
            .put(10, enc::U32LE(payMax))
            .put(14, enc::U32LE(todayAllPayMax))
            .put(18, u16Slot(sysReserved2))
            .put(22, u16Slot(sysReserved3))
            .built();
    });
}

BuiltRequest SetPosTimesPrice(const QString &mac, int posTimePriceA, int posTimePriceB,
                              int posTimePriceC, int posTimePriceD)
{
    return addressed(Cmd::SetPosTimesPrice, mac, [&](auto request) {
        return request()
            .put(10, u16Slot(posTimePriceA))
            .put(14, u16Slot(posTimePriceB))
            .put(18, u16Slot(posTimePriceC))
            .put(22, u16Slot(posTimePriceD))
            .built();
    });
}

BuiltRequest SetPosNumberNamePrice(const QString &mac, int number, int price,
                                   const QString &strName)
{
    return addressed(Cmd::SetPosNumberNamePrice, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U16LE(number));
        // The price sits at bytes 15 and 16, directly before the name. Bytes 12 to 14 are not set
        // here.
        r.put(15, enc::U16LE(price));
        r.putVariableText(17, strName);
        return r.built();
    });
}

BuiltRequest ClearPosNumberList(const QString &mac, int listBlock)
{
    return addressed(Cmd::ClearPosNumberList, mac,
                     [&](auto request) { return request().put(10, enc::U8(listBlock)).built(); });
}

BuiltRequest SetPosSubsidyParameter(const QString &mac, int subsidy2Self, int subsidySector,
                                    int subsidyDay, int subsidyDayCLS, int payMax,
                                    int todayAllPayMax, int cardedInterval,
                                    const QList<int> &cardClassSubsidyMoney)
{
    return posLimits(Cmd::SetPosSubsidyParameter, mac, {subsidy2Self, subsidySector, subsidyDay, subsidyDayCLS},
                     payMax, todayAllPayMax, false, cardedInterval, cardClassSubsidyMoney,
                     "CardClassSubsidyMoney");
}

BuiltRequest SetPosParameterNew(const QString &mac, int posSelfOrSubsidy, int checkPosLife,
                                int checkPosPW, int sysReserved1, int payMax,
                                int todayAllPayCountsMax, int cardedInterval,
                                const QList<int> &cardClassTodayAllPayMax)
{
    return posLimits(Cmd::SetPosParameterNew, mac, {posSelfOrSubsidy, checkPosLife, checkPosPW, sysReserved1},
                     payMax, todayAllPayCountsMax, true, cardedInterval, cardClassTodayAllPayMax,
                     "CardClassTodayAllPayMax");
}

BuiltRequest SetPosTimeCardClassParameter(const QString &mac, int posTimesIndex,
                                          const QString &displayName,
                                          const QString &posTimesOne,
                                          const QList<int> &cardClassPrice,
                                          const QList<int> &cardClassPrice2)
{
    return addressed(Cmd::SetPosTimeCardClassParameter, mac, [&](auto request) {
        requireClasses(cardClassPrice, "CardClassPrice");
        requireClasses(cardClassPrice2, "CardClassPrice2");
        enc::Request r = request();
        r.put(10, enc::U8(posTimesIndex));

        // The terminal shows four bytes; a name cut there may end in half a character.
        const QByteArray name = enc::AnsiText(displayName);
        // The limit counts encoded bytes, not characters: 20 two-byte characters make 40 and pass,
        // 21 make 42 and fail. It is tested on the whole name, although only four bytes are sent.
        if (name.size() > kLongestDisplayName)
            throw CallError(CallError::IndexOutOfRange,
                            QStringLiteral("DisplayName is %1 bytes long, at most 40 are taken")
                                .arg(name.size()));
        r.put(11, name.left(4));

        // "08:30-17:45" splits into "08:30" and "17:45" and is sent as a range. "8:30-17:45" has
        // the head "8:30-", which is no time of day, so the slot gets four FF bytes. "8:30" alone
        // is both head and tail, passes both tests, and then fails in rangeBytes.
        const QString head = timetext::head5(posTimesOne);
        const QString tail = timetext::tail5(posTimesOne);
        if (timetext::isTimeOfDay(head) && timetext::isTimeOfDay(tail))
            r.put(15, timetext::rangeBytes(head, tail, QStringLiteral("PosTimesOne")));
        else
            r.put(15, QByteArray(4, '\xFF'));

        // Two-byte prices: the first table fills bytes 19 to 34 and the second 35 to 50, so they
        // adjoin without a gap.
        for (int k = 0; k < kCardClasses; ++k)
            r.put(19 + 2 * k, enc::U16LE(enc::elementAt(cardClassPrice, k)));
        for (int k = 0; k < kCardClasses; ++k)
            r.put(35 + 2 * k, enc::U16LE(enc::elementAt(cardClassPrice2, k)));
        return r.built();
    });
}

} // namespace req
