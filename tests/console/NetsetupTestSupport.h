// Loopback stand-ins for this PC's network, so the set-up window never reaches the real
// network in a test.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "console/netsetup_window/frmRavlon.h"
#include "console/netsetup_window/modNetCard.h"
#include "platform/AdapterList.h"
#include "tests/support/TestNet.h"

// The loopback card as the set-up control's adapter list: mask 255.0.0.0, gateway 127.0.0.254.
class LoopbackAdapters : public adapters::AdapterSource
{
public:
    QList<adapters::NetInterface> interfaces() const override
    {
        adapters::NetInterface lo;
        lo.name = QStringLiteral("lo");
        lo.index = 1;
        lo.mac = QByteArray::fromHex("0A0000000001");
        lo.ipv4 << adapters::Ipv4Address{QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0")};
        return {lo};
    }
    QList<adapters::DefaultRoute> defaultRoutes() const override
    {
        return {adapters::DefaultRoute{QStringLiteral("lo"), QStringLiteral("127.0.0.254"), 0}};
    }
};

class FixedAddresses : public modNetCard::LocalAddressSource
{
public:
    QStringList texts;
    std::optional<QList<QByteArray>> addresses() const override
    {
        QList<QByteArray> out;
        for (const QString &t : texts) {
            QByteArray b;
            for (const QString &p : t.split(QLatin1Char('.')))
                b.append(char(p.toInt()));
            out << b;
        }
        return out;
    }
};

// Points every set-up window opened through the main window's menu at loopback: its card
// list, its address list, this test's ports, no neighbour-cache flush, no ICMP echo and no
// broadcast.
inline void keepSetupWindowOnLoopback(RavlonOptions &opts)
{
    static const LoopbackAdapters adapters;
    static FixedAddresses addresses;
    addresses.texts = {QStringLiteral("127.0.0.1")};
    opts.adapters = &adapters;
    opts.localAddresses = &addresses;
    opts.flushNeighbours = [](const QString &) {};
    opts.probe = [](const QString &) { return icmp::EchoResult::NoAnswer; };
    opts.broadcastIP = QStringLiteral("127.0.0.1");
    opts.firstLocalPort = testnet::setupPort();
}
