/*
 * Cuts a frame's text into its parts and turns the data text of uploaded records into printable
 * fields. The three splitters are meant to be chained by the caller: SplitFrameText yields the
 * body, SplitFrameBody cuts the command part out of that, and SplitFrameCmd separates its header
 * fields from the data, which the record parsers read from position 0. Positions count characters,
 * two to a byte. The parsers join small optional readers with &&, so the first failed read ends
 * the parse.
 */
#include "protocol/modTandrel.h"

#include <optional>

#include "protocol/Frame.h"
#include "protocol/Hex.h"

namespace {

std::optional<int> u16At(const QString &s, qsizetype pos)
{
    const auto v = phex::littleEndian(s, pos, 2);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

std::optional<qint32> s32At(const QString &s, qsizetype pos)
{
    // The four bytes are taken as a signed number, so "FFFFFFFF" becomes -1, while u16At keeps
    // "FFFF" as 65535.
    const auto v = phex::littleEndian(s, pos, 4);
    return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
}

std::optional<QString> dateAt(const QString &s, qsizetype pos)
{
    const auto v = phex::bytesAt<6>(s, pos);
    if (!v)
        return std::nullopt;
    // The bytes are plain binary, not decimal digits: "180C1F173B00" gives 24, 12, 31, 23, 59, 0
    // and so "2024-12-31 23:59:00".
    return DateTimeText((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]);
}

// The two characters at pos as they stand; empty when the text lacks them.
std::optional<QString> charsAt(const QString &s, qsizetype pos)
{
    if (pos < 0 || pos + 2 > s.size())
        return std::nullopt;
    return s.mid(pos, 2);
}

// Each field is stored as soon as it is read, so a failed parse leaves the fields before
// it filled in.
bool setNumber(const std::optional<int> &v, QString &field)
{
    if (!v)
        return false;
    field = QString::number(*v);
    return true;
}

bool setText(const std::optional<QString> &v, const QString &prefix, QString &field)
{
    if (!v)
        return false;
    field = prefix + *v;
    return true;
}

// The fields both record layouts begin with; `prefix` goes before the two-digit codes.
template <typename Fields>
bool parseRecordHead(const QString &s, Fields &out, const QString &prefix)
{
    return setNumber(u16At(s, 0), out.RecordIndex)
        && setText(charsAt(s, 4), prefix, out.ChannelNo)
        && setNumber(s32At(s, 6), out.CardID)
        && setText(dateAt(s, 14), QString(), out.DateTime)
        && setText(charsAt(s, 26), prefix, out.CardST);
}

} // namespace

QString TrimBlanks(const QString &s)
{
    const wire::Span t = wire::trimBlanks(s, wire::Span{0, s.size()});
    return s.mid(t.begin, t.size());
}

QString DateTimeText(int y, int mo, int d, int h, int mi, int s)
{
    return wire::dateTimeText({y, mo, d, h, mi, s});
}

// The cuts are the received frame's (protocol/Frame.h); these give them as texts.
bool SplitFrameText(const QString &frame, FrameTextParts &out)
{
    const wire::Span text = wire::trimBlanks(frame, wire::Span{0, frame.size()});
    if (text.size() < 12)
        return false;
    out.head = frame.mid(text.begin, 4);
    out.lengthField = frame.mid(text.begin + 4, 2);
    // Tested after the first two assignments, so a bad length field returns false with head and
    // lengthField already replaced.
    if (phex::byteAt(frame, text.begin + 4) < 0)
        return false;
    // bodyOf is given only the span, so the value in the length field does not move the cuts.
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
    // A text of exactly 20 characters is a complete header with empty data and still succeeds.
    out.data = cmdPart.size() > wire::kHeaderChars ? cmdPart.mid(wire::kHeaderChars) : QString();
    return cmdPart.size() >= wire::kHeaderChars;
}

bool ParseAccessRecord(const QString &s, AccessRecordFields &out)
{
    return parseRecordHead(s, out, QString()) && setNumber(u16At(s, 28), out.RecordNo);
}

bool ParsePosRecord(const QString &s, PosRecordFields &out)
{
    const QString h = QStringLiteral("&h");
    // Reading PosNo needs 52 characters, so s.size() - 4 is at least 48 by the time it is used. A
    // 60-character record has its RecordNo at 56.
    return parseRecordHead(s, out, h)
        && setText(charsAt(s, 28), h, out.OperateID)
        && setNumber(s32At(s, 32), out.Account)
        && setNumber(s32At(s, 40), out.PosPay)
        && setNumber(u16At(s, 48), out.PosNo)
        && setNumber(u16At(s, s.size() - 4), out.RecordNo);
}
