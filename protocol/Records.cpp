/*
 * Reads a record's data text by walking a layout table, then turns the values into display texts.
 * readRecord applies readField to one Place after another and counts the successes. The Parse
 * functions hand parseTexts a layout and an array of string pointers in the same order. The count
 * ties the two halves together: entries of Record::at beyond it are not results.
 */
#include "protocol/Records.h"

#include <QDate>
#include <QTime>

#include "protocol/FieldReader.h"
#include "protocol/Hex.h"

namespace records {

namespace {

// The first byte counts years from 2000, so 0 to 255 means 2000 to 2255; 30 February or hour 24 is
// refused.
bool isRealDate(const std::array<int, 6> &d)
{
    return QDate::isValid(2000 + d[0], d[1], d[2]) && QTime::isValid(d[3], d[4], d[5]);
}

template <class View>
bool readNumber(const wire::FieldReader<View> &r, const Place &p, qint32 &number)
{
    if (p.kind == Kind::Byte) {
        // A negative value marks a byte that cannot be read. It stays in number, but readRecord
        // does not count the field.
        number = r.tryByte(p.at);
        return number >= 0;
    }
    // The last two bytes of the text may start at any character.
    const std::optional<quint32> v = p.kind == Kind::LastU16
        ? phex::littleEndian(r.view(), r.view().size() - 4, 2)
        : r.tryLittleEndian(p.at, p.kind == Kind::S32 ? 4 : 2);
    if (!v)
        return false;
    // The cast restores the sign of a four-byte number: FFFFFFFF becomes -1. Two-byte numbers stay
    // within 0 to 65535, so "3412" gives 4660.
    number = qint32(*v);
    return true;
}

template <class View>
bool readField(const wire::FieldReader<View> &r, const Place &p, Value<View> &v)
{
    switch (p.kind) {
    case Kind::Chars: {
        const std::optional<View> chars = r.tryChars(p.at);
        if (chars)
            v.chars = *chars;
        return chars.has_value();
    }
    case Kind::Date:
    case Kind::RealDate: {
        const std::optional<std::array<int, 6>> date = r.tryDate(p.at);
        if (!date || (p.kind == Kind::RealDate && !isRealDate(*date)))
            return false;
        v.date = *date;
        return true;
    }
    default:
        return readNumber(r, p, v.number);
    }
}

// The prefix goes only before two-character fields; numbers and dates ignore it.
QString textOf(Kind kind, const Value<QStringView> &v, QLatin1StringView prefix)
{
    switch (kind) {
    case Kind::Chars: {
        QString text = prefix;
        return text.append(v.chars);
    }
    case Kind::Date:
    case Kind::RealDate:
        return wire::dateTimeText(v.date);
    default:
        return QString::number(v.number);
    }
}

// Each field's text goes out as soon as it is read, so a failed parse leaves the fields
// before it filled in.
template <std::size_t N>
bool parseTexts(const QString &data, std::span<const Place> layout, const std::array<QString *, N> &out,
                QLatin1StringView prefix = {})
{
    const Record<QStringView> record = readRecord(QStringView(data), layout);
    // Fields are paired by index alone, so out must have the layout's length and order.
    for (int i = 0; i < record.read; ++i)
        *out[i] = textOf(layout[i].kind, record.at[i], prefix);
    return record.complete(layout);
}

} // namespace

template <class View>
Record<View> readRecord(View data, std::span<const Place> layout)
{
    const wire::FieldReader<View> r(data, 0);
    Record<View> record;
    // The bound is tested before the layout is indexed. Record::at has kMostFields entries, so a
    // longer layout needs that constant raised first.
    while (record.read < int(layout.size()) && readField(r, layout[record.read], record.at[record.read]))
        ++record.read;
    return record;
}

// The template's body stands in this file, so a further text type needs an instantiation here and
// its extern declaration in the header.
template Record<QLatin1StringView> readRecord(QLatin1StringView, std::span<const Place>);
template Record<QStringView> readRecord(QStringView, std::span<const Place>);

int hexValue(QLatin1StringView chars)
{
    // The size test keeps a longer text from being read as its first two digits; "1F" gives 31.
    const int v = chars.size() == 2 ? phex::byteAt(chars, 0) : -1;
    if (v < 0)
        throw wire::ConversionError();
    return v;
}

} // namespace records

bool ParseAccessRecord(const QString &data, AccessRecordFields &out)
{
    return records::parseTexts(data, records::kAccessRecord,
                               std::array{&out.RecordIndex, &out.ChannelNo, &out.CardID, &out.DateTime,
                                          &out.CardST, &out.RecordNo});
}

// With the prefix, channel digits "0A" come out as "&h0A".
bool ParsePosRecord(const QString &data, PosRecordFields &out)
{
    return records::parseTexts(data, records::kPosRecord,
                               std::array{&out.RecordIndex, &out.ChannelNo, &out.CardID, &out.DateTime,
                                          &out.CardST, &out.OperateID, &out.Account, &out.PosPay,
                                          &out.PosNo, &out.RecordNo},
                               QLatin1StringView("&h"));
}

// Here the status is a Byte field, so "1F" reads "31". An impossible date stops the parse after
// CardID, leaving DateTime and the later fields untouched.
bool ParseStoredPosRecord(const QString &data, StoredPosFields &fields)
{
    return records::parseTexts(data, records::kStoredPosRecord,
                               std::array{&fields.RecordIndex, &fields.ChannelNo, &fields.CardID,
                                          &fields.DateTime, &fields.CardST, &fields.DeviceNo,
                                          &fields.Account, &fields.PosPay, &fields.PosNo,
                                          &fields.Reserved});
}

QString DateTimeText(int y, int mo, int d, int h, int mi, int s)
{
    return wire::dateTimeText({y, mo, d, h, mi, s});
}
