#include "protocol/requests/SingleCardRequests.h"

#include "protocol/Hex.h"

namespace {

const QString kDateTimeBError = QStringLiteral("strDateTimeB Format Error\uFF01");
const QString kDateTimeEError = QStringLiteral("strDateTimeE Format Error\uFF01");

constexpr quint8 kGetCardCounts = 0x50;
constexpr quint8 kAddCardToChannelNo = 0x51;
constexpr quint8 kEditCardAtChannelNo = 0x52;
constexpr quint8 kGetCardAtChannelNo = 0x53;
constexpr quint8 kClearCards = 0x54;
constexpr quint8 kSetCardLife = 0x55;
constexpr quint8 kSetCardLifeBolto = 0x56;
constexpr quint8 kDelTheCard = 0x59;

[[noreturn]] void typeMismatch() { throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw CallError(CallError::Overflow, QStringLiteral("Overflow")); }

// Fields in byte order, so that the first field that cannot be converted is the one reported.
BuiltRequest oneChannelCard(const QString &mac, quint8 code, int ChannelNo, int CardID,
                            const QString &PurviewTimes, quint8 (*readTimes)(const QString &),
                            int Purview)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, code, 17);
    r.put(10, enc::U8(ChannelNo));
    r.put(11, enc::ID32(CardID));
    r.put(15, QByteArray(1, char(readTimes(PurviewTimes))));
    r.put(16, enc::U8(Purview));
    return BuiltRequest::ok(r.bytes());
}

// Both limits are tested as date-times; if either is none, the terminal gets twelve 00
// bytes (an open period) and no error.
QByteArray lifeDates(const QString &begin, const QString &end)
{
    try {
        return enc::Date6(begin) + enc::Date6(end);
    } catch (const CallError &) {
        return QByteArray(12, '\0');
    }
}

BuiltRequest cardLife(const QString &mac, quint8 code, int length, int CardID,
                      const QString &begin, const QString &end, const int *indexLife)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    if (begin.isEmpty())
        return BuiltRequest::error(kDateTimeBError);
    if (end.isEmpty())
        return BuiltRequest::error(kDateTimeEError);
    enc::Request r(mac, code, length);
    r.put(10, enc::ID32(CardID));
    r.put(14, lifeDates(begin, end));
    if (indexLife)
        r.put(26, enc::U8(*indexLife));
    return BuiltRequest::ok(r.bytes());
}

} // namespace

namespace cardtext {

quint8 decimalByte(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        typeMismatch();
    int value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            typeMismatch();
        // Digits keep coming after the value has left the byte: still only an overflow,
        // but no need to keep counting.
        if (value <= 255)
            value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255 || (negative && value != 0))
        overflow();
    return quint8(value);
}

quint8 hexByte(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        typeMismatch();
    int value = 0;
    for (const QChar c : t) {
        const int digit = phex::digit(c);
        if (digit < 0)
            typeMismatch();
        if (value <= 255)
            value = value * 16 + digit;
    }
    if (value > 255)
        overflow();
    return quint8(value);
}

} // namespace cardtext

namespace req {

BuiltRequest GetCardCounts(const QString &mac)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    return BuiltRequest::ok(enc::Request(mac, kGetCardCounts, 10).bytes());
}

BuiltRequest AddCardToChannelNo(const QString &mac, int ChannelNo, int CardID,
                                const QString &PurviewTimes, int Purview)
{
    // The add command takes the time-range byte as a decimal number, the edit command
    // as hexadecimal digits: hosts rely on both readings.
    return oneChannelCard(mac, kAddCardToChannelNo, ChannelNo, CardID, PurviewTimes,
                          cardtext::decimalByte, Purview);
}

BuiltRequest EditCardAtChannelNo(const QString &mac, int ChannelNo, int CardID,
                                 const QString &PurviewTimes, int Purview)
{
    return oneChannelCard(mac, kEditCardAtChannelNo, ChannelNo, CardID, PurviewTimes,
                          cardtext::hexByte, Purview);
}

BuiltRequest GetCardAtChannelNo(const QString &mac, int ChannelNo, int CardID)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, kGetCardAtChannelNo, 15);
    r.put(10, enc::U8(ChannelNo));
    r.put(11, enc::ID32(CardID));
    return BuiltRequest::ok(r.bytes());
}

BuiltRequest ClearCards(const QString &mac)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    return BuiltRequest::ok(enc::Request(mac, kClearCards, 10).bytes());
}

BuiltRequest SetCardLife(const QString &mac, int CardID, const QString &strDateTimeB,
                         const QString &strDateTimeE, int IndexLife)
{
    return cardLife(mac, kSetCardLife, 27, CardID, strDateTimeB, strDateTimeE, &IndexLife);
}

BuiltRequest SetCardLifeBolto(const QString &mac, int CardID, const QString &strDateTimeB,
                              const QString &strDateTimeE)
{
    return cardLife(mac, kSetCardLifeBolto, 26, CardID, strDateTimeB, strDateTimeE, nullptr);
}

BuiltRequest DelTheCard(const QString &mac, int CardID)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, kDelTheCard, 14);
    r.put(10, enc::ID32(CardID));
    return BuiltRequest::ok(r.bytes());
}

} // namespace req
