#include "protocol/FrameText.h"

#include "protocol/Frame.h"
#include "protocol/Hex.h"

QString TrimBlanks(const QString &s)
{
    const wire::Span t = wire::trimBlanks(s, wire::Span{0, s.size()});
    return s.mid(t.begin, t.size());
}

// The cuts are the received frame's (protocol/Frame.h); these give them as texts.
bool SplitFrameText(const QString &frame, FrameTextParts &out)
{
    const wire::Span text = wire::trimBlanks(frame, wire::Span{0, frame.size()});
    if (text.size() < 12)
        return false;
    out.head = frame.mid(text.begin, 4);
    out.lengthField = frame.mid(text.begin + 4, 2);
    if (phex::byteAt(frame, text.begin + 4) < 0)
        return false;
    const wire::Span body = wire::bodyOf(text);
    out.body = frame.mid(body.begin, body.size());
    out.check = frame.mid(body.end, 2);
    out.tail = frame.mid(text.end - 4, 4);
    return true;
}

bool SplitFrameBody(const QString &body, FrameBodyParts &out)
{
    const std::optional<wire::Span> payload = wire::payloadOf(body, wire::Span{0, body.size()});
    if (!payload)
        return false;
    out.cmdPart = body.mid(payload->begin, payload->size());
    out.trailer1 = body.mid(payload->end, 32);
    out.trailer2 = body.mid(payload->end + 32, 16);
    return true;
}

bool SplitFrameCmd(const QString &cmdPart, FrameCmdParts &out)
{
    out.mac = cmdPart.mid(0, 12);
    out.type1 = cmdPart.mid(12, 2);
    out.type2 = cmdPart.mid(14, 2);
    out.code = cmdPart.mid(16, 2);
    out.status = cmdPart.mid(18, 2);
    out.data = cmdPart.size() > wire::kHeaderChars ? cmdPart.mid(wire::kHeaderChars) : QString();
    return cmdPart.size() >= wire::kHeaderChars;
}

// The record store reads its stored frames otherwise: the body keeps the check field and
// "TAIL", and the plaintext ends 54 characters before the body does.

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

namespace {

// Where the record date stands in a frame text: d7-d12.
constexpr qsizetype kFrameDatePos = wire::kFrameDataOrigin + 2 * 7;
constexpr qsizetype kFrameDateLen = 12;

} // namespace

QString FrameDateDigits(const QDateTime &dayTime)
{
    if (!dayTime.isValid())
        return {};
    const QDate d = dayTime.date();
    const QTime t = dayTime.time();
    // The frame counts the year from 2000 in one byte.
    if (d.year() < 2000 || d.year() > 2255)
        return {};
    const int bytes[6] = {d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second()};
    QString out;
    for (int b : bytes)
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

std::optional<QString> FrameTextWithDate(const QString &frameText, const QDateTime &dayTime)
{
    const QString digits = FrameDateDigits(dayTime);
    if (digits.size() != kFrameDateLen)
        return std::nullopt;
    // The record was decoded from the text without its leading blanks, and from a body
    // without the blanks that open it (those after the length field).
    const auto skipBlanks = [&](qsizetype i) {
        while (i < frameText.size() && frameText.at(i) == QLatin1Char(' '))
            ++i;
        return i;
    };
    const qsizetype body = skipBlanks(skipBlanks(0) + 6);
    const qsizetype pos = body + kFrameDatePos - 6;
    if (frameText.size() < pos + kFrameDateLen)
        return std::nullopt;
    QString text = frameText;
    text.replace(pos, kFrameDateLen, digits);
    return text;
}
