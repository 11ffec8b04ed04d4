// The local adapter list built from fixed interface and routing facts.

#include <QtTest>

#include <arpa/inet.h>

#include "platform/AdapterList.h"

using namespace adapters;

namespace {

// One routing-table word as the kernel prints it: the address's bytes in memory order.
QString routeWord(const char *dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return QStringLiteral("%1").arg(uint(a.s_addr), 8, 16, QLatin1Char('0')).toUpper();
}

// "iface gateway metric" lines ("-" for a route without gateway) as a routing table text,
// with a subnet route per default route so that only the default rows count.
QByteArray routeTable(const QStringList &routes)
{
    QString text = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
    for (const QString &line : routes) {
        // Each line needs exactly these three fields, parted by single blanks; "-" still has to
        // stand in for a missing gateway.
        const QStringList f = line.split(QLatin1Char(' '));
        const bool viaGateway = f.at(1) != QLatin1String("-");
        const QString gw = viaGateway ? routeWord(f.at(1).toLatin1().constData()) : QStringLiteral("00000000");
        // Destination and mask of zero make this a default route. Flags 0003 mean up and through a
        // gateway, 0001 just up.
        text += QStringLiteral("%1\t00000000\t%2\t%3\t0\t0\t%4\t00000000\t0\t0\t0\n")
                    .arg(f.at(0), gw, viaGateway ? QStringLiteral("0003") : QStringLiteral("0001"), f.at(2));
        text += QStringLiteral("%1\t0001A8C0\t00000000\t0001\t0\t0\t%2\t00FFFFFF\t0\t0\t0\n").arg(f.at(0), f.at(2));
    }
    return text.toLatin1();
}

// An adapter source with facts given as short text lines. The routes pass through the real
// parseRouteTable, so each row of the tests exercises the parser too.
class FixedSource : public AdapterSource
{
public:
    // "name mac addr/mask addr/mask ..."; mac "-" for none.
    FixedSource(const QStringList &nifs, const QStringList &routes)
        : m_routes(parseRouteTable(routeTable(routes)))
    {
        // Interfaces are numbered from 1 in the order given, so each index is unique.
        int index = 1;
        for (const QString &line : nifs) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            NetInterface nif;
            nif.name = f.at(0);
            nif.index = index++;
            // "-" leaves the MAC empty, which is a different case from 000000000000, six bytes of
            // zero.
            if (f.at(1) != QLatin1String("-"))
                nif.mac = QByteArray::fromHex(f.at(1).toLatin1());
            // Every field from the third on is an address with its mask; a line with just two
            // fields gives a card without addresses.
            for (int i = 2; i < f.size(); ++i) {
                const QStringList am = f.at(i).split(QLatin1Char('/'));
                nif.ipv4 << Ipv4Address{am.at(0), am.at(1)};
            }
            m_nifs << nif;
        }
    }
    QList<NetInterface> interfaces() const override { return m_nifs; }
    QList<DefaultRoute> defaultRoutes() const override { return m_routes; }

private:
    QList<NetInterface> m_nifs;
    QList<DefaultRoute> m_routes;
};

} // namespace

// Checks the card list, the default local address, the address rule and the routing table parser
// against fixed facts, then the kernel source against the machine's own interfaces.
class TestAdapterList : public QObject
{
    Q_OBJECT

private slots:
    // The cards column holds "MAC,address,mask,gateway" entries joined by "|". The default address
    // is a separate result and can name a card that the list leaves out.
    void allNetCards_data()
    {
        QTest::addColumn<QStringList>("nifs");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("defaultAddress");

        // lo has a zero MAC and no default route, so it does not appear.
        QTest::newRow("one card")
            << QStringList{"lo 000000000000 127.0.0.1/255.0.0.0",
                           "eth0 001A2B3C4D5E 192.168.1.5/255.255.255.0"}
            << QStringList{"eth0 192.168.1.1 0"}
            << "00-1A-2B-3C-4D-5E,192.168.1.5,255.255.255.0,192.168.1.1"
            << "192.168.1.5";
        // eth0 has a MAC but no address. Lists of MACs and addresses matched by position would
        // give eth1's address to eth0's MAC.
        QTest::newRow("pairing per interface: a card without address takes nothing")
            << QStringList{"eth0 0A0000000001", "eth1 0B0000000002 10.1.2.3/255.255.0.0"}
            << QStringList{"eth1 10.1.0.1 0"}
            << "0B-00-00-00-00-02,10.1.2.3,255.255.0.0,10.1.0.1"
            << "10.1.2.3";
        // The list follows the order of the interfaces, although wlan0's route comes first. The
        // default address goes by metric: 100 on eth0 beats 600 on wlan0.
        QTest::newRow("gateway of the card's own route")
            << QStringList{"eth0 0A0000000001 192.168.1.5/255.255.255.0",
                           "wlan0 0B0000000002 10.0.0.7/255.255.0.0"}
            << QStringList{"wlan0 10.0.0.1 600", "eth0 192.168.1.1 100"}
            << "0A-00-00-00-00-01,192.168.1.5,255.255.255.0,192.168.1.1|"
               "0B-00-00-00-00-02,10.0.0.7,255.255.0.0,10.0.0.1"
            << "192.168.1.5";
        // eth0 is skipped for want of a gateway, so the separator must depend on what has been
        // written, not on the interface's position.
        QTest::newRow("first card without gateway: no leading separator")
            << QStringList{"eth0 0A0000000001 172.16.0.2/255.255.0.0",
                           "eth1 0B0000000002 192.168.1.5/255.255.255.0"}
            << QStringList{"eth1 192.168.1.1 0"}
            << "0B-00-00-00-00-02,192.168.1.5,255.255.255.0,192.168.1.1"
            << "192.168.1.5";
        // Only eth0 has a usable MAC and is listed. All three routes have metric 0, so the default
        // address comes from the first, ppp0, even though its card was dropped.
        QTest::newRow("zero MAC and no MAC dropped")
            << QStringList{"ppp0 000000000000 10.8.0.5/255.255.255.255",
                           "tun0 - 10.9.0.5/255.255.255.0",
                           "eth0 0A0000000001 192.168.1.5/255.255.255.0"}
            << QStringList{"ppp0 10.8.0.1 0", "tun0 10.9.0.1 0", "eth0 192.168.1.1 0"}
            << "0A-00-00-00-00-01,192.168.1.5,255.255.255.0,192.168.1.1"
            << "10.8.0.5";
        // Without a gateway the card is not listed, but its route still decides the default local
        // address.
        QTest::newRow("default route without gateway is no gateway")
            << QStringList{"eth0 0A0000000001 192.168.1.5/255.255.255.0"}
            << QStringList{"eth0 - 0"}
            << ""
            << "192.168.1.5";
        // The route with metric 200 stands first, so taking the first match would give the wrong
        // gateway.
        QTest::newRow("lowest metric of one card wins")
            << QStringList{"eth0 0A0000000001 192.168.1.5/255.255.255.0"}
            << QStringList{"eth0 192.168.1.254 200", "eth0 192.168.1.1 100"}
            << "0A-00-00-00-00-01,192.168.1.5,255.255.255.0,192.168.1.1"
            << "192.168.1.5";
        QTest::newRow("two addresses on one card")
            << QStringList{"eth0 0A0000000001 10.0.0.9/255.255.255.0 192.168.1.5/255.255.255.0"}
            << QStringList{"eth0 192.168.1.1 0"}
            << "0A-00-00-00-00-01,10.0.0.9,255.255.255.0,192.168.1.1|"
               "0A-00-00-00-00-01,192.168.1.5,255.255.255.0,192.168.1.1"
            << "192.168.1.5";
        QTest::newRow("unusable address or gateway")
            << QStringList{"eth0 0A0000000001 192.168.1.255/255.255.0.0",
                           "eth1 0B0000000002 10.0.0.7/255.255.255.0"}
            << QStringList{"eth0 192.168.1.1 0", "eth1 10.0.0.0 0"}
            << ""
            << "192.168.1.255";
        // Both results come back empty: the address of the only card is not used as a fallback.
        QTest::newRow("no default route")
            << QStringList{"eth0 0A0000000001 192.168.1.5/255.255.255.0"}
            << QStringList{}
            << ""
            << "";
    }

    void allNetCards()
    {
        QFETCH(QStringList, nifs);
        QFETCH(QStringList, routes);
        QFETCH(QString, cards);
        QFETCH(QString, defaultAddress);
        const FixedSource source(nifs, routes);
        QCOMPARE(GetAllNetCards(source), cards);
        QCOMPARE(defaultLocalAddress(source), defaultAddress);
    }

    // Covers what counts as usable: four decimal parts from 0 to 255, with the last neither 0 nor
    // 255.
    void checkIPUsable_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("usable");
        QTest::newRow("10.0.0.1") << "10.0.0.1" << true;
        QTest::newRow("192.168.1.254") << "192.168.1.254" << true;
        QTest::newRow("blanks around numbers") << " 192.168.1.1 " << true;
        // Blanks are dropped around a part but not inside it, so "1 2" must not be read as 12.
        QTest::newRow("blank inside a part") << " 10.0.0.1 2" << false;
        QTest::newRow("last part 0") << "192.168.1.0" << false;
        // The last part is judged without a mask: 255 is refused even where a wider subnet would
        // allow it as a host.
        QTest::newRow("last part 255") << "192.168.1.255" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("part 256") << "1.2.256.4" << false;
        QTest::newRow("300.1.1.1") << "300.1.1.1" << false;
        QTest::newRow("negative") << "-1.2.3.4" << false;
        QTest::newRow("letters") << "1.a.3.4" << false;
        QTest::newRow("empty part") << "1..3.4" << false;
        // Value counts, not length: a long run of zeros before 7 is still 7, while the same run
        // before 256 is out of range.
        QTest::newRow("leading zeros") << "1.2.3.00000000000000000007" << true;
        QTest::newRow("long number") << "1.2.3.00000000000000000256" << false;
        QTest::newRow("empty") << "" << false;
    }

    void checkIPUsable()
    {
        QFETCH(QString, ip);
        QFETCH(bool, usable);
        QCOMPARE(CheckIPUsable(ip), usable);
    }

    // The routing table text: only up default rows count, gateways read in memory order.
    void routeTableText()
    {
        // The helper gives a default row and a subnet row for eth0. The eth9 row has the gateway
        // flag but not the up flag, and the last line has too few fields.
        const QByteArray text = routeTable({"eth0 192.0.2.1 100"})
            + "eth9\t00000000\t" + routeWord("10.0.0.1").toLatin1()
            + "\t0002\t0\t0\t0\t00000000\t0\t0\t0\n" // not up
            + "broken line\n";
        const QList<DefaultRoute> routes = parseRouteTable(text);
        // Of four rows after the header just one may remain; the faulty line is skipped without
        // losing the rows before it.
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes.at(0).interfaceName, QStringLiteral("eth0"));
        // The gateway has made the round trip from dotted text to a word in memory order and back,
        // so a swapped byte order would show as 1.2.0.192.
        QCOMPARE(routes.at(0).gateway, QStringLiteral("192.0.2.1"));
        QCOMPARE(routes.at(0).metric, 100u);
    }

    // The kernel's own list: every entry is one of this PC's interfaces with its MAC.
    void kernelSource()
    {
        KernelAdapterSource kernel;
        const QList<NetInterface> nifs = kernel.interfaces();
        // A PC with no interface up has nothing to compare, so the test is skipped instead of
        // passing without a check.
        if (nifs.isEmpty())
            QSKIP("no network interface is up");
        // The loop may run zero times: a PC whose cards have no usable gateway passes.
        for (const AdapterEntry &e : usableCards(kernel)) {
            const auto it = std::find_if(nifs.begin(), nifs.end(), [&e](const NetInterface &n) {
                // Matched by index, so that the MAC comparison below checks a value the search did
                // not use.
                return n.index == e.interfaceIndex;
            });
            // QVERIFY leaves the method on failure, so the iterator is not dereferenced at the end
            // of the list.
            QVERIFY(it != nifs.end());
            QCOMPARE(e.mac, macText(it->mac));
            QVERIFY(CheckIPUsable(e.gateway));
        }
    }
};

QTEST_GUILESS_MAIN(TestAdapterList)
#include "test_adapter_list.moc"
