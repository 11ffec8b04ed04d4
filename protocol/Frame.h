#pragma once

// The device frame, written once for both controls.
//
// A request goes out as "HEAD", a two-digit length field, the request bytes, the time
// (4 bytes, least significant first), four FF bytes and the MD5 digest of those n + 8
// bytes, all as upper-case hex, then "00TAIL". A reply comes in as "HEAD", the length
// field, the payload (MAC 6, device type, subclass, code, status, data) as hex, a
// 48-character trailer and "00TAIL"; nobody checks the length field's value or the trailer.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <optional>

#include "protocol/FieldReader.h"

namespace wire {

// Where a part of a frame text stands: indexes [begin, end).
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

// The cuts of the device link's reading of a frame text, shared by the received frame
// and the text splitters: blanks (U+0020 only) trimmed off both ends of a span; the body
// of a trimmed frame text (between the length field and the last six characters); the
// payload of a body (blanks trimmed, less the 48 trailer characters).
template <class Text>
Span trimBlanks(const Text &s, Span r)
{
    while (r.begin < r.end && s[r.begin] == QLatin1Char(' '))
        ++r.begin;
    while (r.end > r.begin && s[r.end - 1] == QLatin1Char(' '))
        --r.end;
    return r;
}
inline constexpr qsizetype kTrailerChars = 48;
inline constexpr qsizetype kHeaderChars = 20; // MAC, device type, subclass, code, status
inline Span bodyOf(Span text) { return {text.begin + 6, text.end - 6}; }
template <class Text>
std::optional<Span> payloadOf(const Text &s, Span body)
{
    const Span b = trimBlanks(s, body);
    if (b.size() < kTrailerChars)
        return std::nullopt;
    return Span{b.begin, b.end - kTrailerChars};
}

// The request frame of the request bytes, timed by the local clock and digested by the
// digest library (loaded by name at the first call). Throws CallError, before anything is
// built: more than maxRequest bytes (IndexOutOfRange), a clock outside 1970-01-01 00:00:00
// to 2038-01-19 03:14:07 (Overflow), a digest library or entry that cannot be loaded.
QByteArray requestFrame(QByteArrayView request, qsizetype maxRequest);

// A received frame: the datagram text (Latin-1, one character per byte) and the fields of
// its payload, parsed once. A value: copies share the text. Header fields are cut short
// (or empty) where the text ends; data fields are read with fields().
class ReceivedFrame
{
public:
    // Whether a datagram begins with "HEAD" and ends with "TAIL", exactly.
    static bool isFramed(QByteArrayView datagram);

    // The device link control's reading: blanks trimmed off the text, "HEAD" and the length
    // field, then the body up to the last six characters; blanks trimmed off the body, less
    // its 48 trailer characters, is the payload. Nothing when the text is shorter than 12
    // characters, its length field is not two hex digits, the body is shorter than 48 or the
    // payload shorter than 20 characters.
    static std::optional<ReceivedFrame> split(const QByteArray &datagram);
    // The set-up control's reading: the payload from character 7 to the end of the text.
    static ReceivedFrame fromCharacter7(const QByteArray &datagram);

    const QByteArray &text() const { return m_text; }

    QLatin1StringView mac() const { return part(0, 12); }
    QLatin1StringView deviceType() const { return part(12, 2); }
    QLatin1StringView subclass() const { return part(14, 2); }
    QLatin1StringView code() const { return part(16, 2); }
    QLatin1StringView status() const { return part(18, 2); }
    // The payload from d0: the data, and for a reply read from character 7 its trailer too.
    QLatin1StringView data() const { return part(20, m_payloadEnd - m_payload); }

    bool codeIs(const char (&two)[3]) const { return code() == QLatin1StringView(two, 2); }
    bool statusIs(const char (&two)[3]) const { return status() == QLatin1StringView(two, 2); }

    // Data byte dK at frame characters 27 + 2K and 28 + 2K (counted from 1), whatever the
    // payload's length.
    FrameReader fields() const { return FrameReader(view(), kFrameDataOrigin); }

private:
    ReceivedFrame(QByteArray text, qsizetype payload, qsizetype payloadEnd)
        : m_text(std::move(text)), m_payload(payload), m_payloadEnd(payloadEnd)
    {
    }
    QLatin1StringView view() const { return QLatin1StringView(m_text.constData(), m_text.size()); }
    // count characters from the payload's character at, cut at the payload's end.
    QLatin1StringView part(qsizetype at, qsizetype count) const;

    QByteArray m_text;
    qsizetype m_payload = 0;    // index of the MAC's first character
    qsizetype m_payloadEnd = 0; // index after the payload
};

} // namespace wire
