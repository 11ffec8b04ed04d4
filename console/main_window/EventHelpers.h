#pragma once

// Texts and decisions of the main window's device-event handlers, kept free of widgets so
// that they can be checked on their own: record and report texts, the real-time answers,
// the error messages, the retry tag of the card commands and the bit grid's block text.

#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

enum class StoreFault;

namespace evh {

// ---- numbers and cards ------------------------------------------------------------

// A card number as the terminals carry it (signed 32 bits) shown unsigned.
QString UnsignedCardText(qint32 card);

// Fen as yuan with two decimals: 1234 -> "12.34", -50 -> "-0.50", 0 -> "0.00".
QString YuanText(qint64 fen);

// Card numbers step on in 32 bits: past 2147483647 comes -2147483648, which is the next
// card when read unsigned.
qint32 NextCard(qint32 card, qint32 step);

// ---- uploads, heartbeats, reports ---------------------------------------------------

QString AccessStatusText(qint32 cardST);
QString PosStatusText(qint32 cardST);
QString PosTimesStatusText(qint32 cardST);

// The card text of an access record: unsigned, blanks on the right up to 10 characters.
QString AccessCardText(qint32 card);

QString AccessRecordText(qint32 channelNo, const QString &card10, const QString &dateTime,
                         qint32 cardST, qint32 recordNo);
QString PosRecordText(qint32 channelNo, qint32 card, const QString &dateTime, qint32 cardST,
                      qint32 account, qint32 posPay, qint32 posNo);
QString PosTimesRecordText(qint32 channelNo, qint32 card, const QString &dateTime,
                           qint32 cardST, const QString &dateTimeE, qint32 posTimesPay);

QString HeartBeatText(qint32 st1, qint32 st2, const QString &dateTime);
QString StatusReportText(qint32 st1, qint32 st2, qint32 st3, qint32 st4,
                         const QString &dateTime);

// The code-07 card report: pairs of hex digits, each one character code. The number of
// pairs read follows the terminal software's rounding (see the cpp). A text holding a
// pair that is no hex number is shown as it came.
QString MCCardText(const QString &cardHex);

// A record that was not stored (and so not acknowledged), for its row: that it was not
// stored, why, and that the terminal sends it again.
QString StoreFailureText(StoreFault fault);

// ---- real-time answers --------------------------------------------------------------

// Whether a text box holds a number, as the validity-seconds check asks: blanks around
// it allowed, decimal point and exponent allowed, nothing else.
bool IsNumberText(const QString &text);

// "YYYY-MM-DD hh:mm:ss" of 1970-01-01 00:00:00 plus the seconds.
QString SecondsText(qint64 seconds);

// The end of a card swipe's permission: now plus the seconds of the text (a fraction
// taken to the nearest whole second, halves to even). Empty when the text holds no
// number or the end does not fit the answer's 32-bit field.
std::optional<qint32> SwipeEnd(qint64 now, const QString &secondsText);
// The end of a delay request's permission: now plus minutes x 60. Empty when it does
// not fit the answer's 32-bit field.
std::optional<qint32> DelayEnd(qint64 now, qint32 minutes);

// Output masks from the three output check boxes (chkJDNo 0-2).
qint32 SwipeOutputMask(const std::array<bool, 3> &ticked);
// Only the requested channel's own box counts; a channel without a box gives 0.
qint32 DelayChannelMask(qint32 channelNo, const std::array<bool, 3> &ticked);

QString DelayRequestText(qint32 channelNo, const QString &cardSN, qint32 delayMinutes);
QString PaymentText(qint32 channelNo, const QString &card, const QString &dateTime,
                    qint32 cardST, qint32 account, qint32 posPay, qint32 posNo);

enum class RTMethod { Vemra_RTACK, Vemra_RTACK_ByPW, PosACK };

struct RTAnswer
{
    RTMethod method = RTMethod::PosACK;
    qint32 Account = 0;
    qint32 PosPay = 0;
    qint32 Relay = 0;
    qint32 Beep = 0;
    qint32 BeepDelay = 0;
    qint32 BeepCount = 0;
    qint32 Interval = 3;
};

// password0: txtRT_PW(0) as it stands (blanks count as a password).
RTAnswer DelayAnswer(qint32 end, qint32 channelMask, const QString &password0);
RTAnswer SwipeAnswer(bool dualOutput, bool allow, qint32 end, qint32 outputMask,
                     const QString &password0, const QString &password1);
// setAccount: txtSetAccount when chkSetAccount is ticked, else empty.
RTAnswer PaymentAnswer(bool allow, qint32 account, qint32 posPay, qint32 cardST,
                       const std::optional<QString> &setAccount);

// ---- error events -------------------------------------------------------------------

struct ErrorMessage
{
    bool write = true;   // false: the message cell keeps its text
    bool beep = false;
    QString text;
};

ErrorMessage ErrorEventMessage(const QString &strErrName, const QString &strErrST,
                               const QString &description);

// ---- retry tags and the continuous card test ---------------------------------------

// "method|part|part..." and back.
QString RetryTag(const QString &method, const QStringList &parts);
QStringList RetryTagParts(const QString &tag);
// A tag part that stands for a number: a whole decimal number in signed 32 bits,
// blanks around it allowed.
std::optional<qint32> TagNumber(const QString &part);

// What a time-out sends again for a tag; kind None when the tag names no command that is
// repeated or a part it needs is missing or holds no number.
struct RetryCall
{
    enum Kind {
        None,
        AddCardToChannelNo,
        EditCardAtChannelNo,
        GetCardAtChannelNo,
        AddCardToAllChannel,
        EditCardToAllChannel,
        GetCardAtAllChannel,
        AddCardsBlockToAllChannel,
        EditCardsBlockToAllChannel,
    };
    Kind kind = None;
    qint32 channel = 0;
    qint32 card = 0;
    QString times;
    qint32 purview = 0;
    // the five entries of a block
    QList<int> cards;
    QStringList timesList;
    QList<int> purviews;
};
RetryCall RetryCallFromTag(const QString &tag);

// Five consecutive cards from the first, stepping in 32 bits.
QList<int> BlockCards(qint32 first);

// The row's test card as the grid keeps it (a number, a card text as typed, or nothing):
// empty counts as 0, text is read as a number; no value when it holds no number.
std::optional<qint32> RowDataCard(const QVariant &rowData);

// Answer texts of the card commands (column 5).
QString ChannelCardAnswerText(qint32 channelNo, qint32 card, const QString &purviewTimes,
                              qint32 purview);
QString AllChannelAnswerText(qint32 card, const QString &allPurviewTimes, qint32 allPurviews);
QString VemraAnswerText(qint32 card, const QString &name, const QString &oneLife);

// The test start of column 6 as a date-time; empty when the cell holds no date.
std::optional<QDateTime> CellDateTime(const QString &text);
QString TestTimerText(qint64 seconds);

// ---- bit grid -----------------------------------------------------------------------

// Cells in row order: index (r-1) x 8 + (c-1) for rows and columns 1 to 8. "True" is a
// set bit; anything else clear.
QString BlockTextFromCells(const QStringList &cells);
// 64 cell texts "True"/"False" from a 16-digit text; a pair that is missing or no hex
// number reads as 0.
QStringList CellsFromBlockText(const QString &blockText);
// labCardID over bit cell (row, col) of block txtBlocks; empty for a label cell. A block
// text that is no whole number gives the bare "卡号：".
std::optional<QString> CardUnderPointerText(const QString &blocksText, int row, int col);

} // namespace evh
