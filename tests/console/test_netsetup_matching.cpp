// The automatic parameter matching of the network set-up window, as tables.

#include <QtTest>

#include "console/netsetup_window/frmRavlonMatching.h"

using namespace ravlon;
using icmp::EchoResult;

namespace {

// A probe with fixed answers that records what it was asked.
struct FakeProbe
{
    // Addresses that count as in use. One that is missing here gives NoAnswer, so a probe with an
    // empty set calls every candidate free.
    QSet<QString> answering;
    // Wins over the set above: once true, even a listed address gives Unavailable.
    bool unavailable = false;
    // A pointer, because the call operator is const and could not append to a list held by value;
    // copies of the probe also write to the same list. Left null, nothing is recorded.
    QStringList *asked = nullptr;

    EchoResult operator()(const QString &address) const
    {
        // Recorded before the answer is chosen, so a question that ends in Unavailable counts as
        // asked too.
        if (asked)
            *asked << address;
        if (unavailable)
            return EchoResult::Unavailable;
        return answering.contains(address) ? EchoResult::Answered : EchoResult::NoAnswer;
    }
};

using Registered = QList<RegisteredDevice>;

// Leaving the port out gives a registration with no port at all, which is different from port 0
// and must not block any port in the search.
RegisteredDevice reg(const char *mac, const char *ip, std::optional<qint64> port = std::nullopt)
{
    return {QString::fromLatin1(mac), QString::fromLatin1(ip), port};
}

QStringList sheetOf(const QString &mac, const QString &ip, const QString &port, const QString &rtPort)
{
    return {mac, ip, QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"),
            QStringLiteral("192.168.1.9"), port, QStringLiteral("192.168.1.9"), rtPort, QString()};
}

} // namespace

// Lets a table column hold Registered: once the element type is declared, Qt knows the QList of it
// as well. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RegisteredDevice)

class TestMatching : public QObject
{
    Q_OBJECT

private slots:
    // Text that gives no usable port falls back to 20000. The edges are 0 and 65536, both
    // replaced, and 65535, which is kept; a good number comes back without its surrounding blanks.
    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << "abc" << "20000";
        QTest::newRow("zero") << "0" << "20000";
        QTest::newRow("negative") << "-3" << "20000";
        QTest::newRow("70000") << "70000" << "20000";
        QTest::newRow("65536") << "65536" << "20000";
        QTest::newRow("empty") << "  " << "20000";
        QTest::newRow("device text") << "当前设备不支持此参数" << "20000";
        QTest::newRow("65535 kept") << "65535" << "65535";
        QTest::newRow("trimmed") << " 8000 " << "8000";
    }

    void portText()
    {
        QFETCH(QString, text);
        QTEST(NormalisePortText(text), "kept");
    }

    // The search starts at the sheet's port and counts upward past taken ones. A port is taken
    // when another MAC has it, or when this terminal's own MAC has it more than once; a single own
    // row does not block it.
    void pcPort_data()
    {
        QTest::addColumn<QString>("sheetPort");
        QTest::addColumn<Registered>("registered");
        QTest::addColumn<int>("port");
        const char *me = "00A0B0C0D0E0";
        QTest::newRow("free") << "20000" << Registered{} << 20000;
        QTest::newRow("taken by another") << "20000" << Registered{reg("111111111111", "", 20000)} << 20001;
        QTest::newRow("own row") << "20000" << Registered{reg(me, "", 20000)} << 20000;
        QTest::newRow("own and another") << "20000"
                                         << Registered{reg(me, "", 20000), reg("111111111111", "", 20000)}
                                         << 20001;
        QTest::newRow("own twice") << "20000" << Registered{reg(me, "", 20000), reg(me, "", 20000)} << 20001;
        // 30000 and 30001 belong to others and are passed; 30002 is this terminal's own single
        // row, so the search stops there.
        QTest::newRow("run of taken") << "30000"
                                      << Registered{reg("1", "", 30000), reg("2", "", 30001), reg(me, "", 30002)}
                                      << 30002;
        // 65535 is accepted as port text but not as a start for the search, which begins at 20000
        // instead. That one is taken here, hence 20001. The next case shows 65534 as the highest
        // start that is kept.
        QTest::newRow("65535 starts at 20000") << "65535" << Registered{reg("1", "", 20000)} << 20001;
        QTest::newRow("65534 kept") << "65534" << Registered{} << 65534;
        QTest::newRow("no port column") << "20000" << Registered{reg("1", "10.0.0.1")} << 20000;
    }

    void pcPort()
    {
        QFETCH(QString, sheetPort);
        QFETCH(Registered, registered);
        // The MAC must equal "me" in the data function, or the own-row cases would be judged as
        // rows of another terminal.
        const std::optional<int> p = ChoosePCPort(sheetPort, registered, QStringLiteral("00A0B0C0D0E0"));
        // A failed QVERIFY leaves the function, so the empty optional is never dereferenced below.
        QVERIFY(p.has_value());
        QTEST(*p, "port");
    }

    // All 535 ports from 65000 to 65534 belong to another MAC. The result is empty although 20000
    // is free: the search neither goes on to 65535 nor wraps to lower ports.
    void pcPortExhausted()
    {
        Registered all;
        for (int p = 65000; p <= 65534; ++p)
            all << reg("1", "", p);
        QVERIFY(!ChoosePCPort(QStringLiteral("65000"), all, QStringLiteral("2")).has_value());
    }

    void address_data()
    {
        QTest::addColumn<QString>("pcIP");
        QTest::addColumn<QString>("deviceIP");
        QTest::addColumn<Registered>("registered");
        QTest::addColumn<QStringList>("answering");
        // Kept as int, so the enum needs no metatype declaration of its own.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("probed");
        const char *me = "00A0B0C0D0E0";
        QTest::newRow("other network, nothing there")
            << "10.0.0.5" << "192.168.1.77" << Registered{} << QStringList{} << int(AddressChoice::Chosen)
            << "10.0.0.77" << QStringList{"10.0.0.77"};
        QTest::newRow("answering candidates are passed")
            << "10.0.0.5" << "10.0.0.77" << Registered{} << QStringList{"10.0.0.77", "10.0.0.78"}
            << int(AddressChoice::Chosen) << "10.0.0.79" << QStringList{"10.0.0.77", "10.0.0.78", "10.0.0.79"};
        QTest::newRow("255 starts at 10")
            << "10.0.0.5" << "192.168.1.255" << Registered{} << QStringList{} << int(AddressChoice::Chosen)
            << "10.0.0.10" << QStringList{"10.0.0.10"};
        // 254 is the last host number tried; the next candidate is 10, not 255 or 1.
        QTest::newRow("254 answering wraps to 10")
            << "10.0.0.5" << "10.0.0.254" << Registered{} << QStringList{"10.0.0.254"}
            << int(AddressChoice::Chosen) << "10.0.0.10" << QStringList{"10.0.0.254", "10.0.0.10"};
        QTest::newRow("0 starts at 10")
            << "10.0.0.5" << "10.0.0.0" << Registered{} << QStringList{} << int(AddressChoice::Chosen)
            << "10.0.0.10" << QStringList{"10.0.0.10"};
        // The address answers, yet it is chosen: its one registration is this terminal's own, so
        // an answer would not mean a conflict. The empty probe list shows that it was not asked.
        QTest::newRow("own registered address without a probe")
            << "10.0.0.5" << "10.0.0.77" << Registered{reg(me, "10.0.0.77")} << QStringList{"10.0.0.77"}
            << int(AddressChoice::Chosen) << "10.0.0.77" << QStringList{};
        QTest::newRow("another terminal's address is skipped unprobed")
            << "10.0.0.5" << "10.0.0.77" << Registered{reg("111111111111", "10.0.0.77")} << QStringList{}
            << int(AddressChoice::Chosen) << "10.0.0.78" << QStringList{"10.0.0.78"};
        // Two rows with the same address make it unusable even when both carry this terminal's
        // MAC, as with ports registered twice.
        QTest::newRow("registered twice is skipped")
            << "10.0.0.5" << "10.0.0.77" << Registered{reg(me, "10.0.0.77"), reg(me, "10.0.0.77")}
            << QStringList{} << int(AddressChoice::Chosen) << "10.0.0.78" << QStringList{"10.0.0.78"};
        // An address that cannot be split into four numbers ends the choice before any probe, with
        // an empty address.
        QTest::newRow("terminal address without four parts")
            << "10.0.0.5" << "10.0.77" << Registered{} << QStringList{} << int(AddressChoice::BadAddress)
            << "" << QStringList{};
        QTest::newRow("terminal address not numeric")
            << "10.0.0.5" << "10.0.0.x" << Registered{} << QStringList{} << int(AddressChoice::BadAddress)
            << "" << QStringList{};
        QTest::newRow("no PC address")
            << "" << "10.0.0.7" << Registered{} << QStringList{} << int(AddressChoice::BadAddress) << ""
            << QStringList{};
    }

    void address()
    {
        QFETCH(QString, pcIP);
        QFETCH(QString, deviceIP);
        QFETCH(Registered, registered);
        QFETCH(QStringList, answering);
        QStringList asked;
        FakeProbe probe{QSet<QString>(answering.begin(), answering.end()), false, &asked};
        const AddressChoice c = ChooseDeviceAddress(pcIP, deviceIP, QStringLiteral("00A0B0C0D0E0"), registered, probe);
        QTEST(int(c.outcome), "outcome");
        QTEST(c.address, "address");
        QTEST(c.probed, "probed");
        // The reported list must match what the probe really received, in content and order.
        QCOMPARE(asked, c.probed);
    }

    // One full cycle of candidates, then the search gives up.
    void addressCycleEnds()
    {
        // Every number from 0 to 255 answers, so no candidate can end the search early, wherever
        // it goes.
        QSet<QString> everybody;
        for (int n = 0; n < 256; ++n)
            everybody << QStringLiteral("10.0.0.%1").arg(n);
        QStringList asked;
        const AddressChoice c = ChooseDeviceAddress(QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.3"),
                                                    QStringLiteral("me"), {}, FakeProbe{everybody, false, &asked});
        QCOMPARE(int(c.outcome), int(AddressChoice::NoFreeAddress));
        // 3..254, then 10..254 already tried: each candidate once.
        QCOMPARE(asked.size(), 252);
        // The count alone would miss one candidate skipped and another asked twice; a repeat makes
        // the set smaller than the list.
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), asked.size());
    }

    // Where no echo can be sent nothing is called free.
    void probeUnavailable()
    {
        const AddressChoice c = ChooseDeviceAddress(QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.3"),
                                                    QStringLiteral("me"), {}, FakeProbe{{}, true, nullptr});
        // Kept apart from NoFreeAddress, so that the caller can tell "all in use" from "could not
        // ask".
        QCOMPARE(int(c.outcome), int(AddressChoice::ProbeUnavailable));
        QVERIFY(c.address.isEmpty());
    }

    // Sheets before and after a whole run. The card column is ordered address, mask, gateway,
    // while the sheet has the gateway before the mask, so the two middle values swap places in the
    // results.
    void wholeMatching_data()
    {
        QTest::addColumn<QStringList>("sheet");
        QTest::addColumn<QStringList>("card"); // ip, mask, gateway
        QTest::addColumn<Registered>("registered");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("blue");
        const QString mac = QStringLiteral("00A0B0C0D0E0");
        QTest::newRow("card values")
            << sheetOf(mac, "192.168.1.77", "20000", "20000")
            << QStringList{"10.0.0.5", "255.255.0.0", "10.0.0.254"} << Registered{} << false
            << QStringList{mac, "10.0.0.77", "10.0.0.254", "255.255.0.0", "10.0.0.5", "20000", "10.0.0.5",
                           "20000", ""}
            << kTextMatched << true;
        QTest::newRow("no mask, no gateway: defaults")
            << sheetOf(mac, "192.168.1.77", "20000", "20000") << QStringList{"10.0.0.5", "", ""} << Registered{}
            << false
            << QStringList{mac, "10.0.0.77", "10.0.0.1", "255.255.255.0", "10.0.0.5", "20000", "10.0.0.5",
                           "20000", ""}
            << kTextMatched << true;
        // "abc" becomes 20000, which another terminal has, so the search moves to 20001. Both port
        // cells get that number; the second cell's 70000 plays no part.
        QTest::newRow("bad ports, 20000 taken")
            << sheetOf(mac, "10.0.0.20", "abc", "70000") << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.1"}
            << Registered{reg("111111111111", "10.0.0.99", 20000)} << false
            << QStringList{mac, "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.5", "20001", "10.0.0.5",
                           "20001", ""}
            << kTextMatched << true;
        // The port in the sixth cell, 8000, is written to both port cells, and the 9000 in the
        // eighth is dropped.
        QTest::newRow("both channels get the second channel's port")
            << sheetOf(mac, "10.0.0.20", "8000", "9000") << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.1"}
            << Registered{} << false
            << QStringList{mac, "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.5", "8000", "10.0.0.5", "8000",
                           ""}
            << kTextMatched << true;
        // The ports are still put right, "0" and "" both becoming 20000, but the gateway, mask and
        // PC address cells keep their old values, and no status text is set.
        QTest::newRow("bad terminal address: ports only")
            << sheetOf(mac, "", "0", "") << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.1"} << Registered{}
            << false
            << QStringList{mac, "", "192.168.1.1", "255.255.255.0", "192.168.1.9", "20000", "192.168.1.9",
                           "20000", ""}
            << QString() << false;
        // The ports were already good, so the sheet comes out as it went in; only the status text
        // tells the user why no address was matched.
        QTest::newRow("no echo: ports only, said so")
            << sheetOf(mac, "10.0.0.20", "20000", "20000")
            << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.1"} << Registered{} << true
            << sheetOf(mac, "10.0.0.20", "20000", "20000") << kTextProbeUnavailable << false;
    }

    void wholeMatching()
    {
        QFETCH(QStringList, sheet);
        QFETCH(QStringList, card);
        QFETCH(Registered, registered);
        QFETCH(bool, unavailable);
        // The sheet is changed in place, so the comparison below uses the fetched copy itself. No
        // address answers this probe; only the unavailable flag varies.
        const MatchResult r = MatchParameters(sheet, LocalCard{card.at(0), card.at(1), card.at(2)}, registered,
                                              FakeProbe{{}, unavailable, nullptr});
        QTEST(sheet, "result");
        QTEST(r.statusText, "status");
        QTEST(r.statusBlue, "blue");
        // Blue status text and a finished matching go together; neither may appear without the
        // other.
        QCOMPARE(r.done, r.statusBlue);
    }
};

// Needs no display, as only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestMatching)
#include "test_netsetup_matching.moc"
