/*
 * Converts a QVariant to a 32-bit integer or a truth value, taking invalid and null variants as 0
 * and false. What cannot be read as a number throws a type mismatch, and an integer result outside
 * 32 bits throws an overflow.
 */
#include "platform/Variants.h"

#include "platform/CallError.h"

#include <cmath>
#include <cstdint>

namespace {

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
        // True becomes -1, not 1, so callers must not compare the result with 1.
        return v.toBool() ? -1 : 0;
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::Float:
    case QMetaType::Double:
        d = v.toDouble();
        ok = std::isfinite(d);
        break;
    default:
        // Whole numbers take this path. A text such as "12.5" fails here and is parsed as a double
        // below.
        if (v.canConvert<qlonglong>()) {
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
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    // Rounding comes before the range test, so 2147483647.5 overflows.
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
