#pragma once

// Parsers of the frame texts kept in UDPReceive (module modADO). A stored frame is taken
// apart layer by layer: ParseUDPData (frame), ParseASCIIPacket (body), SplitFrameCmd of
// the device link (plaintext), then ParseStoredPosRecord or the device link's
// ParseAccessRecord (record data). Each parser fills only the record passed in and
// returns false at the first field it cannot take; fields filled before that keep their
// new values, and callers do not use a record whose parser failed. Nothing is read
// outside the text: a field the text ends inside fails the parse.

#include <QString>
#include <QtGlobal>

#include "protocol/modTandrel.h"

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

// Ten display texts of a POS record, in the order the analysis window shows them.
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

// Leading and trailing blanks are ignored. False when characters 5-6 (just 5 in a text of
// five characters) are not hex digits.
bool ParseUDPData(const QString &frameText, StoredFrameParts &parts);

// Leading and trailing blanks are ignored. False when the body is shorter than 54 characters.
bool ParseASCIIPacket(const QString &body, StoredBodyParts &parts);

// The data of a POS record (plaintext from character 21), 56 hex digits; digits beyond
// those are not read. False when a number field is missing, cut short or not hex, or
// when the six date bytes are no real date and time.
bool ParseStoredPosRecord(const QString &data, StoredPosFields &fields);

// Every layer of one stored frame, as far as it decodes.
struct StoredFrameDecode
{
    enum Stage { Nothing = 0, Frame, Body, Plaintext, Record };
    enum Kind { PosRecord, AccessRecord };

    Stage stage = Nothing; // the last layer that decoded
    StoredFrameParts frame;
    StoredBodyParts body;
    FrameCmdParts cmd;
    Kind kind = AccessRecord; // POS when the device type ends in "A"
    StoredPosFields pos;
    AccessRecordFields access;
};

// Runs the chain on a stored frame text and stops at the first layer that fails;
// true when the record itself decoded. An access-layout record whose date bytes are no
// real date and time does not decode either.
bool DecodeStoredFrame(const QString &frameText, StoredFrameDecode &out);
