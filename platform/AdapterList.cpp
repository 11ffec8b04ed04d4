/*
 * Combines an AdapterSource's interfaces and default routes into card entries and into one default
 * sending address. The two lists come from separate calls and are joined by interface name alone,
 * so both sides must spell a name alike. usableCards filters and pairs them, and GetAllNetCards
 * turns its result into text. defaultLocalAddress makes its own choice from the same lists,
 * without the MAC and CheckIPUsable tests. Nothing is cached, so each call asks the source again.
 */
#include "platform/AdapterList.h"

#include <QFile>
#include <QHostAddress>
#include <QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace adapters {

namespace {

QString dotted(const sockaddr *sa)
{
    if (!sa || sa->sa_family != AF_INET)
        return {};
    sockaddr_in in;
    // Copying into a real sockaddr_in avoids reading the generic sockaddr through a pointer of
    // another type.
    std::memcpy(&in, sa, sizeof in);
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &in.sin_addr, buf, sizeof buf))
        return {};
    return QString::fromLatin1(buf);
}

// The routing table prints each address as the 32-bit word in memory order, so the
// word's bytes in memory are the address in network order.
QString dottedFromRouteWord(quint32 word)
{
    // On a little-endian machine the table text 0101A8C0 is a word with the bytes C0 A8 01 01 in
    // memory, which prints as 192.168.1.1. Swapping the bytes here would reverse the address.
    in_addr a;
    a.s_addr = word;
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &a, buf, sizeof buf))
        return {};
    return QString::fromLatin1(buf);
}

bool parseHexWord(const QByteArray &field, quint32 &out)
{
    // Eight hex digits fill 32 bits, so a longer field is refused, while a short one such as the
    // flags 0003 passes.
    if (field.isEmpty() || field.size() > 8)
        return false;
    bool ok = false;
    const uint v = field.toUInt(&ok, 16);
    if (!ok)
        return false;
    out = v;
    return true;
}

bool isZeroMac(const QByteArray &mac)
{
    // This is also true for an empty array, so a caller that must tell the two apart checks the
    // size first.
    return std::all_of(mac.begin(), mac.end(), [](char c) { return c == 0; });
}

quint32 addressWord(const QString &dottedText, bool *ok)
{
    // setAddress accepts IPv6 text too, hence the protocol test. The result is in host byte order,
    // which suits masking as long as both operands come from here.
    QHostAddress a;
    *ok = a.setAddress(dottedText) && a.protocol() == QAbstractSocket::IPv4Protocol;
    return *ok ? a.toIPv4Address() : 0;
}

// Gateway of the best default route of each interface; empty when it has none.
QString gatewayOf(const QList<DefaultRoute> &routes, const QString &interfaceName)
{
    const DefaultRoute *best = nullptr;
    for (const DefaultRoute &r : routes) {
        if (r.interfaceName != interfaceName)
            continue;
        // The strict comparison keeps the earlier route when two metrics are equal.
        if (!best || r.metric < best->metric)
            best = &r;
    }
    return best ? best->gateway : QString();
}

// Of an interface's addresses, the one whose subnet holds the gateway, else the first.
QString sourceAddressFor(const NetInterface &nif, const QString &gateway)
{
    if (nif.ipv4.isEmpty())
        return {};
    bool gwOk = false;
    const quint32 gw = addressWord(gateway, &gwOk);
    if (gwOk) {
        for (const Ipv4Address &a : nif.ipv4) {
            bool aOk = false, mOk = false;
            const quint32 addr = addressWord(a.address, &aOk);
            const quint32 mask = addressWord(a.mask, &mOk);
            if (aOk && mOk && (addr & mask) == (gw & mask))
                return a.address;
        }
    }
    return nif.ipv4.first().address;
}

} // namespace

QString macText(const QByteArray &mac)
{
    QStringList pairs;
    // The step through quint8 stops sign extension where char is signed: the byte AB would
    // otherwise print as FFFFFFAB.
    for (char c : mac)
        pairs << QStringLiteral("%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char('-'));
}

QString AdapterEntry::text() const
{
    return mac + QLatin1Char(',') + address + QLatin1Char(',') + mask + QLatin1Char(',') + gateway;
}

bool CheckIPUsable(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int last = 0;
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            return false;
        int value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
            // Testing after every digit also prevents overflow on long digit strings, since value
            // can reach at most 2559 before the loop is left.
            if (value > 255)
                return false;
        }
        last = value;
    }
    return last != 0 && last != 255;
}

QList<DefaultRoute> parseRouteTable(const QByteArray &text)
{
    QList<DefaultRoute> routes;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 1; i < lines.size(); ++i) { // line 0 holds the column names
        // simplified() reduces tabs and padding to single blanks, so the split yields exactly the
        // columns. The empty piece after the final newline gives one field and is skipped below.
        const QList<QByteArray> f = lines.at(i).simplified().split(' ');
        if (f.size() < 8)
            continue;
        quint32 dest = 0, gateway = 0, flags = 0, metric = 0, mask = 0;
        if (!parseHexWord(f.at(1), dest) || !parseHexWord(f.at(2), gateway)
            || !parseHexWord(f.at(3), flags) || !parseHexWord(f.at(7), mask))
            continue;
        bool ok = false;
        // The metric is printed in decimal, unlike the address, flag and mask columns, so
        // parseHexWord would misread it.
        metric = f.at(6).toUInt(&ok);
        if (!ok)
            continue;
        // Destination and mask must both be zero: only then does the route match every address.
        if (dest != 0 || mask != 0 || !(flags & RTF_UP))
            continue;
        DefaultRoute r;
        r.interfaceName = QString::fromLocal8Bit(f.at(0));
        r.gateway = dottedFromRouteWord((flags & RTF_GATEWAY) ? gateway : 0);
        r.metric = metric;
        routes << r;
    }
    return routes;
}

QList<NetInterface> KernelAdapterSource::interfaces() const
{
    QList<NetInterface> result;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;

    // The returned reference points into result, and a later call may append and move the
    // elements, so it must be used before entryFor is called again.
    auto entryFor = [&result](const char *label) -> NetInterface & {
        // An address with a label ("eth0:1") belongs to the interface before the colon.
        const QString n = QString::fromLocal8Bit(label).section(QLatin1Char(':'), 0, 0);
        for (NetInterface &nif : result)
            if (nif.name == n)
                return nif;
        NetInterface nif;
        nif.name = n;
        nif.index = int(if_nametoindex(n.toLocal8Bit().constData()));
        result << nif;
        return result.last();
    };

    for (ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_name || !it->ifa_addr || !(it->ifa_flags & IFF_UP))
            continue;
        // getifaddrs lists an interface once per address, with the MAC in the AF_PACKET item and
        // each IPv4 address in an AF_INET item. entryFor merges them, whichever comes first.
        if (it->ifa_addr->sa_family == AF_PACKET) {
            sockaddr_ll ll;
            std::memcpy(&ll, it->ifa_addr, sizeof ll);
            NetInterface &nif = entryFor(it->ifa_name);
            // The stated length can exceed the room in sll_addr, so it is capped to keep the copy
            // inside the structure.
            const int len = std::min<int>(ll.sll_halen, int(sizeof ll.sll_addr));
            nif.mac = QByteArray(reinterpret_cast<const char *>(ll.sll_addr), len);
        } else if (it->ifa_addr->sa_family == AF_INET) {
            NetInterface &nif = entryFor(it->ifa_name);
            // An item may have no netmask; dotted() then leaves the mask text empty.
            nif.ipv4 << Ipv4Address{dotted(it->ifa_addr), dotted(it->ifa_netmask)};
        }
    }
    freeifaddrs(list);

    std::stable_sort(result.begin(), result.end(),
                     [](const NetInterface &a, const NetInterface &b) { return a.index < b.index; });
    return result;
}

QList<DefaultRoute> KernelAdapterSource::defaultRoutes() const
{
    // The calling thread's own network namespace first.
    for (const char *path : {"/proc/thread-self/net/route", "/proc/net/route"}) {
        // The second path is tried only when the first cannot be opened; a table that opens but
        // holds no default route is final.
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            return parseRouteTable(f.readAll());
    }
    return {};
}

QList<AdapterEntry> usableCards(const AdapterSource &source)
{
    const QList<DefaultRoute> routes = source.defaultRoutes();
    QList<AdapterEntry> cards;
    for (const NetInterface &nif : source.interfaces()) {
        if (nif.mac.size() != 6 || isZeroMac(nif.mac))
            continue;
        const QString gateway = gatewayOf(routes, nif.name);
        if (!CheckIPUsable(gateway))
            continue;
        for (const Ipv4Address &a : nif.ipv4) {
            if (!CheckIPUsable(a.address))
                continue;
            cards << AdapterEntry{macText(nif.mac), a.address, a.mask, gateway, nif.index};
        }
    }
    return cards;
}

QString GetAllNetCards(const AdapterSource &source)
{
    QStringList entries;
    for (const AdapterEntry &e : usableCards(source))
        entries << e.text();
    return entries.join(QLatin1Char('|'));
}

QString defaultLocalAddress(const AdapterSource &source)
{
    const QList<DefaultRoute> routes = source.defaultRoutes();
    const QList<NetInterface> nifs = source.interfaces();
    const DefaultRoute *best = nullptr;
    for (const DefaultRoute &r : routes) {
        // A route on an interface without an IPv4 address is passed over, so a metric of 100 on
        // eth0 wins against 50 on an address-less tun0.
        const bool carried = std::any_of(nifs.begin(), nifs.end(), [&r](const NetInterface &n) {
            return n.name == r.interfaceName && !n.ipv4.isEmpty();
        });
        if (carried && (!best || r.metric < best->metric))
            best = &r;
    }
    if (!best)
        return {};
    for (const NetInterface &n : nifs)
        if (n.name == best->interfaceName)
            return sourceAddressFor(n, best->gateway);
    return {};
}

} // namespace adapters
