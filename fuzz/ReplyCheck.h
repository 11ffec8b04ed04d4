#pragma once

// A second reading of received frames, written from the frame layout rather than with the
// kit's reader, and the events a control must raise for one: the receive targets compare
// what the control raised with it, argument by argument.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <span>

#include "protocol/ReplyTable.h"
#include "tests/support/EventLog.h"

namespace fuzz {

// Data fields of a frame text: dK at characters origin + 2K and origin + 2K + 1 (0-based),
// read inside [begin, end). A reply's fields stand at origin 26 in the whole text; a
// record's data starts 20 characters into the payload and ends with it.
class Fields
{
public:
    Fields(const QByteArray &text, qsizetype origin, qsizetype begin, qsizetype end)
        : m_text(text), m_origin(origin), m_begin(begin), m_end(end)
    {
    }

    // dK as 0..255; -1 when it is missing or not two hex digits.
    int byte(int k) const;
    // `bytes` bytes from dK, least significant first (signed when 4 bytes).
    std::optional<qint32> number(int k, int bytes) const;
    // `count` characters from dK's first, as they stand, cut at the end.
    QString chars(int k, qint64 count) const;
    // Six bytes from dK as "YYYY-MM-DD hh:mm:ss", the year 2000 + Y.
    std::optional<QString> date(int k) const;
    // The last four characters before the end, as a 16-bit number.
    std::optional<qint32> lastU16() const;

private:
    int byteAtChar(qsizetype i) const;

    const QByteArray &m_text;
    qsizetype m_origin;
    qsizetype m_begin;
    qsizetype m_end;
};

// A datagram as a control cut it: where its payload (MAC onwards) begins and ends.
struct Reply
{
    QByteArray text;
    qsizetype payloadBegin = 0;
    qsizetype payloadEnd = 0;

    // `count` payload characters from `at`, cut at the payload's end.
    QString part(int at, int count) const;
    QString mac() const { return part(0, 12); }
    QString deviceType() const { return part(12, 2); }
    QString code() const { return part(16, 2); }
    QString status() const { return part(18, 2); }
    Fields whole() const { return Fields(text, 26, 0, text.size()); }
    Fields data() const { return Fields(text, payloadBegin + 20, payloadBegin + 20, payloadEnd); }
};

struct Event
{
    QByteArray name;
    QVariantList args;
};

// The row of the reply's code (two upper-case hex digits) in the control's mode.
const replies::ReplyRow *rowOf(std::span<const replies::ReplyRow> table, const Reply &reply, bool vemra);

// What a row of the table raises for the reply: the event, EventError or nothing. Empty
// when a field it must read cannot be read (the control then raises nothing).
std::optional<QList<Event>> expectedOfRow(const Reply &reply, const replies::ReplyRow &row);

// The control raised exactly the expected events (EventDebugMe left out).
void compareEvents(const QList<EventLog::Entry> &raised, const QList<Event> &expected, const QByteArray &datagram);

// Date-time text of six byte values, as the frames give them.
QString dateText(const std::array<int, 6> &v);

} // namespace fuzz
