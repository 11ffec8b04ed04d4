#pragma once

// Frames taken apart as texts, for whoever holds a frame as text rather than as a
// received datagram: the record store's stored frames, and the tests.
//
// Two readings of the same envelope. The device link's (SplitFrameText, SplitFrameBody,
// SplitFrameCmd) makes the cuts of wire::ReceivedFrame::split. The record store's
// (ParseUDPData, ParseASCIIPacket) keeps the check field and "TAIL" in the body and counts
// the length field's value. Each splitter fills only the record passed in; a failed one
// may have filled the fields before the failure.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Leading and trailing blanks removed; other white space belongs to the text.
QString TrimBlanks(const QString &s);

// ---- the device link's reading ----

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

// ---- the record store's reading of stored frames ----

struct StoredFrameParts
{
    QString Head;       // characters 1-4
    qint32 Length = 0;  // value of the two length digits
    QString Body;       // from character 7, at most Length + 48 characters
    QString Check;      // first two of the last six characters
    QString Tail;       // last four characters
};

struct StoredBodyParts
{
    QString PlainText;  // the body less its last 54 characters
    QString CipherText; // the 32 characters after the plaintext
    QString NextFactor; // the 16 characters after those
};

// Leading and trailing blanks are ignored. False when characters 5-6 (just 5 in a text of
// five characters) are not hex digits.
bool ParseUDPData(const QString &frameText, StoredFrameParts &parts);

// Leading and trailing blanks are ignored. False when the body is shorter than 54 characters.
bool ParseASCIIPacket(const QString &body, StoredBodyParts &parts);

// The date of a record as it stands in a frame: year counted from 2000, month, day, hour,
// minute, second, each as two upper-case hex digits. Empty when the year is outside
// 2000-2255 or the value is no date.
QString FrameDateDigits(const QDateTime &dayTime);

// The frame text with its record date replaced where the parsers read it: characters
// 41-52, counted after any leading blanks and after any blanks that open the body (after
// the length field); every other character kept. Empty when the text is too short or the
// date cannot be written.
std::optional<QString> FrameTextWithDate(const QString &frameText, const QDateTime &dayTime);
