#include "protocol/requests/PosRequests.h"

#include "protocol/requests/TimeZoneRequests.h"

namespace req {

namespace {

constexpr int kCardClasses = 8;
constexpr int kLongestDisplayName = 40;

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

} // namespace

BuiltRequest SetPosWorkMode(const QString &mac, int workMode)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA0, 14);
    r.put(10, enc::U32LE(workMode));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosCardClass(const QString &mac, int lngCardClass)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA1, 14);
    r.put(10, enc::ID32(lngCardClass));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosLimitInCard(const QString &mac, const QString &strLimitInCard)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA2, 14);
    r.put(10, enc::HexBytes(strLimitInCard, 4));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosParameter(const QString &mac, int payMax, int todayAllPayMax, int sysReserved2,
                             int sysReserved3)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA3, 26);
    r.put(10, enc::U32LE(payMax));
    r.put(14, enc::U32LE(todayAllPayMax));
    r.put(18, u16Slot(sysReserved2));
    r.put(22, u16Slot(sysReserved3));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosTimesPrice(const QString &mac, int posTimePriceA, int posTimePriceB,
                              int posTimePriceC, int posTimePriceD)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA4, 26);
    r.put(10, u16Slot(posTimePriceA));
    r.put(14, u16Slot(posTimePriceB));
    r.put(18, u16Slot(posTimePriceC));
    r.put(22, u16Slot(posTimePriceD));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosNumberNamePrice(const QString &mac, int number, int price,
                                   const QString &strName)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA8, 18);
    r.put(10, enc::U16LE(number));
    r.put(15, enc::U16LE(price));
    r.putVariableText(17, strName);
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest ClearPosNumberList(const QString &mac, int listBlock)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, 0xA9, 11);
    r.put(10, enc::U8(listBlock));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosSubsidyParameter(const QString &mac, int subsidy2Self, int subsidySector,
                                    int subsidyDay, int subsidyDayCLS, int payMax,
                                    int todayAllPayMax, int cardedInterval,
                                    const QList<int> &cardClassSubsidyMoney)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    requireClasses(cardClassSubsidyMoney, "CardClassSubsidyMoney");
    enc::Request r(mac, 0xAA, 58);
    r.put(10, enc::U8(subsidy2Self));
    r.put(11, enc::U8(subsidySector));
    r.put(12, enc::U8(subsidyDay));
    r.put(13, enc::U8(subsidyDayCLS));
    r.put(14, enc::U32LE(payMax));
    r.put(18, enc::U32LE(todayAllPayMax));
    r.put(22, enc::U32LE(cardedInterval));
    for (int k = 0; k < kCardClasses; ++k)
        r.put(26 + 4 * k, enc::U32LE(enc::elementAt(cardClassSubsidyMoney, k)));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosParameterNew(const QString &mac, int posSelfOrSubsidy, int checkPosLife,
                                int checkPosPW, int sysReserved1, int payMax,
                                int todayAllPayCountsMax, int cardedInterval,
                                const QList<int> &cardClassTodayAllPayMax)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    requireClasses(cardClassTodayAllPayMax, "CardClassTodayAllPayMax");
    enc::Request r(mac, 0xAB, 58);
    r.put(10, enc::U8(posSelfOrSubsidy));
    r.put(11, enc::U8(checkPosLife));
    r.put(12, enc::U8(checkPosPW));
    r.put(13, enc::U8(sysReserved1));
    r.put(14, enc::U32LE(payMax));
    r.put(18, enc::ID32(todayAllPayCountsMax));
    r.put(22, enc::U32LE(cardedInterval));
    for (int k = 0; k < kCardClasses; ++k)
        r.put(26 + 4 * k, enc::U32LE(enc::elementAt(cardClassTodayAllPayMax, k)));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest SetPosTimeCardClassParameter(const QString &mac, int posTimesIndex,
                                          const QString &displayName,
                                          const QString &posTimesOne,
                                          const QList<int> &cardClassPrice,
                                          const QList<int> &cardClassPrice2)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    requireClasses(cardClassPrice, "CardClassPrice");
    requireClasses(cardClassPrice2, "CardClassPrice2");
    enc::Request r(mac, 0xAC, 51);
    r.put(10, enc::U8(posTimesIndex));

    // The terminal shows four bytes; a name cut there may end in half a character.
    const QByteArray name = enc::AnsiText(displayName);
    if (name.size() > kLongestDisplayName)
        throw CallError(CallError::IndexOutOfRange,
                        QStringLiteral("DisplayName is %1 bytes long, at most 40 are taken")
                            .arg(name.size()));
    r.put(11, name.left(4));

    const QString head = timetext::head5(posTimesOne);
    const QString tail = timetext::tail5(posTimesOne);
    if (timetext::isTimeOfDay(head) && timetext::isTimeOfDay(tail))
        r.put(15, timetext::rangeBytes(head, tail, QStringLiteral("PosTimesOne")));
    else
        r.put(15, QByteArray(4, '\xFF'));

    for (int k = 0; k < kCardClasses; ++k)
        r.put(19 + 2 * k, enc::U16LE(enc::elementAt(cardClassPrice, k)));
    for (int k = 0; k < kCardClasses; ++k)
        r.put(35 + 2 * k, enc::U16LE(enc::elementAt(cardClassPrice2, k)));
    return BuiltRequest::ok(r.bytes());
}

} // namespace req
