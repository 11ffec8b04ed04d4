#pragma once

// Helpers for tables of request builders: a build is run and its outcome written as
// one text, so one column holds bytes, argument error texts and call errors alike.

#include <functional>

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTest>

#include "protocol/Encoders.h"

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

// Hex text, blanks allowed, as bytes.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The outcome of a call error as the byte-valued tables write it: "!<number>".
inline QByteArray fails(CallError::Kind kind)
{
    return "!" + QByteArray::number(int(kind));
}

// The request bytes, "!<number>" for a call error, or "text:" and the returned text.
inline QByteArray requestOutcome(const Build &build)
{
    try {
        const BuiltRequest r = build();
        if (r.isError())
            return "text:" + r.errorText.toUtf8();
        return r.bytes;
    } catch (const CallError &e) {
        return "!" + QByteArray::number(e.number);
    }
}

// Spaced upper-case hex of the bytes.
inline QString spaced(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// PayloadHeader of a request to `mac` (twelve hex digits) with the given code.
inline QByteArray payloadHeader(const char *mac, quint8 code)
{
    return QByteArray::fromHex(mac) + "\xFF\xFF" + char(code) + '\0';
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

// The build succeeds with exactly the expected bytes.
inline void checkBuilt(const Build &build, const QByteArray &expected)
{
    const BuiltRequest r = build();
    QVERIFY2(!r.isError(), qPrintable(r.errorText));
    QCOMPARE(r.bytes.toHex(' '), expected.toHex(' '));
}

// The build throws a call error of that number.
inline void checkCallError(const Build &build, int number)
{
    try {
        const BuiltRequest r = build();
        QFAIL(qPrintable(QStringLiteral("no call error; text \"%1\", bytes %2")
                             .arg(r.errorText, QString::fromLatin1(r.bytes.toHex(' ')))));
    } catch (const CallError &e) {
        QCOMPARE(e.number, number);
    }
}
