#pragma once

// Hex digits of frame and field text: one reading for the controls, the request builders
// and the record store. Digits are 0-9, A-F and a-f; nothing else (no blanks, no signs).
// The text may be a QString, a QStringView or the Latin-1 view of a received datagram.

#include <QChar>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace phex {

// Value of one hex digit; -1 for any other character.
constexpr int digit(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

constexpr int digit(QChar c)
{
    return digit(c.unicode());
}

constexpr int digit(QLatin1Char c)
{
    return digit(char16_t(c.unicode()));
}

// The byte written by the two characters at pos, pos + 1 (0-based); -1 when the text
// lacks either of them or one is not a hex digit.
template <class Text>
int byteAt(const Text &s, qsizetype pos)
{
    if (pos < 0 || pos > qsizetype(s.size()) - 2)
        return -1;
    const int hi = digit(s[pos]);
    const int lo = digit(s[pos + 1]);
    if (hi < 0 || lo < 0)
        return -1;
    return hi * 16 + lo;
}

// N bytes one after the other from pos; empty when any of them cannot be read.
template <std::size_t N, class Text>
std::optional<std::array<int, N>> bytesAt(const Text &s, qsizetype pos)
{
    std::array<int, N> v{};
    for (std::size_t k = 0; k < N; ++k) {
        v[k] = byteAt(s, pos + 2 * qsizetype(k));
        if (v[k] < 0)
            return std::nullopt;
    }
    return v;
}

// Little-endian number of `bytes` (1 to 4) bytes from pos: the first two digits are the
// lowest byte. Empty when any of them cannot be read.
template <class Text>
std::optional<quint32> littleEndian(const Text &s, qsizetype pos, int bytes)
{
    quint32 v = 0;
    for (int k = 0; k < bytes; ++k) {
        const int b = byteAt(s, pos + 2 * qsizetype(k));
        if (b < 0)
            return std::nullopt;
        v |= quint32(b) << (8 * k);
    }
    return v;
}

} // namespace phex
