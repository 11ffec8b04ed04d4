/*
 * Takes a sent frame apart by position and returns its request bytes once each part has passed.
 * FUZZ_REQUIRE aborts at the first part that fails, so later steps rely on earlier ones: size and
 * digits are checked before the length is computed and the hex decoded. The two hex parsers report
 * bad text as an empty optional instead of aborting.
 */
#include "fuzz/FrameCheck.h"

#include <QCryptographicHash>

#include "fuzz/FuzzSupport.h"
#include "protocol/Hex.h"

namespace fuzz {

namespace {

bool upperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

QString show(const QByteArray &frame)
{
    return QString::fromLatin1(frame.left(400));
}

} // namespace

QByteArray checkRequestFrame(const QByteArray &frame, qsizetype maxRequest, qint64 time)
{
    const QString f = show(frame);
    FUZZ_REQUIRE(frame.startsWith("HEAD") && frame.endsWith("00TAIL"), f);
    FUZZ_REQUIRE(frame.size() >= 80 && frame.size() % 2 == 0, f);
    for (qsizetype i = 4; i < frame.size() - 6; ++i)
        FUZZ_REQUIRE(upperHex(frame.at(i)), QStringLiteral("character %1 of %2").arg(i).arg(f));

    // Beside the request stand 60 characters: HEAD 4, length 2, time, FF bytes and digest 48,
    // 00TAIL 6. A frame of 80 characters gives n = 10 and the length text "44" (68).
    const qsizetype n = (frame.size() - 60) / 2;
    FUZZ_REQUIRE(n >= 10 && n <= maxRequest, QStringLiteral("%1 request bytes: %2").arg(n).arg(f));
    const QByteArray length = QByteArray::number((2 * n + 48) & 0xFF, 16).toUpper().rightJustified(2, '0');
    FUZZ_REQUIRE(frame.mid(4, 2) == length, f);

    const QByteArray bytes = QByteArray::fromHex(frame.mid(6, frame.size() - 12));
    FUZZ_REQUIRE(bytes.size() == n + 24, f);
    quint32 t = 0;
    for (int i = 0; i < 4; ++i)
        t |= quint32(quint8(bytes.at(n + i))) << (8 * i);
    FUZZ_REQUIRE(qint64(t) == time, QStringLiteral("time %1 for clock %2: %3").arg(t).arg(time).arg(f));
    FUZZ_REQUIRE(bytes.mid(n + 4, 4) == QByteArray(4, '\xFF'), f);
    const QByteArray digest = QCryptographicHash::hash(bytes.left(n + 8), QCryptographicHash::Md5);
    FUZZ_REQUIRE(bytes.mid(n + 8, 16) == digest, f);
    return bytes.left(n);
}

std::optional<int> hexNumber(QStringView digits)
{
    // Seven digits reach at most FFFFFFF, 268435455, so value cannot overflow an int.
    if (digits.isEmpty() || digits.size() > 7)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        const int d = phex::digit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

std::optional<QByteArray> macBytes(const QString &mac)
{
    QByteArray out;
    for (int k = 0; k < 6; ++k) {
        // Past the end of the text mid gives an empty view, which hexNumber rejects.
        const std::optional<int> value = hexNumber(QStringView(mac).mid(2 * k, 2));
        if (!value)
            return std::nullopt;
        out.append(char(*value));
    }
    return out;
}

} // namespace fuzz
