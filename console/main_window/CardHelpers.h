#pragma once

// What the card panels send, worked out from the panels' field texts without any widget:
// the card argument, time-zone bytes and strings, rights and class bytes, the block of
// five, the retry tags and the blacklist block arithmetic.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace cards {

// --- Numbers from text boxes ------------------------------------------------------

// A card-number text to the signed 32-bit card argument: a decimal number (blanks
// around it ignored, optional sign and fraction); above 2147483647 it is reduced by
// 4294967296 once; then rounded to the nearest whole number, a half to the even one.
// Nothing when the text is no number or the result lies outside signed 32 bits.
// "2875432402" -> -1419534894, "4294967295" -> -1, "4294967296" -> 0.
std::optional<qint32> CardNumberFromText(const QString &text);

// The card as the user sees it: the argument's bits read unsigned.
inline quint32 UnsignedCard(qint32 card) { return quint32(card); }

// A whole decimal number in signed 32 bits (channel, block number, block count):
// optional sign, digits, blanks around it. Nothing for anything else.
std::optional<qint32> WholeNumberFromText(const QString &text);

// --- Card download arguments ------------------------------------------------------

// Bit i set for each item i < itemsRead that is selected (items beyond the list count
// as not selected). The all-channel edit reads 8 items, the other downloads 4.
quint8 TimeZoneByte(const QList<bool> &selected, int itemsRead);

// The byte as two upper-case hexadecimal digits, once for each of the eight channels.
QString TimeZoneString(quint8 timeZones);
inline constexpr char kNoTimeZones[] = "0000000000000000";

// The byte as the single-channel add takes it: decimal, no leading zeros ("0", "9", "15").
QString TimeZoneDecimalText(quint8 timeZones);
// The byte as the single-channel edit takes it: hexadecimal, no leading zeros. The edit
// reads its purview times as hexadecimal (as its answer reports them), so decimal text
// would turn 10..15 into other time zones; for 0..9 both texts are the same.
QString TimeZoneHexText(quint8 timeZones);

// The time-zone text of a single-channel answer (two hexadecimal digits, "0A") in the
// form the add reads it ("10"); a text that is no such byte is returned as it stands.
QString AddTimeZoneTextFromAnswer(const QString &answerText);

inline int AllChannelRights(bool ticked) { return ticked ? 255 : 0; }
inline int SingleChannelRights(bool ticked) { return ticked ? 1 : 0; }

// The named download's class byte: (class AND 15) x 16, bit 0 = the rights box.
qint32 ClassByte(qint32 cardClass, bool rights);

// Bytes the display name takes in the terminal's code page; the name field holds 8.
int DisplayNameBytes(const QString &name);
inline constexpr int kDisplayNameField = 8;

// Five consecutive cards from `first` on, each with no time zones and `purviews`.
// The numbers follow the unsigned card numbers, so a block from 2147483646 goes on
// with 2147483647, -2147483648 (card 2147483648), ... instead of stopping.
struct CardBlock
{
    QList<int> cards;
    QStringList purviewTimes;
    QList<int> purviews;
};
CardBlock BlockOfFive(qint32 first, int purviews);

// --- Retry tags -------------------------------------------------------------------

// The tags the card buttons write (built with evh::RetryTag, which the answer and
// time-out handlers read back).
QString TagAddCardToAllChannel(qint32 card, const QString &purviewTimes);
QString TagEditCardToAllChannel(qint32 card, const QString &purviewTimes);
QString TagGetCardAtAllChannel(qint32 card);
QString TagAddCardsBlockToAllChannel(const CardBlock &block);
QString TagEditCardsBlockToAllChannel(const CardBlock &block);
QString TagAddCardToChannelNo(qint32 channel, qint32 card, const QString &purviewTimes,
                              int purview);
QString TagEditCardAtChannelNo(qint32 channel, qint32 card, const QString &purviewTimes,
                               int purview);
QString TagGetCardAtChannelNo(qint32 channel, qint32 card);

// --- Blacklist blocks ---------------------------------------------------------------

inline constexpr int kCardsPerBlock = 64;

// Block of a card (its unsigned number) and its cell in the 8x8 bit grid (1-based).
inline quint32 BlockOfCard(quint32 card) { return card / kCardsPerBlock; }
inline int CellRowOfCard(quint32 card) { return int(card % kCardsPerBlock) / 8 + 1; }
inline int CellColumnOfCard(quint32 card) { return int(card % 8) + 1; }

// The list text of the batch download: the block text `count` times (empty for 0 or less;
// counts above what any terminal takes are capped, the method refuses them anyway).
QString RepeatedBlockText(const QString &blockText, qint32 count);

} // namespace cards
