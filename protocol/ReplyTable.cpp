#include "protocol/ReplyTable.h"

#include "platform/CodePage936.h"
#include "protocol/Hex.h"

namespace replies {

namespace {

using wire::ConversionError;
using wire::FrameReader;

constexpr int kCardClasses = 8;
constexpr int kBlockCards = 5;

QString atLeastTwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Start and end of dK..dK+3 as hh:mm~hh:mm, whatever separator the request used.
QString timeRangeText(const FrameReader &r, int k)
{
    return atLeastTwoDigits(r.byte(k)) + QLatin1Char(':') + atLeastTwoDigits(r.byte(k + 1))
        + QLatin1Char('~') + atLeastTwoDigits(r.byte(k + 2)) + QLatin1Char(':')
        + atLeastTwoDigits(r.byte(k + 3));
}

// A name the terminal echoes: up to maxBytes bytes from dK, ended by the first 00, by the
// end of the text or by characters that are no byte; decoded from code page 936. A name
// never fails the reply.
QString echoedName(const FrameReader &r, int k, int maxBytes)
{
    QByteArray bytes;
    for (int i = 0; i < maxBytes; ++i) {
        const int value = r.tryByte(k + i);
        if (value <= 0)
            break;
        bytes.append(static_cast<char>(value));
    }
    return cp936::toUnicode(bytes);
}

// One date of a validity period (begin at dB, end at dE). A begin date with no year,
// month, day, hour or minute means "no period": both texts are the zero date, and nothing
// more is read.
QString lifeDate(const FrameReader &r, int b, int which)
{
    bool none = true;
    for (int i = 0; i < 5; ++i)
        none = none && r.byte(b + i) == 0;
    return none ? QStringLiteral("0000-00-00 00:00") : r.date6(which);
}

// The hex text of a count of bytes that the reply names itself.
QString countedHex(const FrameReader &r, const Field &f)
{
    if (f.kind == Kind::HexCount)
        return r.hex(f.at, f.n * r.byte(f.at2));
    // A memory read: a length whose character count cannot be a 32-bit number is no reply.
    const qint32 length = r.s32(f.at2);
    if (length < 0 || length >= (1 << 30))
        throw ConversionError();
    return r.hex(f.at, length);
}

QByteArray countedBytes(const FrameReader &r, const Field &f)
{
    // A pass-through that read nothing raises no event: the array is never made empty.
    const int count = r.byte(f.at2);
    if (count == 0)
        throw ConversionError();
    QByteArray data(count, '\0');
    for (int i = 0; i < count; ++i)
        data[i] = char(r.byte(f.at + i));
    return data;
}

QList<int> intList(const FrameReader &r, const Field &f)
{
    QList<int> values;
    switch (f.kind) {
    case Kind::Classes32:
        for (int c = 0; c < kCardClasses; ++c)
            values.append(r.s32(f.at + 4 * c));
        break;
    case Kind::Classes16:
        for (int c = 0; c < kCardClasses; ++c)
            values.append(r.u16(f.at + 2 * c));
        break;
    case Kind::FiveS32:
        for (int i = 0; i < kBlockCards; ++i)
            values.append(r.s32(f.at + f.at2 * i));
        break;
    default:
        for (int i = 0; i < kBlockCards; ++i)
            values.append(r.byte(f.at + f.at2 * i));
        break;
    }
    return values;
}

QString text(const FrameReader &r, const Field &f)
{
    switch (f.kind) {
    case Kind::Hex:
        return r.hex(f.at, f.n);
    case Kind::Date6:
        return r.date6(f.at);
    case Kind::Dotted:
        return r.dotted(f.at);
    case Kind::Prefixed:
        return QStringLiteral("&h") + r.hex(f.at);
    case Kind::TimeRange:
        return timeRangeText(r, f.at);
    case Kind::Name:
        return echoedName(r, f.at, f.n);
    case Kind::LifeBegin:
        return lifeDate(r, f.at, f.at);
    case Kind::LifeEnd:
        return lifeDate(r, f.at, f.at2);
    case Kind::Joined: {
        QStringList parts;
        for (int k = f.at; k < f.at + f.n; ++k)
            parts << r.hex(k);
        return parts.join(QLatin1Char('-'));
    }
    case Kind::HexCount:
    case Kind::MemoryData:
        return countedHex(r, f);
    default:
        return QString::fromLatin1(f.text);
    }
}

Value read(const FrameReader &r, const Field &f)
{
    switch (f.kind) {
    case Kind::U8:
        return r.byte(f.at);
    case Kind::U16:
        return r.u16(f.at);
    case Kind::S32:
        return r.s32(f.at);
    case Kind::Zero:
        return 0;
    case Kind::Byte:
        return quint8(r.byte(f.at));
    case Kind::Bytes:
        return countedBytes(r, f);
    case Kind::FiveHex: {
        QStringList texts;
        for (int i = 0; i < kBlockCards; ++i)
            texts.append(r.hex(f.at + f.at2 * i, f.n));
        return texts;
    }
    default:
        return valueIndex(f.kind) == 4 ? Value(intList(r, f)) : Value(text(r, f));
    }
}

QString textOf(const Value &v)
{
    if (const int *number = std::get_if<int>(&v))
        return QString::number(*number);
    if (const QString *s = std::get_if<QString>(&v))
        return *s;
    return {};
}

// The code as a value when it is exactly two upper-case hex digits; -1 otherwise.
int upperCaseCode(QLatin1StringView code)
{
    if (code.size() != 2)
        return -1;
    const auto upper = [](QLatin1Char c) { return c.unicode() < 'a'; };
    const int v = phex::byteAt(code, 0);
    return v >= 0 && upper(code.at(0)) && upper(code.at(1)) ? v : -1;
}

} // namespace

Values decode(const wire::ReceivedFrame &frame, const Args &args, int count)
{
    const FrameReader r = frame.fields();
    Values v;
    v.size = count < 0 ? args.size : qMin(count, args.size);
    for (int i = 0; i < v.size; ++i)
        v.at[i] = read(r, args.at[i]);
    return v;
}

const ReplyRow *find(std::span<const ReplyRow> table, const wire::ReceivedFrame &frame, bool vemra)
{
    const int code = upperCaseCode(frame.code());
    if (code < 0)
        return nullptr;
    for (const ReplyRow &row : table) {
        if (row.code == code
            && (row.mode == Mode::Any || (row.mode == Mode::Vemra) == vemra))
            return &row;
    }
    return nullptr;
}

Outcome outcomeOf(const ReplyRow &row, const wire::ReceivedFrame &frame)
{
    if (frame.statusIs("FF"))
        return Outcome::Event;
    switch (row.other) {
    case Other::Error:
        return Outcome::Error;
    case Other::Always:
        return Outcome::Event;
    case Other::F0Too:
        return frame.statusIs("F0") ? Outcome::Event : Outcome::Nothing;
    case Other::Ignored:
        break;
    }
    return Outcome::Nothing;
}

ErrorArgs failureOf(const wire::ReceivedFrame &frame, const ReplyRow &row)
{
    // Fields read before the status test fail a failure reply too.
    decode(frame, row.args, row.readFirst);
    const FrameReader r = frame.fields();
    const Failure &f = row.failure;
    QStringList parts;
    for (int i = 0; i < f.description.size; ++i)
        parts << textOf(read(r, f.description.at[i]));
    return {row.code, QString::fromLatin1(f.name), textOf(read(r, f.detail)),
            parts.join(QLatin1Char(','))};
}

} // namespace replies
