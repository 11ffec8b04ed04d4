/*
 * Reads typed fields by byte offset from a reply held as hex text, with charIndex giving the
 * character position; numeric and date reads throw ConversionError on characters that do not
 * parse, while text and hex return what is there, possibly an empty string.
 */
#include "link/Replies.h"
#include "link/uTandrel.h"
#include "protocol/Hex.h"

namespace replies {

namespace {

// The byte whose two characters start at the 0-based index i.
int byteAtIndex(const QString &s, qint64 i)
{
    const int v = phex::byteAt(s, qsizetype(i));
    if (v < 0)
        throw ConversionError();
    return v;
}

quint32 littleEndianAt(const QString &s, qint64 i, int bytes)
{
    const auto v = phex::littleEndian(s, qsizetype(i), bytes);
    if (!v)
        throw ConversionError();
    return *v;
}

} // namespace

Reader::Reader(const uTandrel &control) : m_frame(control.replyFrame()) {}

int Reader::byte(int k) const
{
    return byteAtIndex(m_frame, charIndex(k));
}

int Reader::u16(int k) const
{
    return int(littleEndianAt(m_frame, charIndex(k), 2));
}

int Reader::s32(int k) const
{
    // The conversion keeps the bit pattern, so 0xFFFFFFFF reads as -1.
    return qint32(littleEndianAt(m_frame, charIndex(k), 4));
}

QString Reader::text(int k, qint64 charCount) const
{
    const qint64 i = charIndex(k);
    if (k < 0 || charCount <= 0 || i >= m_frame.size())
        return {};
    // The length is clipped to the frame's end: asking for 96 characters with 40 left gives 40.
    return m_frame.mid(qsizetype(i), qsizetype(qMin<qint64>(charCount, m_frame.size() - i)));
}

QString Reader::hex(int k, int count) const
{
    return text(k, 2 * qint64(count));
}

QString Reader::date6(int k) const
{
    const auto v = phex::bytesAt<6>(m_frame, qsizetype(charIndex(k)));
    if (!v)
        throw ConversionError();
    return DateTimeText((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]);
}

} // namespace replies
