/*
 * Turns the texts and ticks of the card panels into the numbers, strings and tags that the device
 * commands take, without touching a widget. Card texts become signed 32-bit arguments, time-zone
 * selections become one byte and then one of several text forms, and those results go into the
 * retry tags. Functions that read a number return an empty optional for unusable text, so a caller
 * has to test the result before sending. Nothing is kept between calls, so the functions can be
 * called in any order.
 */
#include "console/main_window/CardHelpers.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "console/main_window/EventHelpers.h"
#include "console/store/modADO.h"
#include "platform/CodePage936.h"

namespace cards {

namespace {

// Doubles hold these three limits and their halves exactly, so the comparisons in
// CardNumberFromText do not drift at the edges.
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kMaxSigned = 2147483647.0;
constexpr double kMinSigned = -2147483648.0;

// More copies than any terminal takes: the method refuses a count above 50 before it
// looks at the text, so the text never needs to be longer.
constexpr qint32 kMostBlocksWorthBuilding = 51;

// Half to the even neighbour.
double roundHalfEven(double v)
{
    // floor goes towards minus infinity, so diff lies in 0 to 1 for negative values too: -2.5
    // gives lower -3 and diff 0.5, and the odd -3 moves up to -2.
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

QString tagWith(const char *method, std::initializer_list<QString> parts)
{
    return evh::RetryTag(QLatin1String(method), QStringList(parts));
}

QString blockTag(const char *method, const CardBlock &block)
{
    // The block's first entry stands for the block.
    const QString times = block.purviewTimes.value(0);
    // value(0) yields 0 or an empty string for an empty list, so an empty block still gives a tag
    // instead of an out-of-range access.
    return tagWith(method, {QString::number(block.cards.value(0)), times,
                            QString::number(block.purviews.value(0))});
}

} // namespace

std::optional<qint32> CardNumberFromText(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    double v = t.toDouble(&ok); // QString::toDouble reads the C locale
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The reduction has to come before the rounding. 2147483647.5 becomes -2147483648.5 and rounds
    // to the even -2147483648, which fits; rounded first, it would follow another path.
    if (v > kMaxSigned)
        v -= kTwoTo32;
    v = roundHalfEven(v);
    // After the single reduction 6442450944 is still 2147483648, one above the limit, and is
    // refused here.
    if (v < kMinSigned || v > kMaxSigned)
        return std::nullopt;
    return qint32(v);
}

std::optional<qint32> WholeNumberFromText(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // A digit string too long for 64 bits clears ok; one that fits 64 bits but not 32 is caught by
    // the limits.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(v);
}

quint8 TimeZoneByte(const QList<bool> &selected, int itemsRead)
{
    qint32 value = 0;
    // The smallest of the three bounds wins, so a short list is never read past its end, and a
    // negative itemsRead leaves the loop without a pass.
    const int n = std::min<qsizetype>(std::min(itemsRead, 8), selected.size());
    for (int i = 0; i < n; ++i) {
        if (selected.at(i))
            value = SetBit(value, i, true);
    }
    return quint8(value);
}

QString TimeZoneString(quint8 timeZones)
{
    // Two digits times eight make sixteen characters: byte 9 gives "09" and then
    // "0909090909090909". The zero fill keeps that length for bytes below 16.
    return QStringLiteral("%1").arg(timeZones, 2, 16, QLatin1Char('0')).toUpper().repeated(8);
}

QString TimeZoneDecimalText(quint8 timeZones)
{
    return QString::number(timeZones);
}

QString TimeZoneHexText(quint8 timeZones)
{
    return QString::number(timeZones, 16).toUpper();
}

QString AddTimeZoneTextFromAnswer(const QString &answerText)
{
    bool ok = false;
    const uint value = answerText.trimmed().toUInt(&ok, 16);
    // "0A" parses to 10 and comes back as "10". Text that fails, an empty one included, is
    // returned untrimmed.
    return ok && value <= 0xFF ? TimeZoneDecimalText(quint8(value)) : answerText;
}

qint32 ClassByte(qint32 cardClass, bool rights)
{
    // The mask keeps the class within four bits, so the product stays at or below 240 and leaves
    // bit 0 free: class 3 with rights is 48 + 1 = 49.
    return SetBit((cardClass & 15) * 16, 0, rights);
}

int DisplayNameBytes(const QString &name)
{
    // Code page 936 takes one byte for an ASCII letter and two for a Chinese character, so the
    // character count is no substitute.
    return int(cp936::fromUnicode(name).size());
}

CardBlock BlockOfFive(qint32 first, int purviews)
{
    CardBlock b;
    for (quint32 k = 0; k < 5; ++k) {
        b.cards.append(qint32(quint32(first) + k)); // unsigned: wraps by definition
        b.purviewTimes.append(QLatin1String(kNoTimeZones));
        b.purviews.append(purviews);
    }
    return b;
}

QString TagAddCardToAllChannel(qint32 card, const QString &purviewTimes)
{
    return tagWith("DEVP2P_AddCardToAllChannel", {QString::number(card), purviewTimes});
}

QString TagEditCardToAllChannel(qint32 card, const QString &purviewTimes)
{
    return tagWith("DEVP2P_EditCardToAllChannel", {QString::number(card), purviewTimes});
}

QString TagGetCardAtAllChannel(qint32 card)
{
    return tagWith("DEVP2P_GetCardAtAllChannel", {QString::number(card)});
}

QString TagAddCardsBlockToAllChannel(const CardBlock &block)
{
    return blockTag("DEVP2P_AddCardsBlockToAllChannel", block);
}

QString TagEditCardsBlockToAllChannel(const CardBlock &block)
{
    return blockTag("DEVP2P_EditCardsBlockToAllChannel", block);
}

QString TagAddCardToChannelNo(qint32 channel, qint32 card, const QString &purviewTimes,
                              int purview)
{
    // The channel comes before the card here, unlike in the all-channel tags, which have no
    // channel part.
    return tagWith("DEVP2P_AddCardToChannelNo", {QString::number(channel), QString::number(card),
                                                 purviewTimes, QString::number(purview)});
}

QString TagEditCardAtChannelNo(qint32 channel, qint32 card, const QString &purviewTimes,
                               int purview)
{
    return tagWith("DEVP2P_EditCardAtChannelNo", {QString::number(channel), QString::number(card),
                                                  purviewTimes, QString::number(purview)});
}

QString TagGetCardAtChannelNo(qint32 channel, qint32 card)
{
    return tagWith("DEVP2P_GetCardAtChannelNo", {QString::number(channel), QString::number(card)});
}

QString RepeatedBlockText(const QString &blockText, qint32 count)
{
    if (count <= 0)
        return {};
    // A count of 1000 yields 51 copies, so the text's length does not show the count that was
    // asked for.
    return blockText.repeated(std::min(count, kMostBlocksWorthBuilding));
}

} // namespace cards
