#pragma once

// Splitting of frame text and the parsers of uploaded records. The console's record
// store uses them on stored frames as well.

#include <QString>

// Leading and trailing blanks removed; other white space belongs to the text.
QString TrimBlanks(const QString &s);

// "HEAD" LL body check "TAIL"
struct FrameTextParts
{
    QString head, lengthField, body, check, tail;
};

// body = command part + 32-character trailer part + 16-character trailer part
struct FrameBodyParts
{
    QString cmdPart, trailer1, trailer2;
};

// command part = MAC(12) type1(2) type2(2) code(2) status(2) data(rest)
struct FrameCmdParts
{
    QString mac, type1, type2, code, status, data;
};

// Trims blanks; false when the text is shorter than 12 characters or the length field is
// not two hexadecimal digits.
bool SplitFrameText(const QString &frame, FrameTextParts &out);
// Trims blanks; false when the body is shorter than 48 characters.
bool SplitFrameBody(const QString &body, FrameBodyParts &out);
// No trimming; every field takes what stands at its place (short or empty when the text
// ends early); false when the text is shorter than 20 characters.
bool SplitFrameCmd(const QString &cmdPart, FrameCmdParts &out);

// Access record fields as text: RecordIndex (decimal), ChannelNo (the two hex digits as
// they stand), CardID (signed decimal), DateTime ("YYYY-MM-DD hh:mm:ss"), CardST (two hex
// digits as they stand), RecordNo (decimal).
struct AccessRecordFields
{
    QString RecordIndex, ChannelNo, CardID, DateTime, CardST, RecordNo;
};

// POS record fields as text: ChannelNo, CardST and OperateID are "&h" and the two hex
// digits; the numbers are decimal.
struct PosRecordFields
{
    QString RecordIndex, ChannelNo, CardID, DateTime, CardST, OperateID, Account, PosPay, PosNo,
        RecordNo;
};

// Both parse a record's data text (starting at data byte 0) and read nothing outside it.
// False when the text is too short or holds a non-hexadecimal character where a number is
// read; the fields made before the failure keep their new values, the rest their old ones.
bool ParseAccessRecord(const QString &data, AccessRecordFields &out);
// RecordNo is read from the last four characters of the text, whatever its length.
bool ParsePosRecord(const QString &data, PosRecordFields &out);

// Date-time text of six byte values: "YYYY-MM-DD hh:mm:ss", year 2000 + y, every other
// part with at least two digits.
QString DateTimeText(int y, int mo, int d, int h, int mi, int s);
