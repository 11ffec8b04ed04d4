/*
 * Works out from a received datagram which events a control must raise and aborts when the raised
 * ones differ. rowOf picks the table row by reply code and mode; it may return null, so callers
 * test it before passing the row to expectedOfRow. There the status chooses between the row's
 * event, EventError and nothing, and fieldValue decodes each argument through Fields. A field that
 * cannot be read travels up as an empty optional, which is not the same as an empty event list.
 * compareEvents then checks number, order, names and arguments.
 */
#include "fuzz/ReplyCheck.h"

#include <QStringList>

#include "fuzz/FrameCheck.h"
#include "fuzz/FuzzSupport.h"
#include "protocol/Hex.h"
#include "platform/CodePage936.h"

namespace fuzz {

using replies::Field;
using replies::Kind;

namespace {

using Value = std::optional<QVariant>;

// Pads but does not cut: 7 gives "07", while a byte of 255 stays "255".
QString decimal2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Reads count numbers whose starts lie step bytes apart; one unreadable number drops the whole
// list. With count 5, step 8 and bytes 4 the numbers start at dK, dK+8 and so on to dK+32.
Value intList(const Fields &f, int at, int count, int step, int bytes)
{
    QList<int> out;
    for (int i = 0; i < count; ++i) {
        const std::optional<qint32> v = bytes == 1 ? std::optional<qint32>(f.byte(at + step * i))
                                                   : f.number(at + step * i, bytes);
        // A single byte reports a missing value as -1 inside a filled optional, so it needs its
        // own test. For wider numbers a negative value is valid data and must pass.
        if (!v || (bytes == 1 && *v < 0))
            return std::nullopt;
        out << *v;
    }
    return QVariant::fromValue(out);
}

Value dotted(const Fields &f, int at)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const int b = f.byte(at + i);
        if (b < 0)
            return std::nullopt;
        parts << QString::number(b);
    }
    return parts.join(QLatin1Char('.'));
}

// Four bytes, hour and minute of each end: 08 1E 11 00 gives "08:30~17:00". The values are not
// checked against the clock's ranges.
Value timeRange(const Fields &f, int at)
{
    int b[4];
    for (int i = 0; i < 4; ++i)
        if ((b[i] = f.byte(at + i)) < 0)
            return std::nullopt;
    return decimal2(b[0]) + QLatin1Char(':') + decimal2(b[1]) + QLatin1Char('~') + decimal2(b[2])
        + QLatin1Char(':') + decimal2(b[3]);
}

// A validity date: no year, month, day, hour or minute at the begin date means no period.
Value lifeDate(const Fields &f, int begin, int which)
{
    // The test reads the begin date even when the end date is wanted, so without a period both
    // ends show the same placeholder. The sixth byte, the seconds, takes no part in it.
    bool none = true;
    for (int i = 0; i < 5; ++i) {
        const int b = f.byte(begin + i);
        if (b < 0)
            return std::nullopt;
        none = none && b == 0;
    }
    if (none)
        return QStringLiteral("0000-00-00 00:00");
    const std::optional<QString> d = f.date(which);
    return d ? Value(*d) : std::nullopt;
}

// Up to n bytes up to the first 00 or the first pair that is no byte.
Value name(const Fields &f, int at, int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const int b = f.byte(at + i);
        if (b <= 0)
            break;
        bytes.append(char(b));
    }
    // An unreadable first byte ends in an empty name, not an empty optional, so a missing name
    // does not suppress the event.
    return cp936::toUnicode(bytes);
}

Value countedBytes(const Fields &f, int at, int countAt)
{
    const int count = f.byte(countAt);
    // A count of zero is treated like an unreadable one: no value, and so no event.
    if (count <= 0)
        return std::nullopt;
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const int b = f.byte(at + i);
        if (b < 0)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

Value memoryData(const Fields &f, int at, int lengthAt)
{
    const std::optional<qint32> length = f.number(lengthAt, 4);
    // The bound keeps twice the length below 2^31. Data shorter than announced is no failure, as
    // chars cuts it at the end.
    if (!length || *length < 0 || *length >= (1 << 30))
        return std::nullopt;
    return f.chars(at, 2 * qint64(*length));
}

// Turns one table entry into the argument the event must carry. Numeric kinds fail on a missing or
// malformed byte, while kinds built on chars take the characters unchecked and shrink to shorter
// or empty text at the end of the frame.
Value fieldValue(const Fields &f, const Field &field)
{
    const int at = field.at;
    switch (field.kind) {
    case Kind::U8: {
        const int b = f.byte(at);
        return b < 0 ? std::nullopt : Value(b);
    }
    case Kind::U16:
    case Kind::S32: {
        const std::optional<qint32> v = f.number(at, field.kind == Kind::U16 ? 2 : 4);
        return v ? Value(int(*v)) : std::nullopt;
    }
    case Kind::Zero:
        return 0;
    case Kind::Byte: {
        const int b = f.byte(at);
        return b < 0 ? std::nullopt : Value(QVariant::fromValue(quint8(b)));
    }
    case Kind::Hex:
        return f.chars(at, 2 * field.n);
    case Kind::Date6: {
        const std::optional<QString> d = f.date(at);
        return d ? Value(*d) : std::nullopt;
    }
    case Kind::Dotted:
        return dotted(f, at);
    case Kind::Prefixed:
        return QStringLiteral("&h") + f.chars(at, 2);
    case Kind::TimeRange:
        return timeRange(f, at);
    case Kind::Name:
        return name(f, at, field.n);
    case Kind::LifeBegin:
        return lifeDate(f, at, at);
    case Kind::LifeEnd:
        return lifeDate(f, at, field.at2);
    // Pairs are joined as they stand: 1A 2B 3C gives "1A-2B-3C". A pair beyond the end adds an
    // empty part, so its dash remains.
    case Kind::Joined: {
        QStringList parts;
        for (int k = at; k < at + field.n; ++k)
            parts << f.chars(k, 2);
        return parts.join(QLatin1Char('-'));
    }
    // The byte at at2 counts items of n bytes each: n = 2 and a count of 3 take 12 characters. A
    // count of 0 gives an empty text, not a failure.
    case Kind::HexCount: {
        const int count = f.byte(field.at2);
        return count < 0 ? std::nullopt : Value(f.chars(at, 2 * qint64(field.n) * count));
    }
    case Kind::MemoryData:
        return memoryData(f, at, field.at2);
    case Kind::Literal:
        return QString::fromLatin1(field.text);
    case Kind::Bytes:
        return countedBytes(f, at, field.at2);
    case Kind::Classes32:
        return intList(f, at, 8, 4, 4);
    case Kind::Classes16:
        return intList(f, at, 8, 2, 2);
    case Kind::FiveS32:
        return intList(f, at, 5, field.at2, 4);
    case Kind::FiveU8:
        return intList(f, at, 5, field.at2, 1);
    // Five texts of n bytes each, their starts at2 bytes apart; a text beyond the end is empty, so
    // the list keeps five entries.
    case Kind::FiveHex: {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << f.chars(at + field.at2 * i, 2 * field.n);
        return texts;
    }
    }
    return std::nullopt;
}

// A failure's text of a value: numbers in decimal, texts as they are.
QString textOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<int>())
        return QString::number(v.toInt());
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString();
    return {};
}

// Whether the status makes the row raise its event, its EventError or nothing.
enum class Outcome { Event, Error, Nothing };

// FF is tested before the row's own rule, so it raises the event for every row. The comparison is
// on text: a lower-case "ff" or a cut status falls through to that rule.
Outcome outcome(const replies::ReplyRow &row, const QString &status)
{
    if (status == QLatin1String("FF"))
        return Outcome::Event;
    switch (row.other) {
    case replies::Other::Error:
        return Outcome::Error;
    case replies::Other::Always:
        return Outcome::Event;
    case replies::Other::F0Too:
        return status == QLatin1String("F0") ? Outcome::Event : Outcome::Nothing;
    case replies::Other::Ignored:
        break;
    }
    return Outcome::Nothing;
}

std::optional<Event> errorOf(const Fields &f, const replies::ReplyRow &row)
{
    // These arguments do not appear in the EventError, yet they must be readable: one that fails
    // suppresses the error event as well.
    for (int i = 0; i < row.readFirst; ++i)
        if (!fieldValue(f, row.args.at[i]))
            return std::nullopt;
    const Value detail = fieldValue(f, row.failure.detail);
    if (!detail)
        return std::nullopt;
    QStringList parts;
    for (int i = 0; i < row.failure.description.size; ++i) {
        const Value v = fieldValue(f, row.failure.description.at[i]);
        if (!v)
            return std::nullopt;
        parts << textOf(*v);
    }
    // Argument order is fixed: code, name, detail, then the description values joined by commas.
    return Event{"EventError",
                 {int(row.code), QString::fromLatin1(row.failure.name), textOf(*detail),
                  parts.join(QLatin1Char(','))}};
}

// Each argument is shown with its type name, so the number 5 and the text "5" can be told apart in
// a failure message.
QString describe(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events) {
        QStringList args;
        for (const QVariant &v : e.args)
            args << QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()),
                                                 v.canConvert<QString>() ? v.toString()
                                                 : v.canConvert<QStringList>() ? v.toStringList().join(QLatin1Char('|'))
                                                                               : QStringLiteral("?"));
        out << QString::fromLatin1(e.name) + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return out.join(QStringLiteral("; "));
}

} // namespace

// ---- fields ----

int Fields::byteAtChar(qsizetype i) const
{
    // Both digits must lie inside the range, so a single character left at the end counts as
    // missing.
    if (i < m_begin || i + 2 > m_end)
        return -1;
    const int hi = phex::digit(QLatin1Char(m_text.at(i)));
    const int lo = phex::digit(QLatin1Char(m_text.at(i + 1)));
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

int Fields::byte(int k) const
{
    return byteAtChar(m_origin + 2 * qsizetype(k));
}

std::optional<qint32> Fields::number(int k, int bytes) const
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int b = byte(k + i);
        if (b < 0)
            return std::nullopt;
        // Byte i moves up by 8 * i bits: 34 12 gives 4660. Two bytes stay within 0..65535, while
        // four bytes FF give -1 through the conversion to qint32.
        v |= quint32(b) << (8 * i);
    }
    return qint32(v);
}

QString Fields::chars(int k, qint64 count) const
{
    const qint64 i = m_origin + 2 * qint64(k);
    // A start outside the range or a count below 1 gives an empty text. Otherwise the count is cut
    // at m_end, which may leave half a pair.
    if (i < m_begin || i >= m_end || count <= 0)
        return {};
    return QString::fromLatin1(m_text.mid(qsizetype(i), qsizetype(qMin<qint64>(count, m_end - i))));
}

std::optional<QString> Fields::date(int k) const
{
    std::array<int, 6> v{};
    // Only readability is checked, not the calendar: 18 0C 1F 17 3B 00 gives "2024-12-31
    // 23:59:00", and a month of 0 passes as "00".
    for (int i = 0; i < 6; ++i)
        if ((v[i] = byte(k + i)) < 0)
            return std::nullopt;
    return dateText(v);
}

std::optional<qint32> Fields::lastU16() const
{
    // In a range of fewer than four characters this start falls before m_begin, so the read gives
    // -1 and the result is empty.
    const int low = byteAtChar(m_end - 4);
    const int high = byteAtChar(m_end - 2);
    if (low < 0 || high < 0)
        return std::nullopt;
    return low + 256 * high;
}

QString dateText(const std::array<int, 6> &v)
{
    return QString::number(2000 + v[0]).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + decimal2(v[1]) + QLatin1Char('-') + decimal2(v[2]) + QLatin1Char(' ') + decimal2(v[3])
        + QLatin1Char(':') + decimal2(v[4]) + QLatin1Char(':') + decimal2(v[5]);
}

// ---- replies ----

QString Reply::part(int at, int count) const
{
    // Both ends are clamped to the payload, so a short reply yields a cut or empty part. rowOf
    // relies on this to turn away a cut code by its size.
    const qsizetype begin = qMin(payloadBegin + at, payloadEnd);
    const qsizetype end = qMin(begin + count, payloadEnd);
    return QString::fromLatin1(text.mid(begin, end - begin));
}

const replies::ReplyRow *rowOf(std::span<const replies::ReplyRow> table, const Reply &reply, bool vemra)
{
    // Compared as text: lower-case digits match nothing.
    const QString code = reply.code();
    const std::optional<int> value = code.size() == 2 && code == code.toUpper() ? hexNumber(code) : std::nullopt;
    if (!value)
        return nullptr;
    // The first match wins, so row order matters if two rows share a code and both fit the mode.
    for (const replies::ReplyRow &row : table)
        if (row.code == *value && (row.mode == replies::Mode::Any || (row.mode == replies::Mode::Vemra) == vemra))
            return &row;
    return nullptr;
}

std::optional<QList<Event>> expectedOfRow(const Reply &reply, const replies::ReplyRow &row)
{
    // Fields keeps a reference to the reply's text, so the reply must outlive it. This view is
    // bounded by the whole text, not by the payload's end.
    const Fields f = reply.whole();
    switch (outcome(row, reply.status())) {
    case Outcome::Nothing:
        return QList<Event>();
    case Outcome::Error: {
        const std::optional<Event> e = errorOf(f, row);
        return e ? std::optional(QList<Event>{*e}) : std::nullopt;
    }
    case Outcome::Event:
        break;
    }
    Event e{row.event().name(), {}};
    // One unreadable argument drops the event altogether; it is not expected with fewer arguments.
    for (int i = 0; i < row.args.size; ++i) {
        const Value v = fieldValue(f, row.args.at[i]);
        if (!v)
            return std::nullopt;
        e.args << *v;
    }
    return QList<Event>{e};
}

void compareEvents(const QList<EventLog::Entry> &raised, const QList<Event> &expected, const QByteArray &datagram)
{
    QList<Event> got;
    for (const EventLog::Entry &e : raised)
        if (e.name != "EventDebugMe")
            got << Event{e.name, e.args};
    // Equal sizes are established before indexing, here for the events and below for the
    // arguments; once same is false both loops stop. The order of events counts as well.
    bool same = got.size() == expected.size();
    for (qsizetype i = 0; same && i < got.size(); ++i) {
        same = got[i].name == expected[i].name && got[i].args.size() == expected[i].args.size();
        for (qsizetype a = 0; same && a < got[i].args.size(); ++a)
            same = got[i].args[a] == expected[i].args[a];
    }
    // One arg call fills all three places at once, so a percent sign followed by a digit in the
    // datagram or an argument is not replaced in turn.
    FUZZ_REQUIRE(same, QStringLiteral("datagram %1\n  raised   %2\n  expected %3")
                           .arg(QString::fromLatin1(datagram.left(400)), describe(got), describe(expected)));
}

} // namespace fuzz
