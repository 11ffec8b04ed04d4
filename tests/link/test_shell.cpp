// The control's shell: where requests go and what the socket properties read back,
// binding, the timer, CheckIPFormat and the plain properties.

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTest>
#include <QUdpSocket>

#include "link/uTandrelDispatch.h"
#include "tests/link/LinkRig.h"

// Drives a live uTandrel over real UDP sockets, and through its dispatch table and Qt properties,
// then checks what it sends, reports and raises. The request tests use LinkRig, which pairs a
// control with a terminal; the others build a bare control, with an EventLog where silence
// matters. Each slot makes its own objects, so no state passes between tests. Slots ending in
// _data fill the rows that the slot of the same name fetches one at a time.
class tst_Shell : public QObject
{
    Q_OBJECT

private slots:
    // The control keeps two sets of addresses: the sender of the last datagram, which the
    // sockRemote properties read back, and the destination the host set. A datagram from a second
    // terminal must move only the first.
    void senderIsReadBackButRequestsKeepTheirDestination()
    {
        LinkRig rig;
        FakeTerminal other; // a second terminal that talks to the control
        QVERIFY(other.isBound());
        QCOMPARE(rig.ctl.sockRemoteIP().toString(), rig.term.ip());
        QCOMPARE(rig.ctl.sockRemotePort().toInt(), rig.term.port());
        QCOMPARE(rig.ctl.sockRemoteMAC().toString(), kHostMac);

        // The frame carries a MAC other than kHostMac, so the checks below can tell the sender's
        // MAC from the target's.
        const QString frame = FakeTerminal::replyFrame(QStringLiteral("112233445566"), 4, 1, 0x99, 0xFF, "");
        QVERIFY(rig.deliver(frame, &other));
        QCOMPARE(rig.ctl.sockRemoteIP().toString(), other.ip());
        QCOMPARE(rig.ctl.sockRemotePort().toInt(), other.port());
        QCOMPARE(rig.ctl.sockRemoteMAC().toString(), QStringLiteral("112233445566"));
        QCOMPARE(rig.ctl.lastMac(), QStringLiteral("112233445566"));
        // This is the value that must not follow the sender: lastMac has moved on, remoteMac has
        // not.
        QCOMPARE(rig.ctl.remoteMac(), kHostMac);

        // A command still goes to the destination and MAC the host set.
        QString result;
        QVERIFY(QMetaObject::invokeMethod(&rig.ctl, "DEVP2P_GetTime", Q_RETURN_ARG(QString, result)));
        QCOMPARE(result, QStringLiteral("OK"));
        QVERIFY(rig.term.waitForRequests(1));
        // Checked once the right terminal has its request, so the command has already been sent
        // when the other one is found to have received nothing.
        QVERIFY(other.noMoreThan(0));
        // A request opens with the target MAC as six raw bytes, compared here as hex text.
        QCOMPARE(FakeTerminal::upperHex(rig.term.requests().first().bytes.left(6)), kHostMac);

        // Writing the MAC makes it both the target and what reads back.
        rig.ctl.setSockRemoteMAC(QStringLiteral("A0A0A0A0A0A0"));
        QCOMPARE(rig.ctl.sockRemoteMAC().toString(), QStringLiteral("A0A0A0A0A0A0"));
        QCOMPARE(rig.ctl.remoteMac(), QStringLiteral("A0A0A0A0A0A0"));
    }

    // Reading a datagram directly does not cancel the socket's pending read notice. The late
    // notice must neither count as a second datagram nor stop later ones from being heard.
    void datagramTakenAheadOfItsNoticeLeavesTheSocketListening()
    {
        LinkRig rig;
        QVERIFY(rig.bound);
        const QString frame = LinkRig::reply(0x99, 0xFF, "");
        // A host takes the datagram in before the event loop gets to its notice...
        rig.term.sendText(frame, testnet::controlIp(), rig.port());
        // Reads the socket directly, so the datagram counts as arrived before the event loop has
        // run its notice.
        UdpSocket::readWaiting({rig.ctl.WinsockP2P()}, 8);
        QCOMPARE(rig.arrived, 1);
        // ...and the notice comes all the same, with nothing left to read.
        QSocketNotifier *notice = nullptr;
        // The search is recursive, so it also finds notifiers owned by the socket's inner objects.
        // The type check passes over any that are not for reading.
        for (QSocketNotifier *n : rig.ctl.WinsockP2P()->findChildren<QSocketNotifier *>())
            if (n->type() == QSocketNotifier::Read)
                notice = n;
        QVERIFY(notice);
        QEvent act(QEvent::SockAct);
        // sendEvent delivers at once, so the notice has been handled in full when the count is
        // checked again.
        QCoreApplication::sendEvent(notice, &act);
        QCOMPARE(rig.arrived, 1);
        // Every later datagram is still heard.
        for (int i = 2; i <= 3; ++i)
            QVERIFY(rig.deliver(frame));
        QCOMPARE(rig.arrived, 3);
    }

    // A refused bind is reported by the return value alone: no event is raised, and the control
    // can still bind afterwards.
    void bindRefusals()
    {
        QUdpSocket taken;
        // Port 0 lets the system choose a free port, so the test does not depend on a fixed
        // number.
        QVERIFY(taken.bind(QHostAddress(testnet::controlIp()), 0));
        uTandrel ctl;
        EventLog log(&ctl);
        QCOMPARE(ctl.sockBinds(taken.localPort(), testnet::controlIp()), false);
        // With port 0 no port can be in conflict, so this refusal and the next come from the
        // address alone.
        QCOMPARE(ctl.sockBinds(0, QStringLiteral("192.0.2.77")), false); // not on this machine
        QCOMPARE(ctl.sockBinds(0, QStringLiteral("not an address")), false);
        // 70000 is above 65535. Cut to 16 bits it would become 4464, a valid port, so the range
        // has to be checked on the full number.
        QCOMPARE(ctl.sockBinds(70000, testnet::controlIp()), false);
        QVERIFY(log.entries().isEmpty());

        // A port one control holds is taken for the next one, too.
        QVERIFY(ctl.sockBinds(0, testnet::controlIp()));
        const int port = ctl.sockLocalPort().toInt();
        QVERIFY(port > 0);
        QCOMPARE(ctl.sockLocalIP(), testnet::controlIp());
        uTandrel second;
        QCOMPARE(second.sockBinds(port, testnet::controlIp()), false);
        // The wildcard address covers the one already held, so the same port clashes here too.
        QCOMPARE(second.sockBinds(port, QStringLiteral("0.0.0.0")), false);

        // Closed, it binds again.
        ctl.sockBindsClose();
        QVERIFY(second.sockBinds(port, testnet::controlIp()));
        // The old port now belongs to the second control, so the first asks for any free one.
        QVERIFY(ctl.sockBinds(0, testnet::controlIp()));
        QVERIFY(log.entries().isEmpty());
    }

    void timerTicksWithItsTagUntilDisabled()
    {
        uTandrel ctl;
        EventLog log(&ctl);
        QCOMPARE(ctl.TimerEnable().toBool(), false);
        // Interval and tag are set before the timer is enabled, so even the first tick carries the
        // tag.
        ctl.setTimerInterval(20);
        ctl.setTimerTag(QStringLiteral("DEVP2P_AddCardToAllChannel|1|2"));
        ctl.setTimerEnable(true);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("EventTimer") >= 3, 2000);
        // Goes through the whole log, not just the timer events, so an event with other arguments
        // would fail here.
        for (const auto &e : log.entries())
            QCOMPARE(e.args, QVariantList{QStringLiteral("DEVP2P_AddCardToAllChannel|1|2")});
        // The property takes a variant: the text "False" turns the timer off, and the number 1
        // further down turns it on.
        ctl.setTimerEnable(QStringLiteral("False"));
        QCOMPARE(ctl.TimerEnable().toBool(), false);
        const int ticks = log.count("EventTimer");
        // 100 ms is five intervals of 20 ms, enough for a timer still running to show itself.
        QTest::qWait(100);
        QCOMPARE(log.count("EventTimer"), ticks);

        // Interval 0: enabled, but silent.
        ctl.setTimerInterval(0);
        ctl.setTimerEnable(1);
        QCOMPARE(ctl.TimerEnable().toBool(), true);
        QTest::qWait(60);
        QCOMPARE(log.count("EventTimer"), ticks);
    }

    // The bytes column is what the buffer holds after the call, for refused texts too.
    void checkIPFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("10.0.0.1") << "10.0.0.1" << true << QByteArray::fromHex("0A000001");
        QTest::newRow("255.255.255.255") << "255.255.255.255" << true << QByteArray::fromHex("FFFFFFFF");
        QTest::newRow("blanks around parts") << " 1. 2 .3.4 " << true << QByteArray::fromHex("01020304");
        // Parts are read as decimal whatever their length, so "0003" is 3.
        QTest::newRow("leading zeros") << "001.02.0003.4" << true << QByteArray::fromHex("01020304");
        QTest::newRow("empty") << "" << false << QByteArray(4, 0);
        QTest::newRow("blanks") << "   " << false << QByteArray(4, 0);
        // The number of parts is checked before anything is written, so a wrong count leaves all
        // four bytes at zero.
        QTest::newRow("three parts") << "1.2.3" << false << QByteArray(4, 0);
        QTest::newRow("five parts") << "1.2.3.4.5" << false << QByteArray(4, 0);
        // Parts are checked and stored one by one: 1, 2 and 3 are written before 256 is refused,
        // and the last byte keeps its initial zero.
        QTest::newRow("256") << "1.2.3.256" << false << QByteArray::fromHex("01020300");
        QTest::newRow("negative part") << "1.-2.3.4" << false << QByteArray::fromHex("01000000");
        QTest::newRow("letter") << "1.a.3.4" << false << QByteArray::fromHex("01000000");
        QTest::newRow("empty part") << "1..3.4" << false << QByteArray::fromHex("01000000");
        // The third part is too big for any integer type and must be refused, not wrapped; 1 and 2
        // are already stored.
        QTest::newRow("huge part") << "1.2.99999999999999999999.4" << false << QByteArray::fromHex("01020000");
    }
    void checkIPFormat()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        uTandrel ctl;
        QByteArray out(4, 0);
        QCOMPARE(ctl.CheckIPFormat(text, out), valid);
        QCOMPARE(out, bytes); // earlier parts stay written
    }

    // The caller supplies the buffer and it is not enlarged: with two bytes, parts 1 and 2 are
    // stored and the third raises CallError.
    void checkIPFormatNeedsFourIndexes()
    {
        uTandrel ctl;
        QByteArray out(2, 0);
        QVERIFY_THROWS_EXCEPTION(CallError, ctl.CheckIPFormat(QStringLiteral("1.2.3.4"), out));
        QCOMPARE(out, QByteArray::fromHex("0102"));
        QByteArray none;
        // Three parts fail the format check before the buffer is touched, so even an empty one
        // gives false and no exception.
        QCOMPARE(ctl.CheckIPFormat(QStringLiteral("1.2.3"), none), false); // format first
    }

    void plainProperties()
    {
        uTandrel ctl;
        QCOMPARE(ctl.sockUDPData().toString(), QString());
        QCOMPARE(ctl.DebugMe, false);
        QCOMPARE(ctl.TimerInterval(), 1000);
        // The stored 42 makes the reset visible: writing 500 succeeds, yet the property reads 0,
        // neither the old value nor the new one.
        ctl.storeTotalRecordCounts(42);
        QVERIFY(ctl.setProperty("TotalRecordCounts", 500));
        QCOMPARE(ctl.property("TotalRecordCounts").toInt(), 0);
        QVERIFY(ctl.setProperty("GotRecordCounts", 500));
        QCOMPARE(ctl.property("GotRecordCounts").toInt(), 0);
        QVERIFY(ctl.setProperty("Ex7Tag", QStringLiteral("x")));
        QCOMPARE(ctl.Ex7Tag, QStringLiteral("x"));
    }

    void refusedPutsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("errNumber");
        QTest::newRow("port text") << QByteArray("sockRemotePort") << QVariant(QStringLiteral("abc")) << int(CallError::TypeMismatch);
        QTest::newRow("port range") << QByteArray("sockRemotePort") << QVariant(70000) << int(CallError::InvalidArgument);
        // The text is a number but exceeds a 32-bit integer, so it gives Overflow; 70000 fits and
        // fails only the port range.
        QTest::newRow("port overflow") << QByteArray("sockRemotePort") << QVariant(QStringLiteral("99999999999")) << int(CallError::Overflow);
        QTest::newRow("timer not Boolean") << QByteArray("TimerEnable") << QVariant(QStringLiteral("maybe")) << int(CallError::TypeMismatch);
        QTest::newRow("negative interval") << QByteArray("TimerInterval") << QVariant(-5) << int(CallError::InvalidArgument);
    }
    // Writes through the dispatch table, where a refusal comes back in the result as an error
    // number, and checks that the property keeps its earlier value.
    void refusedPutsChangeNothing()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(int, errNumber);
        uTandrel ctl;
        // Gives the port a known value, so a refused write that cleared it would be noticed.
        ctl.setSockRemotePort(4000);
        const QVariant before = ctl.property(property.constData());
        QVariantList args{value};
        // Looks up the dispatch number by property name. A name without a row gives 0, written 0u
        // so that both returns have the same type, as the lambda's deduced return type requires.
        const quint32 number = [&] {
            for (const dispatch::Row &r : tandrel::dispatchTable().rows)
                if (property == r.name)
                    return r.number;
            return 0u;
        }();
        const dispatch::Result r = dispatch::invoke(&ctl, number, args, dispatch::Access::Write);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorNumber, errNumber);
        QCOMPARE(ctl.property(property.constData()), before);
    }

    // Port text is accepted with blanks around it, and both remote properties reach the socket
    // itself, not just the value read back.
    void portTextIsConverted()
    {
        uTandrel ctl;
        ctl.setSockRemotePort(QStringLiteral(" 9999 "));
        QCOMPARE(ctl.sockRemotePort().toInt(), 9999);
        ctl.setSockRemoteIP(QStringLiteral("10.1.2.3"));
        QCOMPARE(ctl.sockRemoteIP().toString(), QStringLiteral("10.1.2.3"));
        QCOMPARE(ctl.WinsockP2P()->remoteHost(), QStringLiteral("10.1.2.3"));
        QCOMPARE(ctl.WinsockP2P()->remotePort(), 9999);
    }
};

// Runs the slots under a QCoreApplication, which gives sockets and timers their event loop without
// a display.
QTEST_GUILESS_MAIN(tst_Shell)
#include "test_shell.moc"
