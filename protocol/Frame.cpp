/*
 * Builds outgoing request texts and finds the payload range of incoming datagrams. requestFrame
 * digests the raw bytes first and only then writes everything as hex into one buffer. split and
 * fromCharacter7 are two ways to choose the payload range; the header fields are then cut through
 * part, which stays inside that range.
 */
#include "protocol/Frame.h"

#include <QVarLengthArray>

#include <cstring>

#include "crypto/MD5.h"
#include "platform/CallError.h"
#include "platform/LibraryLoader.h"
#include "platform/LocalClock.h"
#include "protocol/Hex.h"

namespace wire {

namespace {

// Moves the caller's pointer on by 2 * n, so successive calls append; the byte 0xA5 becomes "A5".
void putHex(char *&p, const unsigned char *bytes, qsizetype n)
{
    static const char digits[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < n; ++i) {
        *p++ = digits[bytes[i] >> 4];
        *p++ = digits[bytes[i] & 0x0F];
    }
}

} // namespace

QByteArray requestFrame(QByteArrayView request, qsizetype maxRequest)
{
    const qsizetype n = request.size();
    if (n > maxRequest)
        throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));

    const qint64 t = pclock::localSeconds();
    if (t < 0 || t > 2147483647)
        throw CallError(CallError::Overflow, QStringLiteral("Overflow"));

    // The digested bytes: the request, the time least significant first, four FF bytes.
    QVarLengthArray<unsigned char, 1032> digested(n + 8);
    std::memcpy(digested.data(), request.data(), size_t(n));
    for (int i = 0; i < 4; ++i)
        digested[n + i] = uchar((t >> (8 * i)) & 0xFF);
    std::memset(digested.data() + n + 4, 0xFF, 4);

    unsigned char digest[16];
    const auto md5 = libload::entryAs<MD5TheDataFn>(libload::kDigestLibrary, "MD5TheData");
    md5(digested.data(), int32_t(n + 8), digest);

    // The length field counts the characters between itself and "00TAIL"; only its low
    // eight bits are written.
    const unsigned char length = uchar((2 * n + 48) & 0xFF);
    // The buffer starts uninitialised, so the writes below must fill it exactly: 4 + 2 + 2 * (n +
    // 8) + 32 + 6 = 2 * n + 60. With n = 10 that is 80 characters and a length field of 44 hex
    // (68).
    QByteArray frame(2 * n + 60, Qt::Uninitialized);
    char *p = frame.data();
    std::memcpy(p, "HEAD", 4);
    p += 4;
    putHex(p, &length, 1);
    putHex(p, digested.data(), n + 8);
    putHex(p, digest, 16);
    std::memcpy(p, "00TAIL", 6);
    return frame;
}

bool ReceivedFrame::isFramed(QByteArrayView datagram)
{
    return datagram.startsWith("HEAD") && datagram.endsWith("TAIL");
}

std::optional<ReceivedFrame> ReceivedFrame::split(const QByteArray &datagram)
{
    const QLatin1StringView s(datagram.constData(), datagram.size());
    const Span text = trimBlanks(s, Span{0, s.size()});
    // Twelve characters are the two six-character ends with nothing between them, so after this
    // test bodyOf cannot return a negative size.
    if (text.size() < 12 || phex::byteAt(s, text.begin + 4) < 0)
        return std::nullopt;
    const std::optional<Span> payload = payloadOf(s, bodyOf(text));
    if (!payload || payload->size() < kHeaderChars)
        return std::nullopt;
    return ReceivedFrame(datagram, payload->begin, payload->end);
}

ReceivedFrame ReceivedFrame::fromCharacter7(const QByteArray &datagram)
{
    // A datagram shorter than six characters gets an empty payload at its end, so its header
    // fields come out empty.
    return ReceivedFrame(datagram, qMin<qsizetype>(6, datagram.size()), datagram.size());
}

QLatin1StringView ReceivedFrame::part(qsizetype at, qsizetype count) const
{
    // Clamping both ends keeps sliced() within the text: a 19-character payload gives a
    // one-character status(), and data() can ask for more than is left.
    const qsizetype begin = qMin(m_payload + at, m_payloadEnd);
    const qsizetype end = qMin(begin + count, m_payloadEnd);
    return view().sliced(begin, end - begin);
}

} // namespace wire
