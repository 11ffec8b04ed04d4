#pragma once

// Helpers for tables of request builders: a build is run and its outcome written as
// one text, so one column holds bytes, argument error texts and call errors alike.

#include <functional>

#include <QMetaType>
#include <QString>

#include "commands/Encoders.h"

using Build = std::function<BuiltRequest()>;
Q_DECLARE_METATYPE(Build)

// Spaced upper-case hex of the bytes, the argument error text, or "!<number>" for a
// call error.
inline QString outcomeOf(const Build &build)
{
    try {
        const BuiltRequest r = build();
        if (r.isError())
            return r.errorText;
        return QString::fromLatin1(r.bytes.toHex(' ').toUpper());
    } catch (const CallError &e) {
        return QStringLiteral("!%1").arg(e.number);
    }
}

inline QString callError(CallError::Kind kind)
{
    return QStringLiteral("!%1").arg(int(kind));
}

// "00 11 22 33 44 AB FF FF <code> 00" followed by the data bytes given as hex text.
inline QString frameBytes(const char *mac, const char *code, const QString &data = {})
{
    QString s = QString::fromLatin1(QByteArray::fromHex(mac).toHex(' ').toUpper())
                + QStringLiteral(" FF FF ") + QLatin1String(code) + QStringLiteral(" 00");
    if (!data.isEmpty())
        s += QLatin1Char(' ') + data.simplified().toUpper();
    return s;
}
