#pragma once

// Replies from tables. Each control has one table, one row per reply code (two for the
// codes whose layout the control's mode chooses): the event the reply raises and the
// layout of its arguments, what a status other than "FF" does, and the strErrName,
// strErrST and Description of its EventError.
//
// A row is made by row<&Control::Event>(code, rule, args, failure). The layout is checked
// against the event's parameters while the table is compiled: an argument that would not
// fit its parameter stops the build. dispatch() looks a frame's code up in a table and
// raises what the row says, synchronously, on the control.
//
// Fields are read at their fixed places in the frame (protocol/FieldReader.h). A field that
// cannot be read throws wire::ConversionError before anything is raised, so a reply either
// raises its event with every argument or nothing at all.

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/Frame.h"

namespace replies {

// What a reply whose status is not "FF" does.
enum class Other : quint8 {
    Error,   // raises EventError
    Ignored, // nothing
    Always,  // raises the event, as "FF" does
    F0Too,   // "F0" raises the event as well; any other status: nothing
};

// Which layout of a code a row reads, where the control's mode chooses (replies 57, 62 and
// 67 of the device link: the last card edit sent decides).
enum class Mode : quint8 { Any, Plain, Vemra };

// How a field is read (dK = data byte K) and what it gives.
enum class Kind : quint8 {
    U8, U16, S32, Zero,   // int: dK; dK..dK+1; dK..dK+3 signed; the constant 0
    Byte,                 // quint8: dK
    Hex,                  // QString: n bytes from dK as they stand (cut short at the end)
    Date6,                // QString: six bytes as "YYYY-MM-DD hh:mm:ss"
    Dotted,               // QString: four bytes as a dotted IPv4 address
    Prefixed,             // QString: "&h" and the characters of dK
    TimeRange,            // QString: four bytes as "hh:mm~hh:mm"
    Name,                 // QString: up to n bytes up to the first 00, code page 936
    LifeBegin, LifeEnd,   // QString: validity dates at dK and dK2, or the zero date
    Joined,               // QString: n bytes from dK, "-" between them
    HexCount,             // QString: n x (byte dK2) bytes from dK
    MemoryData,           // QString: (s32 dK2) bytes from dK; a length outside 0..2^30 fails
    Literal,              // QString: a fixed text
    Bytes,                // QByteArray: (byte dK2) bytes from dK; none fails
    Classes32, Classes16, // QList<int>: eight values from dK, one per card class
    FiveS32, FiveU8,      // QList<int>: five cards' values, n2 bytes apart
    FiveHex,              // QStringList: five cards' n bytes, n2 bytes apart
};

struct Field
{
    Kind kind = Kind::U8;
    qint8 at = 0;   // dK
    qint8 at2 = 0;  // a second position: the count, the end date, the card record size
    quint8 n = 0;   // bytes
    const char *text = nullptr;
};

constexpr Field u8(int k) { return {Kind::U8, qint8(k)}; }
constexpr Field u16(int k) { return {Kind::U16, qint8(k)}; }
constexpr Field s32(int k) { return {Kind::S32, qint8(k)}; }
constexpr Field zero() { return {Kind::Zero}; }
constexpr Field byte(int k) { return {Kind::Byte, qint8(k)}; }
constexpr Field hex(int k, int bytes = 1) { return {Kind::Hex, qint8(k), 0, quint8(bytes)}; }
constexpr Field date6(int k) { return {Kind::Date6, qint8(k)}; }
constexpr Field dotted(int k) { return {Kind::Dotted, qint8(k)}; }
constexpr Field prefixed(int k) { return {Kind::Prefixed, qint8(k)}; }
constexpr Field timeRange(int k) { return {Kind::TimeRange, qint8(k)}; }
constexpr Field name(int k, int maxBytes) { return {Kind::Name, qint8(k), 0, quint8(maxBytes)}; }
constexpr Field lifeBegin(int b, int e) { return {Kind::LifeBegin, qint8(b), qint8(e)}; }
constexpr Field lifeEnd(int b, int e) { return {Kind::LifeEnd, qint8(b), qint8(e)}; }
constexpr Field joined(int k, int bytes) { return {Kind::Joined, qint8(k), 0, quint8(bytes)}; }
constexpr Field hexCount(int k, int unitBytes, int countAt)
{
    return {Kind::HexCount, qint8(k), qint8(countAt), quint8(unitBytes)};
}
constexpr Field memoryData(int k, int lengthAt) { return {Kind::MemoryData, qint8(k), qint8(lengthAt)}; }
constexpr Field literal(const char *text) { return {Kind::Literal, 0, 0, 0, text}; }
constexpr Field bytes(int k, int countAt) { return {Kind::Bytes, qint8(k), qint8(countAt)}; }
constexpr Field classes32(int k) { return {Kind::Classes32, qint8(k)}; }
constexpr Field classes16(int k) { return {Kind::Classes16, qint8(k)}; }
constexpr Field fiveS32(int k, int stride) { return {Kind::FiveS32, qint8(k), qint8(stride)}; }
constexpr Field fiveU8(int k, int stride) { return {Kind::FiveU8, qint8(k), qint8(stride)}; }
constexpr Field fiveHex(int k, int stride, int bytes)
{
    return {Kind::FiveHex, qint8(k), qint8(stride), quint8(bytes)};
}

template <int Capacity>
struct Fields
{
    std::array<Field, Capacity> at{};
    int size = 0;
};

inline constexpr int kMostArguments = 13;
using Args = Fields<kMostArguments>;
using Description = Fields<4>;

template <int Capacity = kMostArguments, class... F>
constexpr Fields<Capacity> fields(F... f)
{
    static_assert(sizeof...(F) <= Capacity);
    return {{f...}, int(sizeof...(F))};
}

// What a field gives, in the order of Kind's comments.
using Value = std::variant<int, quint8, QString, QByteArray, QList<int>, QStringList>;

struct Values
{
    std::array<Value, kMostArguments> at;
    int size = 0;
};

constexpr std::size_t valueIndex(Kind kind)
{
    switch (kind) {
    case Kind::U8: case Kind::U16: case Kind::S32: case Kind::Zero:
        return 0;
    case Kind::Byte:
        return 1;
    case Kind::Bytes:
        return 3;
    case Kind::Classes32: case Kind::Classes16: case Kind::FiveS32: case Kind::FiveU8:
        return 4;
    case Kind::FiveHex:
        return 5;
    default:
        return 2;
    }
}

// Reads the first `count` fields (all when negative); throws wire::ConversionError.
Values decode(const wire::ReceivedFrame &frame, const Args &args, int count = -1);

// EventError's strErrName, strErrST and Description of a failure reply.
struct Failure
{
    const char *name = nullptr;
    Field detail;
    Description description;
};

struct ReplyRow;
using Raise = void (*)(QObject &control, const wire::ReceivedFrame &frame, const ReplyRow &row);

struct ReplyRow
{
    quint8 code = 0;
    Mode mode = Mode::Any;
    Other other = Other::Ignored;
    Raise raise = nullptr;
    QMetaMethod (*event)() = nullptr; // the event raise() raises
    Args args;
    int readFirst = 0; // leading arguments read whatever the status
    Failure failure;

    // The same row in one mode of its code.
    constexpr ReplyRow inMode(Mode m) const { ReplyRow r = *this; r.mode = m; return r; }
    // The same row whose leading arguments are read before the status is looked at.
    constexpr ReplyRow readingFirst(int n) const { ReplyRow r = *this; r.readFirst = n; return r; }
    // The same row raised by a control's own function (which raises the same event).
    constexpr ReplyRow raisedBy(Raise r) const { ReplyRow row = *this; row.raise = r; return row; }
};

// The row of a frame's code (exactly two upper-case hex digits) in the control's mode.
const ReplyRow *find(std::span<const ReplyRow> table, const wire::ReceivedFrame &frame, bool vemra);

// EventError's arguments for a failure reply of the row (numbers may throw).
struct ErrorArgs
{
    int number;
    QString name, detail, description;
};
ErrorArgs failureOf(const wire::ReceivedFrame &frame, const ReplyRow &row);

// What the row does with the frame's status.
enum class Outcome { Event, Error, Nothing };
Outcome outcomeOf(const ReplyRow &row, const wire::ReceivedFrame &frame);

// ---- signals as rows ----

template <class>
struct SignalOf;

template <class C, class... A>
struct SignalOf<void (C::*)(A...)>
{
    using Control = C;
    static constexpr std::size_t arity = sizeof...(A);

    template <class T>
    static constexpr std::size_t indexOf()
    {
        using V = std::decay_t<T>;
        constexpr std::size_t i = std::is_same_v<V, int> ? 0
            : std::is_same_v<V, quint8>                  ? 1
            : std::is_same_v<V, QString>                 ? 2
            : std::is_same_v<V, QByteArray>              ? 3
            : std::is_same_v<V, QList<int>>              ? 4
            : std::is_same_v<V, QStringList>             ? 5
                                                         : 6;
        static_assert(i < 6, "an event parameter of a type no field gives");
        return i;
    }
    static constexpr std::array<std::size_t, sizeof...(A)> parameters() { return {indexOf<A>()...}; }

    template <auto Signal, std::size_t... I>
    static void call(C &control, const Values &v, std::index_sequence<I...>)
    {
        (control.*Signal)(std::get<std::decay_t<A>>(v.at[I])...);
    }
};

// Raises the event with decoded values.
template <auto Signal>
void raiseValues(QObject &control, const Values &values)
{
    using S = SignalOf<decltype(Signal)>;
    S::template call<Signal>(static_cast<typename S::Control &>(control), values,
                             std::make_index_sequence<S::arity>());
}

template <auto Signal>
void raiseDecoded(QObject &control, const wire::ReceivedFrame &frame, const ReplyRow &row)
{
    raiseValues<Signal>(control, decode(frame, row.args));
}

template <auto Signal>
QMetaMethod eventOf()
{
    return QMetaMethod::fromSignal(Signal);
}

// Not defined: reaching it while a table is compiled stops the build.
void argumentsDoNotFitTheEvent();

template <auto Signal>
consteval ReplyRow row(quint8 code, Other other, Args args, Failure failure = {})
{
    using S = SignalOf<decltype(Signal)>;
    constexpr auto parameters = S::parameters();
    if (std::size_t(args.size) != parameters.size())
        argumentsDoNotFitTheEvent();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (valueIndex(args.at[i].kind) != parameters[i])
            argumentsDoNotFitTheEvent();
    return {code, Mode::Any, other, &raiseDecoded<Signal>, &eventOf<Signal>, args, 0, failure};
}

// A row whose frames a control decodes by its own function (records, swipes).
consteval ReplyRow custom(quint8 code, Other other, Raise raise)
{
    return {code, Mode::Any, other, raise, nullptr, {}, 0, {}};
}

// Raises what the table says for the frame: the row's event, its EventError or nothing;
// nothing for a code the table does not hold.
template <class Control>
void dispatch(Control &control, std::span<const ReplyRow> table, const wire::ReceivedFrame &frame,
              bool vemra = false)
{
    const ReplyRow *row = find(table, frame, vemra);
    if (!row)
        return;
    switch (outcomeOf(*row, frame)) {
    case Outcome::Event:
        row->raise(control, frame, *row);
        break;
    case Outcome::Error: {
        const ErrorArgs e = failureOf(frame, *row);
        emit control.EventError(e.number, e.name, e.detail, e.description);
        break;
    }
    case Outcome::Nothing:
        break;
    }
}

} // namespace replies
