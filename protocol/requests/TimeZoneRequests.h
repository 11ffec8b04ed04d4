#pragma once

// Requests of the time-zone and holiday commands: one time range of a channel (add, read,
// delete) and the 64-entry tables of time ranges, groups and holidays.
//
// What the text arguments accept (everything else fails the call, nothing is sent):
//
// - Numbers (group entries, the three date numbers and the number after the bar of a holiday
//   entry): one or more ASCII digits 0-9 and nothing else, no sign, no blanks (the number after
//   the bar is trimmed of blanks first), no hexadecimal or exponent forms. Leading zeros are
//   fine. A value above 255 is an overflow, any other text a type mismatch. So "2026" as a year
//   is an overflow, " 26" or "1a" a type mismatch.
// - A time of day: one or two ASCII digits of hour, ":", one or two ASCII digits of minute,
//   nothing more; hour 0-23, minute 0-59. No seconds, no AM/PM, no blanks, no other separator,
//   no dates.
// - A time range is read from its first five and last five characters (the whole text when it is
//   shorter); what stands between is not looked at, so any separator will do, the full-width
//   tilde included (one character). In the table of 64 ranges an entry whose two halves are not
//   both times of day is no range and sends 00 00 00 00; a half that is a time of day but not
//   written hh:mm (such as "8:30") fails the call (type mismatch), since its two-digit pieces
//   are no numbers. The order of start and end is not compared. A half counts as a time of day
//   once ":00" is put behind it, so an entry that is just an hour of one or two digits (0-23,
//   "8" or "12") is taken as a range too: its number goes into all four bytes.
// - The single range of AddTimesToChannelNo is not tested for validity: each of its four pieces
//   (first and last two characters of the first five, then of the last five) must be two ASCII
//   digits and is sent as it stands (25 or 99 included); anything else is a type mismatch.
// - The three table texts hold at least 64 entries separated by ","; empty entries count and
//   are kept; entries after the 64th are ignored unread; fewer than 64 fail the call (index out
//   of range) when the missing entry is reached. Entries are read in order, so a fault in an
//   earlier entry is the one reported.
// - Holiday entries: "|" alone skips the entry; otherwise date "-" pieces, "|", number. A blank
//   number skips the entry without reading the date; no "|" at all, or a date of fewer than
//   three pieces, fails the call (index out of range). Pieces after the third are ignored. No
//   calendar check.

#include <QString>

#include "protocol/Encoders.h"

namespace req {

BuiltRequest AddTimesToChannelNo(const QString &mac, int channelNo, int timesIndex,
                                 const QString &oneTimes);
BuiltRequest GetTimesAtChannelNo(const QString &mac, int channelNo, int timesIndex);
BuiltRequest DelTheTimesAtChannelNo(const QString &mac, int channelNo, int timesIndex);
BuiltRequest SetTimesRange(const QString &mac, int timesIndex, const QString &times64);
BuiltRequest SetTimesGroup(const QString &mac, int groupIndex, const QString &timesGroup8x8);
BuiltRequest SetHolidays(const QString &mac, int holidayIndex, const QString &holidays64);

// Readings shared with the POS time-slot request.
namespace timetext {

// Decimal number of ASCII digits only, 0..255 (overflow above, type mismatch otherwise).
quint8 byteNumber(const QString &text, const QString &what);
// Exactly two ASCII digits (type mismatch otherwise).
quint8 twoDigits(const QString &digits, const QString &what);
// Time of day as described above.
bool isTimeOfDay(const QString &text);
// First five and last five characters, the whole text when shorter.
QString head5(const QString &text);
QString tail5(const QString &text);
// hour, minute, hour, minute from the two-digit pieces of head and tail.
QByteArray rangeBytes(const QString &head, const QString &tail, const QString &what);

} // namespace timetext

} // namespace req
