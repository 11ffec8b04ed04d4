/*
 * Builds the requests for single cards: adding, editing, reading and deleting a card, counting and
 * clearing cards, and setting a validity period. Add and edit share oneChannelCard and differ in
 * the cardtext parser they pass for the time-range byte; the two validity commands share cardLife.
 * Text that cannot be converted throws CallError, except for date limits, where an empty one
 * returns an error text and an unreadable one opens the period.
 */
#include "protocol/requests/SingleCardRequests.h"

#include "protocol/Hex.h"

namespace {

const QString kDateTimeBError = QStringLiteral("strDateTimeB Format Error\uFF01");
const QString kDateTimeEError = QStringLiteral("strDateTimeE Format Error\uFF01");

using commands::Cmd;
using enc::addressed;

// Marked noreturn because the parsers carry on after the test as if the text were valid.
[[noreturn]] void typeMismatch() { throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw CallError(CallError::Overflow, QStringLiteral("Overflow")); }

// Fields in byte order, so that the first field that cannot be converted is the one reported.
BuiltRequest oneChannelCard(Cmd method, const QString &mac, int ChannelNo, int CardID,
                            const QString &PurviewTimes, quint8 (*readTimes)(const QString &),
                            int Purview)
{
    return addressed(method, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(ChannelNo));
        r.put(11, enc::ID32(CardID));
        // The parser comes from the caller: "12" becomes 12 for the add command and 18 for the
        // edit command.
        r.put(15, QByteArray(1, char(readTimes(PurviewTimes))));
        return r.put(16, enc::U8(Purview)).built();
    });
}

// Both limits are tested as date-times; if either is none, the terminal gets twelve 00
// bytes (an open period) and no error.
QByteArray lifeDates(const QString &begin, const QString &end)
{
    // One try covers both dates, so a single unreadable limit discards the readable one too and no
    // half-open period is sent.
    try {
        return enc::Date6(begin) + enc::Date6(end);
    } catch (const CallError &) {
        return QByteArray(12, '\0');
    }
}

// indexLife is null for the command without an index byte. Otherwise the byte goes to 26, right
// behind the twelve date bytes that start at 14.
BuiltRequest cardLife(Cmd method, const QString &mac, int CardID, const QString &begin,
                      const QString &end, const int *indexLife)
{
    return addressed(method, mac, [&](auto request) {
        // Only a wholly empty text is refused here. A text of blanks goes on to lifeDates and is
        // judged there as a date.
        if (begin.isEmpty())
            return BuiltRequest::error(kDateTimeBError);
        if (end.isEmpty())
            return BuiltRequest::error(kDateTimeEError);
        enc::Request r = request();
        r.put(10, enc::ID32(CardID));
        r.put(14, lifeDates(begin, end));
        if (indexLife)
            r.put(26, enc::U8(*indexLife));
        return r.built();
    });
}

} // namespace

namespace cardtext {

quint8 decimalByte(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    // One sign at most is skipped; a second one meets the digit test below and is a type mismatch.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        typeMismatch();
    int value = 0;
    // The scan runs to the end even after the value is too large, so "999x" is a type mismatch and
    // not an overflow. Counting stops above 255, which keeps value at 2559 or less.
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            typeMismatch();
        // Digits keep coming after the value has left the byte: still only an overflow,
        // but no need to keep counting.
        if (value <= 255)
            value = value * 10 + (c.unicode() - u'0');
    }
    // "-0" is accepted as 0, while "-1" overflows.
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
        // Leading zeros cost nothing: "000F" is 15. "1FF" runs 1, 31, 511 and then overflows
        // below; further digits are still checked but no longer added.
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
    return enc::headerOnly(Cmd::GetCardCounts, mac);
}

BuiltRequest AddCardToChannelNo(const QString &mac, int ChannelNo, int CardID,
                                const QString &PurviewTimes, int Purview)
{
    // The add command takes the time-range byte as a decimal number, the edit command
    // as hexadecimal digits: hosts rely on both readings.
    return oneChannelCard(Cmd::AddCardToChannelNo, mac, ChannelNo, CardID, PurviewTimes,
                          cardtext::decimalByte, Purview);
}

BuiltRequest EditCardAtChannelNo(const QString &mac, int ChannelNo, int CardID,
                                 const QString &PurviewTimes, int Purview)
{
    return oneChannelCard(Cmd::EditCardAtChannelNo, mac, ChannelNo, CardID, PurviewTimes,
                          cardtext::hexByte, Purview);
}

// The same channel and card offsets as in oneChannelCard, 10 and 11, without the time-range and
// purview bytes.
BuiltRequest GetCardAtChannelNo(const QString &mac, int ChannelNo, int CardID)
{
    return addressed(Cmd::GetCardAtChannelNo, mac, [&](auto request) {
        return request().put(10, enc::U8(ChannelNo)).put(11, enc::ID32(CardID)).built();
    });
}

BuiltRequest ClearCards(const QString &mac)
{
    return enc::headerOnly(Cmd::ClearCards, mac);
}

BuiltRequest SetCardLife(const QString &mac, int CardID, const QString &strDateTimeB,
                         const QString &strDateTimeE, int IndexLife)
{
    // The pointer to the parameter is used within this call only, while IndexLife still exists.
    return cardLife(Cmd::SetCardLife, mac, CardID, strDateTimeB, strDateTimeE, &IndexLife);
}

BuiltRequest SetCardLifeBolto(const QString &mac, int CardID, const QString &strDateTimeB,
                              const QString &strDateTimeE)
{
    return cardLife(Cmd::SetCardLifeBolto, mac, CardID, strDateTimeB, strDateTimeE, nullptr);
}

// Carries no channel, so the card number moves up to offset 10.
BuiltRequest DelTheCard(const QString &mac, int CardID)
{
    return addressed(Cmd::DelTheCard, mac,
                     [&](auto request) { return request().put(10, enc::ID32(CardID)).built(); });
}

} // namespace req
