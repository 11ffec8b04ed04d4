#include "console/store/StoredFrameParsers.h"

#include <QDate>
#include <QTime>

namespace {

// Blanks only, as the frames were stored; other characters belong to the text.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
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

// The byte written by the two hex digits at pos (0-based); false when the text ends
// inside them or one is not a hex digit.
bool hexByte(const QString &s, qsizetype pos, quint32 *value)
{
    if (pos < 0 || pos + 2 > s.size())
        return false;
    const int hi = hexDigit(s.at(pos));
    const int lo = hexDigit(s.at(pos + 1));
    if (hi < 0 || lo < 0)
        return false;
    *value = quint32(hi * 16 + lo);
    return true;
}

// Little-endian number of `bytes` bytes: the first two digits are the lowest byte.
bool littleEndian(const QString &s, qsizetype pos, int bytes, quint32 *value)
{
    quint32 result = 0;
    for (int i = 0; i < bytes; ++i) {
        quint32 b = 0;
        if (!hexByte(s, pos + 2 * i, &b))
            return false;
        result |= b << (8 * i);
    }
    *value = result;
    return true;
}

bool field16(const QString &s, qsizetype pos, QString *out)
{
    quint32 v = 0;
    if (!littleEndian(s, pos, 2, &v))
        return false;
    *out = QString::number(v);
    return true;
}

bool field32Signed(const QString &s, qsizetype pos, QString *out)
{
    quint32 v = 0;
    if (!littleEndian(s, pos, 4, &v))
        return false;
    *out = QString::number(qint32(v));
    return true;
}

// Six bytes year (from 2000), month, day, hour, minute, second.
bool fieldDateTime(const QString &s, qsizetype pos, QString *out)
{
    int b[6] = {};
    for (int i = 0; i < 6; ++i) {
        quint32 v = 0;
        if (!hexByte(s, pos + 2 * i, &v))
            return false;
        b[i] = int(v);
    }
    if (!QDate::isValid(2000 + b[0], b[1], b[2]) || !QTime::isValid(b[3], b[4], b[5]))
        return false;
    *out = DateTimeText(b[0], b[1], b[2], b[3], b[4], b[5]);
    return true;
}

// The device link writes whatever the date bytes say; a stored record must carry a date
// that exists, or it could not be checked or stored.
bool isRealDateTime(const QString &text)
{
    return text.size() == 19 && text.at(10) == QLatin1Char(' ')
           && QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid()
           && QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss")).isValid();
}

} // namespace

bool ParseUDPData(const QString &frameText, StoredFrameParts &parts)
{
    const QString s = trimBlanks(frameText);
    parts.Head = s.left(4);
    quint32 length = 0;
    if (!hexByte(s, 4, &length))
        return false;
    parts.Length = qint32(length);
    // The length field counts up to the check field, so Length + 48 runs to the end of a
    // received frame; the body keeps its check digits and "TAIL".
    parts.Body = s.mid(6, qsizetype(length) + 48);
    parts.Check = s.right(6).left(2);
    parts.Tail = s.right(4);
    return true;
}

bool ParseASCIIPacket(const QString &body, StoredBodyParts &parts)
{
    // The last 54 characters: 32 + 16 digits of the trailer, the check field, "TAIL".
    const QString s = trimBlanks(body);
    if (s.size() < 54)
        return false;
    const qsizetype plain = s.size() - 54;
    parts.PlainText = s.left(plain);
    parts.CipherText = s.mid(plain, 32);
    parts.NextFactor = s.mid(plain + 32, 16);
    return true;
}

bool ParseStoredPosRecord(const QString &data, StoredPosFields &fields)
{
    if (!field16(data, 0, &fields.RecordIndex))
        return false;
    if (data.size() < 6)
        return false;
    fields.ChannelNo = data.mid(4, 2);
    if (!field32Signed(data, 6, &fields.CardID))
        return false;
    if (!fieldDateTime(data, 14, &fields.DateTime))
        return false;
    quint32 status = 0;
    if (!hexByte(data, 26, &status))
        return false;
    fields.CardST = QString::number(status);
    return field16(data, 28, &fields.DeviceNo)
           && field32Signed(data, 32, &fields.Account)
           && field32Signed(data, 40, &fields.PosPay)
           && field16(data, 48, &fields.PosNo)
           && field16(data, 52, &fields.Reserved);
}

bool DecodeStoredFrame(const QString &frameText, StoredFrameDecode &out)
{
    out = StoredFrameDecode{};
    if (!ParseUDPData(frameText, out.frame))
        return false;
    out.stage = StoredFrameDecode::Frame;
    if (!ParseASCIIPacket(out.frame.Body, out.body))
        return false;
    out.stage = StoredFrameDecode::Body;
    if (!SplitFrameCmd(out.body.PlainText, out.cmd))
        return false;
    out.stage = StoredFrameDecode::Plaintext;
    // Only a device type ending in "A" is a POS record; the power-time terminals ("B")
    // are read with the access layout.
    out.kind = out.cmd.type1.endsWith(QLatin1Char('A')) ? StoredFrameDecode::PosRecord
                                                        : StoredFrameDecode::AccessRecord;
    const bool ok = out.kind == StoredFrameDecode::PosRecord ? ParseStoredPosRecord(out.cmd.data, out.pos)
                                                             : ParseAccessRecord(out.cmd.data, out.access)
                                                                   && isRealDateTime(out.access.DateTime);
    if (!ok)
        return false;
    out.stage = StoredFrameDecode::Record;
    return true;
}
