#pragma once

// The records terminals upload (codes 04, 05 and 08), as layouts of fields in the record's
// data text (d0 at its first two characters, numbers little-endian): one table per reading,
// one reader for all of them. The device link reads the data of a received frame straight
// into numbers; the record store and the tests read texts through the Parse functions.
//
// A record reads its fields in order and stops at the first it cannot read: a number or
// date whose characters are missing or not hex digits, a two-character field the text
// ends before, a stored date that is no real date and time. Nothing is read outside the
// text.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <span>

namespace records {

enum class Kind : quint8 {
    U16,      // dK..dK+1, decimal
    S32,      // dK..dK+3 signed, decimal
    Byte,     // dK, decimal
    Chars,    // the two characters of dK as they stand
    Date,     // six bytes from dK, "YYYY-MM-DD hh:mm:ss"
    RealDate, // the same, failing unless they are a real date and time
    LastU16,  // the last four characters of the text, decimal
};

struct Place
{
    Kind kind;
    qint8 at;
};

// AccessRecord: RecordIndex, ChannelNo, CardID, DateTime, CardST, RecordNo. In a swipe (04)
// the index is CardVx and the number the delay asked for.
inline constexpr Place kAccessRecord[] = {{Kind::U16, 0}, {Kind::Chars, 2}, {Kind::S32, 3},
                                          {Kind::Date, 7}, {Kind::Chars, 13}, {Kind::U16, 14}};
// PosRecord: RecordIndex, ChannelNo, CardID, DateTime, CardST, OperateID, Account, PosPay,
// PosNo, RecordNo (the last two bytes of the data, whatever its length).
inline constexpr Place kPosRecord[] = {{Kind::U16, 0},   {Kind::Chars, 2}, {Kind::S32, 3},
                                       {Kind::Date, 7},  {Kind::Chars, 13}, {Kind::Chars, 14},
                                       {Kind::S32, 16},  {Kind::S32, 20},  {Kind::U16, 24},
                                       {Kind::LastU16, 0}};
// The record store's reading of a POS record: RecordIndex, ChannelNo, CardID, DateTime,
// CardST, DeviceNo, Account, PosPay, PosNo, Reserved.
inline constexpr Place kStoredPosRecord[] = {{Kind::U16, 0},      {Kind::Chars, 2}, {Kind::S32, 3},
                                             {Kind::RealDate, 7}, {Kind::Byte, 13}, {Kind::U16, 14},
                                             {Kind::S32, 16},     {Kind::S32, 20},  {Kind::U16, 24},
                                             {Kind::U16, 26}};

inline constexpr int kMostFields = 10;

template <class View> // QLatin1StringView (a received frame) or QStringView (stored text)
struct Value
{
    qint32 number = 0;
    std::array<int, 6> date{};
    View chars;
};

template <class View>
struct Record
{
    std::array<Value<View>, kMostFields> at;
    int read = 0; // fields read, in the layout's order

    bool complete(std::span<const Place> layout) const { return read == int(layout.size()); }
};

// Reads the record's fields in order until one cannot be read.
template <class View>
Record<View> readRecord(View data, std::span<const Place> layout);

extern template Record<QLatin1StringView> readRecord(QLatin1StringView, std::span<const Place>);
extern template Record<QStringView> readRecord(QStringView, std::span<const Place>);

// The value of a two-character field that is exactly two hex digits; throws
// wire::ConversionError otherwise.
int hexValue(QLatin1StringView chars);

} // namespace records

// ---- records as texts ----

// Access record fields: RecordIndex (decimal), ChannelNo (the two hex digits as they
// stand), CardID (signed decimal), DateTime ("YYYY-MM-DD hh:mm:ss"), CardST (two hex digits
// as they stand), RecordNo (decimal).
struct AccessRecordFields
{
    QString RecordIndex, ChannelNo, CardID, DateTime, CardST, RecordNo;
};

// POS record fields as the device link reads them: ChannelNo, CardST and OperateID are
// "&h" and the two hex digits; the numbers are decimal.
struct PosRecordFields
{
    QString RecordIndex, ChannelNo, CardID, DateTime, CardST, OperateID, Account, PosPay, PosNo,
        RecordNo;
};

// Ten display texts of a POS record as the record store reads it, in the order the
// analysis window shows them.
struct StoredPosFields
{
    QString RecordIndex; // 16-bit, decimal
    QString ChannelNo;   // two hex digits as they stand
    QString CardID;      // 32-bit signed, decimal
    QString DateTime;    // "yyyy-MM-dd hh:mm:ss"
    QString CardST;      // status byte, decimal
    QString DeviceNo;    // 16-bit, decimal
    QString Account;     // 32-bit signed, fen
    QString PosPay;      // 32-bit signed, fen
    QString PosNo;       // 16-bit, card serial
    QString Reserved;    // 16-bit
};

// Each parses a record's data text (starting at data byte 0). False when a field cannot be
// read; the fields made before it keep their new values, the rest their old ones.
bool ParseAccessRecord(const QString &data, AccessRecordFields &out);
bool ParsePosRecord(const QString &data, PosRecordFields &out);
// The data of a POS record, 56 hex digits; digits beyond those are not read.
bool ParseStoredPosRecord(const QString &data, StoredPosFields &fields);

// Date-time text of six byte values: "YYYY-MM-DD hh:mm:ss", year 2000 + y, every other
// part with at least two digits.
QString DateTimeText(int y, int mo, int d, int h, int mi, int s);
