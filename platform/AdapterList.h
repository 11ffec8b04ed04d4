#pragma once

// This PC's network cards as the set-up control needs them: MAC, IPv4 address, mask and
// default gateway per card. The facts come from an AdapterSource, so tests can feed fixed
// lists; KernelAdapterSource reads them from the running kernel.

#include <QByteArray>
#include <QList>
#include <QString>

namespace adapters {

struct Ipv4Address
{
    QString address; // dotted
    QString mask;    // dotted
};

// One network interface as the kernel reports it.
struct NetInterface
{
    QString name;
    int index = 0;
    QByteArray mac;              // hardware address; empty when the interface has none
    QList<Ipv4Address> ipv4;     // in the kernel's order
};

// One IPv4 default route (destination 0.0.0.0/0).
struct DefaultRoute
{
    QString interfaceName;
    QString gateway;             // dotted; "0.0.0.0" for a route without gateway
    quint32 metric = 0;
};

class AdapterSource
{
public:
    virtual ~AdapterSource() = default;
    virtual QList<NetInterface> interfaces() const = 0;
    virtual QList<DefaultRoute> defaultRoutes() const = 0;
};

// Reads interfaces with getifaddrs and the default routes from the kernel's routing table.
class KernelAdapterSource : public AdapterSource
{
public:
    QList<NetInterface> interfaces() const override;
    QList<DefaultRoute> defaultRoutes() const override;
};

// The default routes of a routing table in the text form of /proc/net/route.
QList<DefaultRoute> parseRouteTable(const QByteArray &text);

// One usable card: the four fields of an adapter entry.
struct AdapterEntry
{
    QString mac;     // six upper-case pairs joined by "-"
    QString address;
    QString mask;
    QString gateway;
    int interfaceIndex = 0;

    QString text() const; // MAC,address,mask,gateway
};

// True for a dotted address of four numbers 0..255 (blanks around a number allowed)
// whose last number is neither 0 nor 255.
bool CheckIPUsable(const QString &ip);

// The usable cards: one entry per IPv4 address of an interface, paired with that
// interface's own default gateway (the lowest metric wins). A card without a usable
// gateway, without a usable address, or with no or an all-zero MAC is left out.
QList<AdapterEntry> usableCards(const AdapterSource &source);

// The adapter entries of the usable cards joined by "|"; empty when none is usable.
QString GetAllNetCards(const AdapterSource &source);

// The address this PC sends from by default: on the interface of the best default route
// (lowest metric, then table order) the address whose subnet holds the gateway, else its
// first address; empty text when no interface with an address carries a default route.
QString defaultLocalAddress(const AdapterSource &source);

// "00-1A-2B-3C-4D-5E" from six bytes.
QString macText(const QByteArray &mac);

} // namespace adapters
