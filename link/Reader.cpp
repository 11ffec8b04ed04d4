#include "link/Replies.h"
#include "link/uTandrel.h"

namespace replies {

namespace {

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

// The byte whose two characters start at the 0-based index i.
int byteAtIndex(const QString &s, qint64 i)
{
    if (i < 0 || i + 2 > s.size())
        throw ConversionError();
    const int hi = hexDigit(s.at(qsizetype(i)));
    const int lo = hexDigit(s.at(qsizetype(i + 1)));
    if (hi < 0 || lo < 0)
        throw ConversionError();
    return hi * 16 + lo;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

Reader::Reader(const uTandrel &control) : m_frame(control.replyFrame()) {}

int Reader::byte(int k) const
{
    return byteAtIndex(m_frame, charIndex(k));
}

int Reader::u16(int k) const
{
    const qint64 i = charIndex(k);
    return byteAtIndex(m_frame, i) + 256 * byteAtIndex(m_frame, i + 2);
}

int Reader::s32(int k) const
{
    const qint64 i = charIndex(k);
    quint32 v = 0;
    for (int b = 3; b >= 0; --b)
        v = (v << 8) | quint32(byteAtIndex(m_frame, i + 2 * b));
    return qint32(v);
}

QString Reader::text(int k, qint64 charCount) const
{
    const qint64 i = charIndex(k);
    if (k < 0 || charCount <= 0 || i >= m_frame.size())
        return {};
    return m_frame.mid(qsizetype(i), qsizetype(qMin<qint64>(charCount, m_frame.size() - i)));
}

QString Reader::hex(int k, int count) const
{
    return text(k, 2 * qint64(count));
}

QString Reader::date6(int k) const
{
    const qint64 i = charIndex(k);
    int v[6];
    for (int b = 0; b < 6; ++b)
        v[b] = byteAtIndex(m_frame, i + 2 * b);
    return QString::number(2000 + v[0]) + QLatin1Char('-') + twoDigits(v[1]) + QLatin1Char('-')
        + twoDigits(v[2]) + QLatin1Char(' ') + twoDigits(v[3]) + QLatin1Char(':')
        + twoDigits(v[4]) + QLatin1Char(':') + twoDigits(v[5]);
}

} // namespace replies
