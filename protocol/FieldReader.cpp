/*
 * Turns hex character pairs at fixed places into numbers, dates, addresses and raw text. The byte
 * number becomes a character position through index(), the try forms read there and report failure
 * in their result, and the number, date and address forms build on them and throw ConversionError
 * instead. Text fields are clipped at the end and do not throw.
 */
#include "protocol/FieldReader.h"

#include "protocol/Hex.h"

namespace wire {

namespace {

// A value 0..999 with at least `minDigits` digits, written at p; returns the end.
char16_t *putDecimal(char16_t *p, int value, int minDigits)
{
    // Digits come out lowest first and are copied in reverse: 7 with two digits is stored as 7, 0
    // and written as 07. Four places are enough for a year made from a byte, at most 2255.
    char16_t digits[4];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < minDigits)
        digits[n++] = u'0';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

} // namespace

QString dateTimeText(const std::array<int, 6> &v)
{
    // Built in place: this runs for every uploaded record.
    char16_t buffer[32];
    char16_t *p = putDecimal(buffer, 2000 + v[0], 4);
    const char16_t separators[] = {u'-', u'-', u' ', u':', u':'};
    for (int i = 1; i < 6; ++i) {
        *p++ = separators[i - 1];
        p = putDecimal(p, v[i], 2);
    }
    return QString(reinterpret_cast<const QChar *>(buffer), qsizetype(p - buffer));
}

template <class View>
int FieldReader<View>::tryByte(int k) const
{
    return phex::byteAt(m_text, index(k));
}

template <class View>
std::optional<quint32> FieldReader<View>::tryLittleEndian(int k, int bytes) const
{
    return phex::littleEndian(m_text, index(k), bytes);
}

template <class View>
std::optional<std::array<int, 6>> FieldReader<View>::tryDate(int k) const
{
    return phex::bytesAt<6>(m_text, index(k));
}

template <class View>
std::optional<View> FieldReader<View>::tryChars(int k) const
{
    const qsizetype i = index(k);
    if (i < 0 || i + 2 > m_text.size())
        return std::nullopt;
    return m_text.sliced(i, 2);
}

template <class View>
int FieldReader<View>::byte(int k) const
{
    const int v = tryByte(k);
    if (v < 0)
        throw ConversionError();
    return v;
}

template <class View>
int FieldReader<View>::u16(int k) const
{
    const auto v = tryLittleEndian(k, 2);
    if (!v)
        throw ConversionError();
    return int(*v);
}

template <class View>
qint32 FieldReader<View>::s32(int k) const
{
    const auto v = tryLittleEndian(k, 4);
    if (!v)
        throw ConversionError();
    return qint32(*v);
}

template <class View>
QString FieldReader<View>::text(int k, qint64 charCount) const
{
    const qint64 i = index(k);
    if (i < 0 || charCount <= 0 || i >= m_text.size())
        return {};
    // With origin 0, a text of 10 characters and k = 3, a request for 8 characters starts at 6 and
    // gets the last 4.
    return m_text.sliced(qsizetype(i), qsizetype(qMin<qint64>(charCount, m_text.size() - i))).toString();
}

template <class View>
QString FieldReader<View>::date6(int k) const
{
    const auto v = tryDate(k);
    if (!v)
        throw ConversionError();
    return dateTimeText(*v);
}

template <class View>
QString FieldReader<View>::dotted(int k) const
{
    return QStringLiteral("%1.%2.%3.%4").arg(byte(k)).arg(byte(k + 1)).arg(byte(k + 2)).arg(byte(k + 3));
}

// The member bodies are in this source file, so a further View type needs its own instantiation
// here to link.
template class FieldReader<QLatin1StringView>;
template class FieldReader<QStringView>;

} // namespace wire
