// The set-up control's shell: dispatch table, adapter list and local card, binding,
// timer and properties.

#include <QtTest>

#include "SetupTestSupport.h"

using namespace setuptest;

// Apart from the table check, each slot builds its own uCorvane on the stack, with the adapter
// source declared first so that it is destroyed after the control, and no control is shared
// between slots. Plain C++ calls read the state directly; call() and dispatch::invoke go in as a
// host does and hand a failure back as a Result, so the error number can be compared.
class TestSetupControl : public QObject
{
    Q_OBJECT

private slots:
    // Every row resolves to a member of its kind and arity; numbers are unique.
    void dispatchTableResolves()
    {
        const dispatch::Table &t = corvane::dispatchTable();
        QSet<quint32> members, events;
        for (const dispatch::Row &r : t.rows) {
            const QString problem = dispatch::checkRow(t, r);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // Events and the other kinds are counted apart: an event may carry the same number as
            // a member, but two rows within one set may not.
            QSet<quint32> &seen = r.kind == dispatch::Kind::Event ? events : members;
            QVERIFY2(!seen.contains(r.number), r.name);
            seen.insert(r.number);
        }
        // Fixed totals, so a row added to or taken from the dispatch table has to be matched here.
        QCOMPARE(members.size(), 36);
        QCOMPARE(events.size(), 21);
        // With exactly 21 distinct event numbers, finding each of 1 to 21 proves that there are no
        // gaps and no number outside that range.
        for (quint32 n = 1; n <= 21; ++n)
            QVERIFY(events.contains(n));
        QCOMPARE(QString::fromLatin1(t.event(21)->name), QStringLiteral("EventTimer"));
        QCOMPARE(QString::fromLatin1(t.member(0x40030006)->name), QStringLiteral("DebugMe"));
    }

    // A host binds the events by number and calls the members by number.
    void callsByNumber()
    {
        FixedAdapters adapters;
        uCorvane c(adapters);
        const QMetaMethod timer = dispatch::eventSignal(corvane::dispatchTable(), 21);
        QCOMPARE(timer.name(), QByteArray("EventTimer"));

        // One number serves both directions of a property: with an argument the call writes it,
        // without arguments it reads it.
        QCOMPARE(dispatch::invoke(&c, 0x68030009, {QStringLiteral("tag")}).ok, true);
        QCOMPARE(dispatch::invoke(&c, 0x68030009).value.toString(), QStringLiteral("tag"));
        QCOMPARE(dispatch::invoke(&c, 0x40030006, {true}).ok, true);
        QVERIFY(c.DebugMe);
        // Nothing has been bound yet; the address is the one the adapter list gave at
        // construction.
        QCOMPARE(dispatch::invoke(&c, 0x68030007).value.toString(), QStringLiteral("192.168.1.5"));
        // Write-only members read nothing back.
        QCOMPARE(dispatch::invoke(&c, 0x6803000A).errorNumber, dispatch::kNotReadable);
        QCOMPARE(dispatch::invoke(&c, 0x68030008).errorNumber, dispatch::kNotReadable);
        // The reverse case: this number was read above, but a put to it is refused with an error
        // number of its own.
        QCOMPARE(dispatch::invoke(&c, 0x68030007, {QStringLiteral("x")}).errorNumber, dispatch::kNotWritable);
    }

    // Construction: the adapter list and the card of the default address.
    void localCardAtConstruction()
    {
        FixedAdapters adapters;
        uCorvane c(adapters);
        // An entry is MAC, address, mask and gateway joined by commas; where the list holds
        // several entries, a vertical bar separates them.
        QCOMPARE(c.AllNetCards, QStringLiteral("00-1A-2B-3C-4D-5E,192.168.1.5,255.255.255.0,192.168.1.1"));
        QCOMPARE(c.sockLocalIP(), QStringLiteral("192.168.1.5"));
        QCOMPARE(c.sockLocalIPMark(), QStringLiteral("255.255.255.0"));
        QCOMPARE(c.sockLocalGateWay(), QStringLiteral("192.168.1.1"));
        // The property drops the dashes of the list entry, while the label below keeps them:
        // 00-1A-2B-3C-4D-5E reads as 001A2B3C4D5E here.
        QCOMPARE(c.sockLocalMAC(), QStringLiteral("001A2B3C4D5E"));
        QCOMPARE(c.labPC(), QStringLiteral("IP=192.168.1.5"));
        QCOMPARE(c.labPCMAC(), QStringLiteral("00-1A-2B-3C-4D-5E"));
        // Port 0 means not bound. The local address is already filled in at this point, so it does
        // not tell whether a socket is open.
        QCOMPARE(c.sockLocalPort().toInt(), 0);
        QCOMPARE(c.TimerEnable().toBool(), false);
    }

    // Without a card the labels are empty and the local MAC cannot be read.
    void noCard()
    {
        NoAdapters adapters;
        uCorvane c(adapters);
        QCOMPARE(c.AllNetCards, QString());
        QCOMPARE(c.labPC(), QStringLiteral("IP="));
        QCOMPARE(c.labPCMAC(), QString());
        const dispatch::Result r = call(c, "sockLocalMAC");
        QVERIFY(!r.ok);
        QCOMPARE(r.errorNumber, int(CallError::IndexOutOfRange));
    }

    void sockBinds_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QStringList>("card"); // mark, gateway, MAC, label
        QTest::newRow("entry of the bound address")
            << "0A-00-00-00-00-01,127.0.0.1,255.0.0.0,127.0.0.254" << true
            << QStringList{"255.0.0.0", "127.0.0.254", "0A0000000001", "IP=127.0.0.1"};
        // With the same address listed twice the last entry wins, so the lookup must not stop at
        // its first match.
        QTest::newRow("the later of two entries")
            << "0A-00-00-00-00-01,127.0.0.1,255.0.0.0,127.0.0.254|0B-00-00-00-00-02,127.0.0.1,255.255.0.0,127.0.0.253"
            << true << QStringList{"255.255.0.0", "127.0.0.253", "0B0000000002", "IP=127.0.0.1"};
        QTest::newRow("no entry: no card")
            << "00-1A-2B-3C-4D-5E,192.168.1.5,255.255.255.0,192.168.1.1" << true
            << QStringList{"", "", "", "IP="};
        // The bad entry has nothing to do with the address being bound, yet it fails the whole
        // call.
        QTest::newRow("unreadable entry: nothing bound")
            << "00-1A-2B-3C-4D-5E,192.168.1.5,255.255.255.0,192.168.1.1|garbage" << false
            << QStringList{"255.255.255.0", "192.168.1.1", "001A2B3C4D5E", "IP=192.168.1.5"};
        // Three fields instead of four: the gateway is missing.
        QTest::newRow("short entry of the bound address: nothing bound")
            << "0A-00-00-00-00-01,127.0.0.1,255.0.0.0" << false
            << QStringList{"255.255.255.0", "192.168.1.1", "001A2B3C4D5E", "IP=192.168.1.5"};
    }

    void sockBinds()
    {
        QFETCH(QString, cards);
        QFETCH(bool, bound);
        QFETCH(QStringList, card);
        FixedAdapters adapters;
        uCorvane c(adapters);
        // Replaced after construction, so sockBinds has to read the list as it stands at the call.
        c.AllNetCards = cards;
        QCOMPARE(c.sockBinds(0, QStringLiteral("127.0.0.1")), bound);
        // The system picks a free port for the requested 0, so a port other than 0 shows that the
        // bind took place.
        QCOMPARE(c.sockLocalPort().toInt() != 0, bound);
        QCOMPARE(c.sockLocalIPMark(), card.at(0));
        QCOMPARE(c.sockLocalGateWay(), card.at(1));
        // An empty MAC in the row stands for no card. Reading the property is then an error and
        // not an empty text, hence the detour through call().
        if (card.at(2).isEmpty())
            QVERIFY(!call(c, "sockLocalMAC").ok);
        else
            QCOMPARE(c.sockLocalMAC(), card.at(2));
        QCOMPARE(c.labPC(), card.at(3));
        if (bound)
            QCOMPARE(c.sockLocalIP(), QStringLiteral("127.0.0.1"));
    }

    // A taken port or an address this PC does not have: False, unbound, card unchanged.
    void sockBindsFails()
    {
        FixedAdapters adapters;
        uCorvane first(adapters);
        // This control keeps the port for the whole slot, which is what makes the second bind
        // fail.
        QVERIFY(first.sockBinds(0, QStringLiteral("127.0.0.1")));
        const int port = first.sockLocalPort().toInt();

        uCorvane c(adapters);
        c.AllNetCards += QStringLiteral("|0A-00-00-00-00-01,127.0.0.1,255.0.0.0,127.0.0.254");
        QSignalSpy errors(&c, &uCorvane::EventError);
        QCOMPARE(c.sockBinds(port, QStringLiteral("127.0.0.1")), false);
        QCOMPARE(c.sockLocalPort().toInt(), 0);
        QCOMPARE(c.sockLocalIP(), QStringLiteral("192.168.1.5"));
        QCOMPARE(c.sockLocalIPMark(), QStringLiteral("255.255.255.0"));

        // Bound to a single address, the port is taken for the set-up control as well.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(testnet::address(3)), 0));
        QCOMPARE(c.sockBinds(other.localPort(), QStringLiteral("127.0.0.1")), false);

        QCOMPARE(c.sockBinds(0, QStringLiteral("198.51.100.7")), false);
        QCOMPARE(c.sockBinds(0, QStringLiteral("not an address")), false);
        QCOMPARE(c.sockLocalPort().toInt(), 0);
        // A failed bind is told by the return value alone; no EventError goes with it.
        QCOMPARE(errors.size(), 0);
    }

    // Closing and binding again, as the console does before every search.
    void closeAndBindAgain()
    {
        FixedAdapters adapters;
        uCorvane c(adapters);
        QVERIFY(c.sockBinds(0, QStringLiteral("127.0.0.1")));
        // Even the same address is refused while a socket is open; sockBindsClose has to come
        // first.
        QCOMPARE(c.sockBinds(0, QStringLiteral("127.0.0.1")), false); // still bound
        const dispatch::Result closed = call(c, "sockBindsClose");
        QVERIFY(closed.ok);
        // The method returns nothing, which reaches the host as an invalid QVariant.
        QVERIFY(!closed.value.isValid());
        QCOMPARE(c.sockLocalPort().toInt(), 0);
        QVERIFY(c.sockBinds(0, QStringLiteral("127.0.0.1")));
        QVERIFY(c.sockLocalPort().toInt() != 0);
    }

    void timer()
    {
        NoAdapters adapters;
        uCorvane c(adapters);
        QSignalSpy ticks(&c, &uCorvane::EventTimer);
        // The event carries this tag, so it is set before the timer starts and the first tick
        // already has it.
        c.setTimerTag(QStringLiteral("DEV_Search"));
        QVERIFY(call(c, "TimerInterval", {20}).ok);
        QVERIFY(call(c, "TimerEnable", {true}).ok);
        // The wait runs the event loop, without which no tick would arrive. At least three are
        // asked for, since a slow machine may deliver more before the check.
        QTRY_VERIFY(ticks.size() >= 3);
        for (const auto &args : ticks)
            QCOMPARE(args.at(0).toString(), QStringLiteral("DEV_Search"));
        // The switch also takes the text of a boolean.
        QVERIFY(call(c, "TimerEnable", {QStringLiteral("False")}).ok);
        QCOMPARE(c.TimerEnable().toBool(), false);
        ticks.clear();
        // Three intervals of 20 ms with the event loop running, long enough for a timer that was
        // still active to show itself.
        QTest::qWait(60);
        QCOMPARE(ticks.size(), 0);
    }

    // Values a host cannot mean fail the put and change nothing.
    void refusedPuts()
    {
        NoAdapters adapters;
        uCorvane c(adapters);
        QVERIFY(call(c, "sockRemotePort", {9999}).ok);
        QCOMPARE(call(c, "sockRemotePort", {QStringLiteral("abc")}).errorNumber, int(CallError::TypeMismatch));
        // 70000 lies above 65535, the highest port number. The read below shows that neither
        // refused put replaced the 9999.
        QVERIFY(!call(c, "sockRemotePort", {70000}).ok);
        QCOMPARE(c.sockRemotePort().toInt(), 9999);
        QCOMPARE(call(c, "TimerEnable", {QStringLiteral("maybe")}).errorNumber, int(CallError::TypeMismatch));
        QVERIFY(!call(c, "TimerInterval", {-1}).ok);
        QCOMPARE(c.TimerEnable().toBool(), false);
    }

    // Remote properties read back what was written until a frame arrives.
    void remoteProperties()
    {
        NoAdapters adapters;
        uCorvane c(adapters);
        QVERIFY(call(c, "sockRemoteMAC", {QStringLiteral("A1B2C3D4E5F6")}).ok);
        QVERIFY(call(c, "sockRemoteIP", {QStringLiteral("255.255.255.255")}).ok);
        // Written as text and read back as the number 9999 below.
        QVERIFY(call(c, "sockRemotePort", {QStringLiteral("9999")}).ok);
        QCOMPARE(call(c, "sockRemoteMAC").value.toString(), QStringLiteral("A1B2C3D4E5F6"));
        QCOMPARE(call(c, "sockRemoteIP").value.toString(), QStringLiteral("255.255.255.255"));
        QCOMPARE(call(c, "sockRemotePort").value.toInt(), 9999);
    }

    // The password default comes from the setting and is never read back.
    void desUserPassword()
    {
        // Set before the control is built and removed straight after, so the slots that follow run
        // without it.
        qputenv("PELLIX_DES_USER_PW", "01 02 03 04 05 06 07 08");
        NoAdapters adapters;
        uCorvane c(adapters);
        qunsetenv("PELLIX_DES_USER_PW");
        QCOMPARE(c.property("DESUserPW").toString(), QString());
        QVERIFY(call(c, "DESUserPW", {QStringLiteral("11 22 33 44 55 66 77 88")}).ok);
        QCOMPARE(c.property("DESUserPW").toString(), QString());
    }

    // The address check shared with the device link control writes the caller's bytes.
    void checkIPFormat()
    {
        NoAdapters adapters;
        uCorvane c(adapters);
        QVariantList args{QStringLiteral("10.0.0.1"), QByteArray(4, '\x7F')};
        // The list is a named variable because invoke puts the changed buffer back into it.
        dispatch::Result r = dispatch::invoke(&c, numberOf("CheckIPFormat"), args);
        QVERIFY(r.ok);
        QCOMPARE(r.value.toBool(), true);
        QCOMPARE(args.at(1).toByteArray(), QByteArray::fromHex("0A000001"));

        // 256 is one more than a byte of an address can hold; the answer is False and not an
        // error.
        args = {QStringLiteral("1.2.3.256"), QByteArray(4, '\0')};
        r = dispatch::invoke(&c, numberOf("CheckIPFormat"), args);
        QCOMPARE(r.value.toBool(), false);

        // The address is good, but its four bytes do not fit into two: the call fails with an
        // index error instead of enlarging the buffer.
        args = {QStringLiteral("10.0.0.1"), QByteArray(2, '\0')};
        r = dispatch::invoke(&c, numberOf("CheckIPFormat"), args);
        QCOMPARE(r.errorNumber, int(CallError::IndexOutOfRange));
    }
};

// Runs with a QCoreApplication, so sockets and timers have an event loop and no display is needed.
QTEST_GUILESS_MAIN(TestSetupControl)
#include "test_setup_control.moc"
