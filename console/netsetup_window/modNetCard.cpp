/*
 * Lists this PC's IPv4 addresses as text, checks an address typed for the network card, and keeps
 * the chosen one in a one-line file. Addresses travel as 4 bytes in network order from the source
 * to IPBytesToText(), so nothing swaps bytes. SaveNetCardIP() writes the shared strNetCardIP,
 * while LoadNetCardIP() only returns the stored line and leaves the variable alone.
 */
#include "console/netsetup_window/modNetCard.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace modNetCard {

QString strNetCardIP;

QString IPBytesToText(const quint8 bytes[4])
{
    quint8 b[4];
    std::memcpy(b, bytes, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

std::optional<QList<QByteArray>> KernelAddressSource::addresses() const
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    QList<QByteArray> out;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        // getifaddrs() also lists interfaces without an address, whose ifa_addr is null, so that
        // test must come first.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in in;
        std::memcpy(&in, a->ifa_addr, sizeof in);
        out << QByteArray(reinterpret_cast<const char *>(&in.sin_addr.s_addr), 4);
    }
    ::freeifaddrs(list);
    return out;
}

QString GetLocalIPList(const LocalAddressSource &source)
{
    const std::optional<QList<QByteArray>> rows = source.addresses();
    // Eleven addresses are still listed; a twelfth empties the whole text instead of cutting it
    // short.
    if (!rows || rows->size() > kMaxLocalAddresses)
        return {};
    QString out;
    for (const QByteArray &row : *rows) {
        if (row.size() != 4)
            return {};
        out += IPBytesToText(reinterpret_cast<const quint8 *>(row.constData())) + QLatin1Char(',');
    }
    return out;
}

QString GetLocalIPList()
{
    return GetLocalIPList(KernelAddressSource());
}

std::optional<qint64> WholeNumberValue(const QString &text)
{
    constexpr qint64 kBound = 1000000000000000LL;
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // Blank text or a lone sign ends here; without this it would count as 0.
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Digits past the bound are still checked but no longer added. The value is below 10^15
        // before each step, so it stays below 10^16 and cannot overflow.
        if (value < kBound)
            value = value * 10 + (c.unicode() - '0');
    }
    value = qMin(value, kBound);
    return negative ? -value : value;
}

NetCardIPCheck CheckNetCardIPText(const QString &ip)
{
    // Empty parts are kept: "192.168.0." splits into four and is then refused for its empty last
    // part.
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {false,
                QStringLiteral("网络IP地址格式错误，正确格式为xxx.xxx.xxx.xxx") + QStringLiteral("\r\n")
                    + QStringLiteral("例如：192.168.0.1"),
                QStringLiteral("网络地址格式错误"), false};
    for (const QString &part : parts) {
        const std::optional<qint64> v = WholeNumberValue(part);
        if (!v || *v < 0 || *v > 255)
            return {false, QStringLiteral("网络IP地址段必须是在［0-255］范围内的数字。"),
                    QStringLiteral("网络IP地址段格式错误"), true};
    }
    const qint64 d = *WholeNumberValue(parts.at(3));
    if (d == 0 || d == 255)
        return {false, QStringLiteral("网络IP地址D段必须是在［1-254］范围内的数字。"),
                QStringLiteral("网络IP地址段格式错误"), true};
    return {};
}

QString NetCardFilePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(kNetCardFileName));
}

QString LoadNetCardIP(const QString &dataDir)
{
    QFile f(NetCardFilePath(dataDir));
    if (!f.exists() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    QString line;
    if (!in.readLineInto(&line))
        return {};
    return line.trimmed();
}

bool SaveNetCardIP(const QString &dataDir)
{
    // QSaveFile replaces the old file only at commit(), so a failed write leaves the earlier
    // choice in place.
    QSaveFile f(NetCardFilePath(dataDir));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out << strNetCardIP << '\n';
    // The stream buffers its text; it must reach the file before the status is read and the file
    // committed.
    out.flush();
    return out.status() == QTextStream::Ok && f.commit();
}

} // namespace modNetCard
