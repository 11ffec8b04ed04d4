/*
 * Splits the text of a frame into its parts in three stages and decodes two record layouts from
 * hexadecimal text. SplitFrameText yields the body, SplitFrameBody takes the command part out of
 * that body, and SplitFrameCmd cuts the command part into fields. The record parsers use small
 * readers that return empty when characters are missing, and the numeric ones also when a
 * character is no hexadecimal digit. Nothing is kept between calls. Out arguments are filled step
 * by step, so a false result can leave them partly written.
 */
#include "link/modTandrel.h"

#include <optional>

namespace {

// VB-style Trim: blanks only.
QString trimBlanks(const QString &s)
{
    // b stops at e, so a text of blanks only gives an empty string. Tabs and line ends stay,
    // unlike with QString::trimmed.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Value of the byte at characters pos, pos+1 (0-based) of s; empty when either character
// is missing or not a hexadecimal digit.
std::optional<int> byteAt(const QString &s, qsizetype pos)
{
    if (pos < 0 || pos + 2 > s.size())
        return std::nullopt;
    const int hi = hexDigit(s.at(pos));
    const int lo = hexDigit(s.at(pos + 1));
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return hi * 16 + lo;
}

// Low byte first: the text 3412 gives 52 + 256 * 18 = 4660.
std::optional<int> u16At(const QString &s, qsizetype pos)
{
    const auto lo = byteAt(s, pos), hi = byteAt(s, pos + 2);
    if (!lo || !hi)
        return std::nullopt;
    return *lo + 256 * *hi;
}

std::optional<qint32> s32At(const QString &s, qsizetype pos)
{
    // The loop runs from the last byte to the first, because the text has the least significant
    // byte first. Collecting in an unsigned value lets the top bit turn into the sign at the end:
    // FFFFFFFF gives -1.
    quint32 v = 0;
    for (int k = 3; k >= 0; --k) {
        const auto b = byteAt(s, pos + 2 * k);
        if (!b)
            return std::nullopt;
        v = (v << 8) | quint32(*b);
    }
    return qint32(v);
}

// Each byte is a plain binary number, not decimal digits: 18 in the text is 24 and gives the year
// 2024.
std::optional<QString> dateAt(const QString &s, qsizetype pos)
{
    int v[6];
    for (int k = 0; k < 6; ++k) {
        const auto b = byteAt(s, pos + 2 * k);
        if (!b)
            return std::nullopt;
        v[k] = *b;
    }
    return DateTimeText(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// The two characters at pos as they stand; empty when the text lacks them.
std::optional<QString> charsAt(const QString &s, qsizetype pos)
{
    if (pos < 0 || pos + 2 > s.size())
        return std::nullopt;
    return s.mid(pos, 2);
}

} // namespace

// The year counts from 2000. The other parts are padded to two digits but never cut, so a value of
// 100 or more shows in full.
QString DateTimeText(int y, int mo, int d, int h, int mi, int s)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return QString::number(2000 + y) + QLatin1Char('-') + two(mo) + QLatin1Char('-') + two(d)
        + QLatin1Char(' ') + two(h) + QLatin1Char(':') + two(mi) + QLatin1Char(':') + two(s);
}

bool SplitFrameText(const QString &frame, FrameTextParts &out)
{
    const QString s = trimBlanks(frame);
    // Head 4, length 2, check 2 and tail 4 make 12 characters; a text of exactly 12 has an empty
    // body.
    if (s.size() < 12)
        return false;
    out.head = s.left(4);
    out.lengthField = s.mid(4, 2);
    if (hexDigit(out.lengthField.at(0)) < 0 || hexDigit(out.lengthField.at(1)) < 0)
        return false;
    // With 20 characters the body is the 8 from position 6, the check stands at 14 and the tail at
    // 16.
    out.body = s.mid(6, s.size() - 12);
    out.check = s.mid(s.size() - 6, 2);
    out.tail = s.right(4);
    return true;
}

bool SplitFrameBody(const QString &body, FrameBodyParts &out)
{
    const QString s = trimBlanks(body);
    // The two trailers take 32 + 16 characters from the end, so a body of 50 leaves a command part
    // of 2.
    if (s.size() < 48)
        return false;
    out.cmdPart = s.left(s.size() - 48);
    out.trailer1 = s.mid(s.size() - 48, 32);
    out.trailer2 = s.right(16);
    return true;
}

bool SplitFrameCmd(const QString &cmdPart, FrameCmdParts &out)
{
    // mid past the end gives a short or empty string, so each field is set even for a short text.
    // The result tells whether the fixed 12 + 4 * 2 = 20 characters were there; data may be empty.
    out.mac = cmdPart.mid(0, 12);
    out.type1 = cmdPart.mid(12, 2);
    out.type2 = cmdPart.mid(14, 2);
    out.code = cmdPart.mid(16, 2);
    out.status = cmdPart.mid(18, 2);
    out.data = cmdPart.size() > 20 ? cmdPart.mid(20) : QString();
    return cmdPart.size() >= 20;
}

// Reads 32 characters: index 4, channel 2, card 8, date 12, state 2, record number 4. The first
// unreadable field ends the parse, and the fields before it stay written.
bool ParseAccessRecord(const QString &s, AccessRecordFields &out)
{
    const auto index = u16At(s, 0);
    if (!index)
        return false;
    out.RecordIndex = QString::number(*index);
    const auto channel = charsAt(s, 4);
    if (!channel)
        return false;
    out.ChannelNo = *channel;
    const auto card = s32At(s, 6);
    if (!card)
        return false;
    out.CardID = QString::number(*card);
    const auto date = dateAt(s, 14);
    if (!date)
        return false;
    out.DateTime = *date;
    const auto st = charsAt(s, 26);
    if (!st)
        return false;
    out.CardST = *st;
    const auto no = u16At(s, 28);
    if (!no)
        return false;
    out.RecordNo = QString::number(*no);
    return true;
}

bool ParsePosRecord(const QString &s, PosRecordFields &out)
{
    // The Visual Basic prefix for hexadecimal numbers: a channel 0A is stored as &h0A, while
    // ParseAccessRecord stores the bare characters.
    const QString h = QStringLiteral("&h");
    const auto index = u16At(s, 0);
    if (!index)
        return false;
    out.RecordIndex = QString::number(*index);
    const auto channel = charsAt(s, 4);
    if (!channel)
        return false;
    out.ChannelNo = h + *channel;
    const auto card = s32At(s, 6);
    if (!card)
        return false;
    out.CardID = QString::number(*card);
    const auto date = dateAt(s, 14);
    if (!date)
        return false;
    out.DateTime = *date;
    const auto st = charsAt(s, 26);
    if (!st)
        return false;
    out.CardST = h + *st;
    const auto op = charsAt(s, 28);
    if (!op)
        return false;
    out.OperateID = h + *op;
    // Characters 30 and 31, after the operator field, are passed over.
    const auto account = s32At(s, 32);
    if (!account)
        return false;
    out.Account = QString::number(*account);
    const auto pay = s32At(s, 40);
    if (!pay)
        return false;
    out.PosPay = QString::number(*pay);
    const auto posNo = u16At(s, 48);
    if (!posNo)
        return false;
    out.PosNo = QString::number(*posNo);
    // Counted from the end, not from a fixed position, so the text after PosNo may vary in length.
    // The text must therefore end exactly with the record number.
    const auto no = u16At(s, s.size() - 4);
    if (!no)
        return false;
    out.RecordNo = QString::number(*no);
    return true;
}
