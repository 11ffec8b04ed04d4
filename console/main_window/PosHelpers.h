#pragma once

// Pure helpers of the consumption settings page and the customer panel: the words and
// texts their commands send, built from what the panels show, and the conversions of
// panel texts into numbers.
//
// Conversions never guess: a text that is not exactly the number a field needs fails with
// a CallError (TypeMismatch for no number, Overflow for a number beyond its range) whose
// description names the field, and for whole numbers the range, in the window's language.
// The handlers call them before any row is marked and show the reason in a box.
//
// Amounts on these panels are whole fen, as the terminals take them. Yuan texts are
// converted exactly, in integers (no binary floating point anywhere).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

#include "console/widgets/Inputs.h"
#include "platform/CallError.h"

namespace poshelp {

// ---- reading panel texts ----------------------------------------------------------

// A decimal text split into its parts: optional sign, digits, optional "." and digits.
// Blanks around it are ignored; nothing else is accepted (no exponent, no group marks).
struct DecimalText
{
    bool negative = false;
    QString whole;    // digits before the point, leading zeros removed ("" for 0)
    QString fraction; // digits after the point, trailing zeros removed
};
std::optional<DecimalText> parseDecimal(const QString &text);

// True when the text reads as a decimal number (parseDecimal succeeds).
bool isNumber(const QString &text);

// A whole number within signed 32 bits ("12", "-3", " 007 ", "5000.00"); nullopt else.
std::optional<qint32> wholeInt32(const QString &text);

// A whole number within what the argument it feeds can carry, or a CallError naming the
// field and the range: TypeMismatch when the text is no whole number, Overflow when it is
// one outside the range.
qint32 wholeField(const QString &text, inputs::Range range, const QString &fieldName);

// Truth value of a grid cell: "True"/"False" in any case, or a number (non-zero is true).
std::optional<bool> truthValue(const QString &text);

// ---- money ------------------------------------------------------------------------

// Yuan text to fen, exactly: "12.5" -> 1250, "0.05" -> 5, "-3" -> -300, "1.230" -> 123.
// nullopt for a text that is no number, that holds a fraction of a fen ("0.005"), or
// whose value does not fit 64-bit fen.
std::optional<qint64> yuanTextToFen(const QString &text);

// Fen as yuan with two decimals (1234 -> "12.34", -50 -> "-0.50", 0 -> "0.00").
QString fenToYuanText2(qint64 fen);

// ---- consumption settings ---------------------------------------------------------

// The POS work-mode word: bits 0-1 the transaction mode index (-1 for none chosen),
// bit 4 charge-to-account, bits 6 and 5 the online mode (index 0 offline, 1 real-time,
// 2 offline plus real-time; -1 none chosen leaves both 0), bit 7 ID mode, bit 8 menu lock.
qint32 posWorkModeWord(int workModeIndex, int posModeIndex, bool noWRAccount, bool noWRCard,
                       bool lockMenu);

// Bit k set for each ticked card class k (0-7).
qint32 cardClassWord(const std::array<bool, 8> &ticked);

// Bit c from the password cell of card class c. Empty cells get "False" written into
// them first (so the grid shows what is sent); any other text that is no truth value
// fails the call.
qint32 passwordCheckWord(QStringList &cells);

// One four-bit count per card class, class c in bits 4c to 4c+3 (class 7 in the top
// digit, so counts of 8 or more there make the word negative). Empty or non-numeric cells
// get "0" written into them first. A count that is not a whole number from 0 to 15 fails
// the call: it would not fit its four bits and would shift the other classes.
qint32 payCountsWord(QStringList &cells);

// Eight values within the range from eight cells. With emptyIsZero a cell holding
// nothing but blanks gives 0 (the price grids); otherwise every cell must be a whole
// number. fieldName names the grid in errors; the card class is appended.
QList<int> classValues(const QStringList &cells, bool emptyIsZero, const QString &fieldName,
                       inputs::Range range = inputs::kInt32Range);

// The in-card limit text: the flag byte of boxes 0-3 as two upper-case digits, "000000".
QString limitInCardText(const std::array<bool, 4> &ticked);

// ---- customer panel ---------------------------------------------------------------

// The load-detection threshold word: box i in byte i (box 3 in the sign byte). Boxes
// holding no number get "0" written into them first. A value that is not a whole number
// from 0 to 255 fails the call: it would spill into the neighbouring box's byte.
qint32 thresholdWord(QStringList &boxes);

// The card-reading word: bits 0-1 the read mode index (-1 none), bit 5 real-time plus
// local, bits 8-15 the custom number (a whole number 0-255, else the call fails: a
// larger one would run into bits 16 and up), bits 16-19 the four customer boxes.
qint32 readModeWord(int readModeIndex, bool autoAndLocal, const QString &readModeText,
                    bool lockMenu, bool ledOn, bool keyNoBeep, bool noNeedPushOnKey);

// Length of the validity period from the seconds box: its number, or 300 written into
// the box first when it holds none. The number may carry a fraction.
DecimalText periodSeconds(QString &secondsText);

// begin + length to the nearest whole second (a half to the even neighbour). Fails the
// call when the end does not fit a signed 32-bit count.
qint32 periodEnd(qint32 begin, const DecimalText &length);

// A seconds count of the terminals' clock (local calendar reading counted as UTC) that
// must fit the signed 32-bit validity field; fails the call otherwise.
qint32 validitySeconds(qint64 seconds);

// 16 upper-case hex digits: begin and end, each least significant byte first.
QString validityText(qint32 begin, qint32 end);

// Rights byte of the validity-period card: bit 0 delete, bit 4 reserved device 1.
int validityRights(bool deleteMode, bool deviceOne);

// The fixed frame of the voice module: FD 00 07 01 01 C4 FA BA C3 BD.
QByteArray voiceFrame();

// ---- card numbers -----------------------------------------------------------------

// The card argument of a card-number text by the window's one rule
// (cards::CardNumberFromText); fails the call with TypeMismatch when the text is no
// number and with Overflow when it does not land in signed 32 bits.
qint32 cardArgumentFromText(const QString &text, const QString &fieldName);

} // namespace poshelp
