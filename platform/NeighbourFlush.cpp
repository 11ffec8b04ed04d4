/*
 * Starts the ip program to flush the neighbour cache of the network card that holds a given IPv4
 * address. Permission, card and program are checked in that order, and each failed check returns
 * its own result before anything is started. The one-argument overload supplies this process's own
 * permission and the real starter.
 */
#include "platform/NeighbourFlush.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QStandardPaths>

#include <unistd.h>

#include "platform/ChildProcess.h"

namespace neighbour {

namespace {

constexpr int kCapNetAdmin = 12;

QString ipProgram()
{
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // A user's PATH often leaves out the sbin folders, so the usual places are tried next.
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                             QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return ip;
}

// The effective capability set of this process from /proc/self/status.
bool hasEffectiveCapability(int capability)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArrayList lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        // The value is a hexadecimal mask in which bit n stands for capability n: for 12 the bit
        // is 0x1000. Text that doesn't parse counts as not having it.
        const qulonglong caps = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (caps >> capability) & 1u;
    }
    return false;
}

} // namespace

QStringList flushArguments(const QString &interfaceName)
{
    return {QStringLiteral("neigh"), QStringLiteral("flush"), QStringLiteral("dev"), interfaceName};
}

QString interfaceOfAddress(const QString &ipv4)
{
    const QHostAddress address(ipv4.trimmed());
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    const QList<QNetworkInterface> cards = QNetworkInterface::allInterfaces();
    // Needs an exact address match, not just the same subnet; the first card holding it wins.
    for (const QNetworkInterface &card : cards)
        for (const QNetworkAddressEntry &entry : card.addressEntries())
            if (entry.ip() == address)
                return card.name();
    return {};
}

bool mayChangeCache()
{
    return ::geteuid() == 0 || hasEffectiveCapability(kCapNetAdmin);
}

FlushResult flushNeighbourCache(const QString &cardAddress, bool permitted, const Starter &start)
{
    if (!permitted)
        return FlushResult::NotPermitted;
    const QString card = interfaceOfAddress(cardAddress);
    // An interface name never starts with '-', so it cannot be read as an option.
    if (card.isEmpty() || card.startsWith(QLatin1Char('-')))
        return FlushResult::NoCard;
    const QString program = ipProgram();
    if (program.isEmpty())
        return FlushResult::NoCommand;
    // An empty starter gives Failed instead of being called. Started says only that start()
    // returned true, not that the flush succeeded.
    return start && start(program, flushArguments(card)) ? FlushResult::Started : FlushResult::Failed;
}

FlushResult flushNeighbourCache(const QString &cardAddress)
{
    return flushNeighbourCache(cardAddress, mayChangeCache(), childprocess::startDetached);
}

} // namespace neighbour
