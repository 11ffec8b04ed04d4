/*
 * Turns loosely typed values into strict C++ ones. variantToInt32 and variantToBoolean read an
 * invalid or null variant as 0 or false, otherwise branch on the stored type and throw CallError
 * when the value cannot be represented. CheckIPFormat parses dotted text into bytes and reports
 * bad text by returning false; it throws only when the output array is too short.
 */
#include "platform/ControlShell.h"

#include "platform/CallError.h"
#include "platform/UdpSocket.h"

#include <cmath>
#include <cstdint>

namespace {

bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

[[noreturn]] void typeMismatch()
{
    throw CallError(CallError::TypeMismatch, QStringLiteral("Type mismatch"));
}

[[noreturn]] void overflow()
{
    throw CallError(CallError::Overflow, QStringLiteral("Overflow"));
}

} // namespace

int variantToInt32(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    double d = 0;
    bool ok = false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // True becomes -1, so a caller that compares the result with 1 will not match.
        return v.toBool() ? -1 : 0;
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::Float:
    case QMetaType::Double:
        d = v.toDouble();
        ok = std::isfinite(d);
        break;
    default:
        if (v.canConvert<qlonglong>()) {
            // Whole numbers are range-checked without passing through double. Text such as "2.7"
            // fails here and falls through to the parse below, which gives 3.
            const qlonglong ll = v.toLongLong(&ok);
            if (ok) {
                if (ll < INT32_MIN || ll > INT32_MAX)
                    overflow();
                return int(ll);
            }
        }
        d = v.toString().trimmed().toDouble(&ok);
        ok = ok && std::isfinite(d);
        break;
    }
    if (!ok)
        typeMismatch();
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    // Rounding precedes the range test, so 2147483647.4 still fits.
    d = std::nearbyint(d);
    if (d < double(INT32_MIN) || d > double(INT32_MAX))
        overflow();
    return int(d);
}

bool variantToBoolean(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            typeMismatch();
        return d != 0;
    }
    default:
        break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        typeMismatch();
    return d != 0;
}

// outIP must already hold four bytes, because parts are written in place as they are accepted. A
// failure at the third part leaves the first two overwritten.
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
        // Stripping zeros before the length test lets "007" through as 7 and leaves toInt at most
        // three digits, so it cannot overflow.
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 3)
            return false;
        const int value = digits.toInt();
        // A minus sign is tolerated only on zero: "-0" passes, "-1" does not.
        if ((negative && value != 0) || value > 255)
            return false;
        if (outIP.size() <= i)
            throw CallError(CallError::IndexOutOfRange, QStringLiteral("Subscript out of range"));
        outIP[i] = char(value);
    }
    return true;
}

QVariant sockBindsClose(UdpSocket &socket)
{
    socket.close();
    return {};
}
