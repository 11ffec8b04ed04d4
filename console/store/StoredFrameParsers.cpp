#include "console/store/StoredFrameParsers.h"

#include <QDate>
#include <QTime>

#include "protocol/Hex.h"

namespace {

// Two- and four-byte numbers are little-endian: the first two digits are the lowest byte.
bool field16(const QString &s, qsizetype pos, QString *out)
{
    const auto v = phex::littleEndian(s, pos, 2);
    if (!v)
        return false;
    *out = QString::number(*v);
    return true;
}

bool field32Signed(const QString &s, qsizetype pos, QString *out)
{
    const auto v = phex::littleEndian(s, pos, 4);
    if (!v)
        return false;
    *out = QString::number(qint32(*v));
    return true;
}

// Six bytes year (from 2000), month, day, hour, minute, second.
bool fieldDateTime(const QString &s, qsizetype pos, QString *out)
{
    const auto bytes = phex::bytesAt<6>(s, pos);
    if (!bytes)
        return false;
    const auto &b = *bytes;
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
    const QString s = TrimBlanks(frameText);
    parts.Head = s.left(4);
    // A text that ends after character 5 has a one-digit length field.
    const int length = s.size() == 5 ? phex::digit(s.at(4)) : phex::byteAt(s, 4);
    if (length < 0)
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
    const QString s = TrimBlanks(body);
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
    const int status = phex::byteAt(data, 26);
    if (status < 0)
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
