/*
 * Builds the requests for time ranges, groups of ranges and holidays, turning their texts into
 * binary bytes. The timetext helpers parse numbers and times; the three table commands split a
 * comma-separated text, walk exactly 64 entries and write each to a slot worked out from its
 * index. A skipped entry leaves its slot as the fresh request had it, so later entries keep their
 * places. Depending on the table, a bad entry is either skipped or fails the whole call with
 * CallError.
 */
#include "protocol/requests/TimeZoneRequests.h"

#include <QStringList>

#include "protocol/FrameText.h"

namespace req {

namespace timetext {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives wrong
// values.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

} // namespace

// Strict reading: a sign, a blank or an empty text is a type mismatch. The argument what names the
// field or entry in the error text.
quint8 byteNumber(const QString &text, const QString &what)
{
    if (!allDigits(text))
        throw CallError(CallError::TypeMismatch,
                        QStringLiteral("%1: \"%2\" is not a number").arg(what, text));
    int value = 0;
    for (QChar c : text) {
        // "300" runs 3, 30, 300 and throws at the third digit; "007" is 7.
        value = value * 10 + (c.unicode() - '0');
        if (value > 255) // stop before a long run of digits can grow the value further
            throw CallError(CallError::Overflow,
                            QStringLiteral("%1: %2 is outside 0..255").arg(what, text));
    }
    return static_cast<quint8>(value);
}

// Yields 0 to 99; hour and minute limits are tested by isTimeOfDay, not here.
quint8 twoDigits(const QString &digits, const QString &what)
{
    if (digits.size() != 2 || !allDigits(digits))
        throw CallError(CallError::TypeMismatch,
                        QStringLiteral("%1: \"%2\" is not a two-digit number").arg(what, digits));
    return static_cast<quint8>((digits[0].unicode() - '0') * 10 + (digits[1].unicode() - '0'));
}

bool isTimeOfDay(const QString &text)
{
    // The colon must follow one or two characters, so "8:05" and "08:5" are times, while ":30" and
    // "24:00" are not.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2)
        return false;
    const QString hour = text.left(colon);
    const QString minute = text.mid(colon + 1);
    if (minute.isEmpty() || minute.size() > 2 || !allDigits(hour) || !allDigits(minute))
        return false;
    return hour.toInt() <= 23 && minute.toInt() <= 59;
}

// Together they cut a range into its halves: "08:30-17:00" gives "08:30" and "17:00", whatever
// stands between. A text of five characters or fewer comes back whole from both.
QString head5(const QString &text) { return text.left(5); }
QString tail5(const QString &text) { return text.right(5); }

// Reads the first and last two characters of each half and does not look at the separator. "08:30"
// and "17:00" give the bytes 8, 30, 17, 0.
QByteArray rangeBytes(const QString &head, const QString &tail, const QString &what)
{
    QByteArray bytes(4, '\0');
    bytes[0] = static_cast<char>(twoDigits(head.left(2), what));
    bytes[1] = static_cast<char>(twoDigits(head.right(2), what));
    bytes[2] = static_cast<char>(twoDigits(tail.left(2), what));
    bytes[3] = static_cast<char>(twoDigits(tail.right(2), what));
    return bytes;
}

} // namespace timetext

namespace {

using commands::Cmd;
using enc::addressed;

// Entries past the 64th are neither read nor reported.
constexpr int kEntries = 64;

// A table text's parts: split at every ",", empty parts kept, nothing trimmed.
QStringList tableParts(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// Entry k; a text with fewer entries fails the call when the entry is reached.
const QString &partAt(const QStringList &parts, int k, const QString &what)
{
    // Tested entry by entry, so a bad entry near the front is reported before the table is found
    // to be short.
    if (k >= parts.size())
        throw CallError(CallError::IndexOutOfRange,
                        QStringLiteral("%1 holds %2 entries, 64 are needed")
                            .arg(what)
                            .arg(parts.size()));
    return parts[k];
}

BuiltRequest channelRequest(Cmd method, const QString &mac, int channelNo, int timesIndex)
{
    return addressed(method, mac, [&](auto request) {
        return request().put(10, enc::U8(channelNo)).put(11, enc::U8(timesIndex)).built();
    });
}

} // namespace

BuiltRequest AddTimesToChannelNo(const QString &mac, int channelNo, int timesIndex,
                                 const QString &oneTimes)
{
    // Unlike SetTimesRange, a text that does not convert fails the call here; nothing is skipped.
    return addressed(Cmd::AddTimesToChannelNo, mac, [&](auto request) {
        return request()
            .put(10, enc::U8(channelNo))
            .put(11, enc::U8(timesIndex))
            .put(12, timetext::rangeBytes(timetext::head5(oneTimes), timetext::tail5(oneTimes),
                                          QStringLiteral("OneTimes")))
            .built();
    });
}

BuiltRequest GetTimesAtChannelNo(const QString &mac, int channelNo, int timesIndex)
{
    return channelRequest(Cmd::GetTimesAtChannelNo, mac, channelNo, timesIndex);
}

BuiltRequest DelTheTimesAtChannelNo(const QString &mac, int channelNo, int timesIndex)
{
    return channelRequest(Cmd::DelTheTimesAtChannelNo, mac, channelNo, timesIndex);
}

BuiltRequest SetTimesRange(const QString &mac, int timesIndex, const QString &times64)
{
    return addressed(Cmd::SetTimesRange, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(timesIndex));
        const QStringList parts = tableParts(times64);
        for (int k = 0; k < kEntries; ++k) {
            const QString &part = partAt(parts, k, QStringLiteral("Times64"));
            // A half counts when it reads as a time once ":00" is put behind it, so an entry
            // that is a bare hour is a range too: its one number fills all four bytes.
            if (!part.isEmpty() && part.size() <= 2
                && timetext::isTimeOfDay(part + QLatin1String(":00"))) {
                // "8" gives four bytes of 8. The test above has already limited the number to 0 to
                // 23, so this conversion does not throw.
                const quint8 hour =
                    timetext::byteNumber(part, QStringLiteral("Times64 entry %1").arg(k + 1));
                r.put(11 + 4 * k, QByteArray(4, static_cast<char>(hour)));
                continue;
            }
            const QString head = timetext::head5(part);
            const QString tail = timetext::tail5(part);
            // An entry that is no range is switched off rather than refused.
            if (!timetext::isTimeOfDay(head) || !timetext::isTimeOfDay(tail))
                continue;
            // Four bytes per entry: entry 1 fills 11 to 14 and entry 64 fills 263 to 266.
            r.put(11 + 4 * k,
                  timetext::rangeBytes(head, tail, QStringLiteral("Times64 entry %1").arg(k + 1)));
        }
        return r.built();
    });
}

BuiltRequest SetTimesGroup(const QString &mac, int groupIndex, const QString &timesGroup8x8)
{
    return addressed(Cmd::SetTimesGroup, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(groupIndex));
        const QStringList parts = tableParts(timesGroup8x8);
        for (int k = 0; k < kEntries; ++k) {
            const QString &part = partAt(parts, k, QStringLiteral("TimesGroup8x8"));
            // An empty entry is skipped, but one holding a blank is not: nothing is trimmed, so "
            // 5" is a type mismatch.
            if (part.isEmpty())
                continue;
            const quint8 value =
                timetext::byteNumber(part, QStringLiteral("TimesGroup8x8 entry %1").arg(k + 1));
            // One byte per entry here, so the table takes offsets 11 to 74.
            r.put(11 + k, QByteArray(1, static_cast<char>(value)));
        }
        return r.built();
    });
}

BuiltRequest SetHolidays(const QString &mac, int holidayIndex, const QString &holidays64)
{
    return addressed(Cmd::SetHolidays, mac, [&](auto request) {
        enc::Request r = request();
        r.put(10, enc::U8(holidayIndex));
        const QStringList parts = tableParts(holidays64);
        for (int k = 0; k < kEntries; ++k) {
            const QString &part = partAt(parts, k, QStringLiteral("Holidays64"));
            // A lone "|" is the unused entry. An empty one is not: it splits into a single piece
            // and fails below.
            if (part == QLatin1String("|"))
                continue;
            const QString what = QStringLiteral("Holidays64 entry %1").arg(k + 1);
            const QStringList pieces = part.split(QLatin1Char('|'));
            if (pieces.size() < 2)
                throw CallError(CallError::IndexOutOfRange,
                                QStringLiteral("%1: \"%2\" holds no \"|\"").arg(what, part));
            // The number is looked at before the date, so an entry with a blank number is skipped
            // whatever its date says. Pieces after a second "|" are ignored.
            const QString number = TrimBlanks(pieces[1]);
            if (number.isEmpty())
                continue;
            const QStringList date = pieces[0].split(QLatin1Char('-'));
            if (date.size() < 3)
                throw CallError(CallError::IndexOutOfRange,
                                QStringLiteral("%1: \"%2\" is not year-month-day").arg(what, pieces[0]));
            // "24-5-1|3" gives the bytes 24, 5, 1, 3. The year has to fit one byte, so "2024"
            // overflows; parts after the third are ignored.
            QByteArray bytes(4, '\0');
            bytes[0] = static_cast<char>(timetext::byteNumber(date[0], what));
            bytes[1] = static_cast<char>(timetext::byteNumber(date[1], what));
            bytes[2] = static_cast<char>(timetext::byteNumber(date[2], what));
            bytes[3] = static_cast<char>(timetext::byteNumber(number, what));
            r.put(11 + 4 * k, bytes);
        }
        return r.built();
    });
}

} // namespace req
