#include "protocol/Encoders.h"

#include "platform/CodePage936.h"
#include "protocol/Hex.h"

#include <QDate>
#include <QTime>

// Date6 reads date-time text strictly. Accepted, and nothing else:
//   YYYY-MM-DD hh:mm:ss   (the system's own form)
//   YYYY-MM-DD hh:mm      (seconds 0)
//   YYYY-MM-DD            (time 00:00:00)
// and the same with "/" in place of both "-" (the regional short form some hosts
// print, e.g. "2026/3/5 8:09:10"). YYYY is exactly four digits; month, day, hour,
// minute and second are one or two digits; one blank separates date and time; no
// leading or trailing blanks. A date that does not exist (2026-02-30), hour > 23,
// minute or second > 59 fail like any other text: type mismatch.
//
// Time4 reads four decimal pairs of "hh:mm-hh:mm" at fixed positions: characters
// 1-2, 4-5 and the first and last two of the last five characters. The separators
// are not looked at. Positions count UTF-16 units, so the full-width "～" (U+FF5E)
// the console's mask puts between the times counts as one character, as it must.

namespace enc {

namespace {

[[noreturn]] void overflow()
{
    throw CallError(CallError::Overflow, QStringLiteral("Overflow"));
}

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

[[noreturn]] void indexOutOfRange()
{
    throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
}

bool isDecimal(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// One or two decimal digits starting at pos; advances pos. -1 when none.
int readSmall(const QString &s, qsizetype &pos)
{
    if (pos >= s.size() || !isDecimal(s[pos]))
        return -1;
    int v = s[pos++].unicode() - u'0';
    if (pos < s.size() && isDecimal(s[pos]))
        v = v * 10 + (s[pos++].unicode() - u'0');
    return v;
}

bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool expect(const QString &s, qsizetype &pos, QChar c)
{
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

// Two decimal digits at [pos, pos+1]; type mismatch when missing or not digits.
quint8 decimalPair(const QString &s, qsizetype pos)
{
    if (pos < 0 || pos + 1 >= s.size() || !isDecimal(s[pos]) || !isDecimal(s[pos + 1]))
        typeMismatch();
    return static_cast<quint8>((s[pos].unicode() - u'0') * 10 + (s[pos + 1].unicode() - u'0'));
}

} // namespace

QByteArray U8(int value)
{
    if (value < 0 || value > 255)
        overflow();
    return QByteArray(1, static_cast<char>(value));
}

QByteArray U16LE(int value)
{
    if (value < 0 || value > 65535)
        overflow();
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(value & 0xFF);
    b[1] = static_cast<char>((value >> 8) & 0xFF);
    return b;
}

QByteArray U32LE(int value)
{
    if (value < 0)
        overflow();
    return ID32(value);
}

QByteArray ID32(int value)
{
    const quint32 v = static_cast<quint32>(value);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray HexBytes(const QString &text, int n)
{
    if (n < 0)
        indexOutOfRange();
    QByteArray b(n, '\0');
    for (int k = 0; k < n; ++k) {
        const qsizetype pos = 2 * qsizetype(k);
        if (pos >= text.size())
            typeMismatch();
        const int hi = phex::digit(text[pos]);
        if (hi < 0)
            typeMismatch();
        int value = hi;
        if (pos + 1 < text.size()) {
            const int lo = phex::digit(text[pos + 1]);
            if (lo < 0)
                typeMismatch();
            value = hi * 16 + lo;
        }
        b[k] = static_cast<char>(value);
    }
    return b;
}

QByteArray MacBytes(const QString &macText)
{
    return HexBytes(macText, 6);
}

QByteArray Date6(const QString &dateTime)
{
    const QString &s = dateTime;
    qsizetype pos = 0;

    if (s.size() < 4)
        typeMismatch();
    int year = 0;
    for (; pos < 4; ++pos) {
        if (!isDecimal(s[pos]))
            typeMismatch();
        year = year * 10 + (s[pos].unicode() - u'0');
    }
    if (pos >= s.size() || (s[pos] != u'-' && s[pos] != u'/'))
        typeMismatch();
    const QChar sep = s[pos++];
    const int month = readSmall(s, pos);
    if (month < 0 || !expect(s, pos, sep))
        typeMismatch();
    const int day = readSmall(s, pos);
    if (day < 0)
        typeMismatch();

    int hour = 0, minute = 0, second = 0;
    if (pos < s.size()) {
        if (!expect(s, pos, u' '))
            typeMismatch();
        hour = readSmall(s, pos);
        if (hour < 0 || !expect(s, pos, u':'))
            typeMismatch();
        minute = readSmall(s, pos);
        if (minute < 0)
            typeMismatch();
        if (pos < s.size()) {
            if (!expect(s, pos, u':'))
                typeMismatch();
            second = readSmall(s, pos);
            if (second < 0)
                typeMismatch();
        }
        if (pos != s.size())
            typeMismatch();
    }

    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        typeMismatch();

    QByteArray b(6, '\0');
    b[0] = static_cast<char>(year % 100);
    b[1] = static_cast<char>(month);
    b[2] = static_cast<char>(day);
    b[3] = static_cast<char>(hour);
    b[4] = static_cast<char>(minute);
    b[5] = static_cast<char>(second);
    return b;
}

QByteArray Time4(const QString &range)
{
    const qsizetype n = range.size();
    QByteArray b(4, '\0');
    b[0] = static_cast<char>(decimalPair(range, 0));
    b[1] = static_cast<char>(decimalPair(range, 3));
    b[2] = static_cast<char>(decimalPair(range, n - 5));
    b[3] = static_cast<char>(decimalPair(range, n - 2));
    return b;
}

QByteArray AnsiText(const QString &text)
{
    // What code page 936 cannot represent becomes "?", as the system's conversion does.
    return cp936::fromUnicode(text);
}

QByteArray Pin6(const QString &text)
{
    if (text.size() > 6)
        throw CallError(CallError::InvalidArgument,
                        QStringLiteral("Invalid procedure call or argument"));
    QByteArray b(6, '\0');
    const qsizetype pad = 6 - text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int v = phex::digit(text[i]);
        if (v < 0)
            typeMismatch();
        b[pad + i] = static_cast<char>(v);
    }
    return b;
}

bool CheckIPFormat(const QString &strIP, QByteArray &outIP)
{
    if (isBlankText(strIP))
        return false;
    const QStringList parts = strIP.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        QString t = parts.at(i).trimmed();
        bool negative = false;
        if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
            negative = t.startsWith(QLatin1Char('-'));
            t = t.mid(1);
        }
        if (t.isEmpty())
            return false;
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        QString digits = t;
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 3)
            return false;
        const int value = digits.toInt();
        if ((negative && value != 0) || value > 255)
            return false;
        if (outIP.size() <= i)
            indexOutOfRange();
        outIP[i] = char(value);
    }
    return true;
}

int elementAt(const QList<int> &array, int index)
{
    if (index < 0 || index >= array.size())
        indexOutOfRange();
    return array.at(index);
}

QString elementAt(const QStringList &array, int index)
{
    if (index < 0 || index >= array.size())
        indexOutOfRange();
    return array.at(index);
}

quint8 elementAt(const QByteArray &array, int index)
{
    if (index < 0 || index >= array.size())
        indexOutOfRange();
    return static_cast<quint8>(array.at(index));
}

Request::Request(const QString &macText, quint8 code, int length)
    : m_bytes(qMax(length, 10), '\0')
{
    put(0, MacBytes(macText));
    m_bytes[6] = '\xFF';
    m_bytes[7] = '\xFF';
    m_bytes[8] = static_cast<char>(code);
    m_bytes[9] = '\0';
}

Request::Request(const QString &macText, commands::Cmd method)
    : Request(macText, commands::command(method).code, commands::command(method).length)
{
}

Request::Request(const QString &macText, commands::SetupCmd method)
    : Request(macText, commands::command(method).code, commands::command(method).length)
{
}

Request &Request::put(int pos, const QByteArray &field)
{
    if (pos < 0)
        indexOutOfRange();
    const qsizetype end = qsizetype(pos) + field.size();
    if (end > m_bytes.size())
        m_bytes.resize(end, '\0');
    for (qsizetype i = 0; i < field.size(); ++i)
        m_bytes[pos + i] = field[i];
    return *this;
}

int Request::putVariableText(int pos, const QString &text)
{
    const QByteArray ansi = AnsiText(text);
    put(pos, ansi + QByteArray(1, '\0'));
    return int(ansi.size());
}

} // namespace enc
