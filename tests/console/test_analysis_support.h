#pragma once

// Stored frame texts for the analysis tests, written from record values, so the tests
// state what a terminal uploaded rather than positions in a text; and reads of the record
// database the tests check against.

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QtGlobal>

#include "console/store/RecordAnalysis.h"
#include "console/store/modADO.h"

namespace analysis_test {

inline const QString kMac = QStringLiteral("0012A1B2C3D4");
inline const QString kCipher = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
inline const QString kFactor = QStringLiteral("FEDCBA9876543210");

inline QString hexBytes(quint64 value, int bytes)
{
    QString s;
    for (int k = 0; k < bytes; ++k)
        s += QStringLiteral("%1").arg(quint32((value >> (8 * k)) & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

inline QString dateBytes(const QString &dayTime)
{
    const QDateTime t = QDateTime::fromString(dayTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Q_ASSERT(t.isValid());
    return hexBytes(quint64(t.date().year() - 2000), 1) + hexBytes(quint64(t.date().month()), 1)
           + hexBytes(quint64(t.date().day()), 1) + hexBytes(quint64(t.time().hour()), 1)
           + hexBytes(quint64(t.time().minute()), 1) + hexBytes(quint64(t.time().second()), 1);
}

struct Pos
{
    int index = 1;
    int channel = 1;
    qint32 card = 1234;
    QString dayTime = QStringLiteral("2012-05-01 10:00:00");
    int status = 0;
    int deviceNo = 3;
    qint32 accountFen = 10000;
    qint32 payFen = 550;
    int posNo = 10;
    int reserved = 1;
};

// 56 data digits.
inline QString posData(const Pos &p)
{
    return hexBytes(quint64(p.index), 2) + hexBytes(quint64(p.channel), 1) + hexBytes(quint32(p.card), 4)
           + dateBytes(p.dayTime) + hexBytes(quint64(p.status), 1) + hexBytes(quint64(p.deviceNo), 2)
           + hexBytes(quint32(p.accountFen), 4) + hexBytes(quint32(p.payFen), 4) + hexBytes(quint64(p.posNo), 2)
           + hexBytes(quint64(p.reserved), 2);
}

struct Access
{
    int index = 1;
    int channel = 2;
    qint32 card = 1234;
    QString dayTime = QStringLiteral("2012-05-01 10:00:00");
    int status = 0x0D;
    int number = 3;
};

// 40 data digits, as the access frames carry 20 data bytes.
inline QString accessData(const Access &a)
{
    return hexBytes(quint64(a.index), 2) + hexBytes(quint64(a.channel), 1) + hexBytes(quint32(a.card), 4)
           + dateBytes(a.dayTime) + hexBytes(quint64(a.status), 1) + hexBytes(quint64(a.number), 2)
           + QStringLiteral("05000000");
}

// A frame as the device link stores it; the length field counts from the MAC up to the
// check field.
inline QString frame(const QString &type, const QString &data, const QString &mac = kMac)
{
    const QString body = mac + type + QStringLiteral("01") + QStringLiteral("05") + QStringLiteral("FF") + data
                         + kCipher + kFactor + QStringLiteral("00TAIL");
    return QStringLiteral("HEAD") + hexBytes(quint64(body.size() - 6), 1) + body;
}

inline QString posFrame(const Pos &p, const QString &mac = kMac)
{
    return frame(QStringLiteral("0A"), posData(p), mac);
}

inline QString accessFrame(const Access &a, const QString &type = QStringLiteral("04"), const QString &mac = kMac)
{
    return frame(type, accessData(a), mac);
}

// Rows in table, or -1 when it cannot be counted.
inline qint64 count(const char *table)
{
    QSqlQuery q(ProgramDB());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

inline QString storedText(qint64 id)
{
    QString text;
    return ReadStoredFrameText(id, &text) ? text : QStringLiteral("<missing>");
}

} // namespace analysis_test
