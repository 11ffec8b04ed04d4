// The set-up control's reply dispatcher: datagrams from a fake terminal and the events
// they raise.

#include <QtTest>

#include "platform/UdpSocket.h"
#include "SetupTestSupport.h"

using namespace setuptest;

namespace {

// The FixedAdapters card has this same MAC, yet frames carrying it raise events: the control knows
// its own datagrams by address, not by MAC.
const QString kMac = QStringLiteral("001A2B3C4D5E");

// The text is HEAD44, MAC (12 characters), type (4), code (2), status (2), then the data from
// character 26 on, followed by the trailer. The default type 0401 appears in events as 04,01.
QString frame(const QString &code, const QString &status, const QString &data,
              const QString &type = QStringLiteral("0401"))
{
    return replyFrame(kMac, type, code, status, data);
}

// 35 heartbeat data bytes: version fields, gateway, mask, PC address and port, the
// terminal's own address and port, the real-time PC address and port.
const QString kHeartBeat = QStringLiteral("0A0B0C" "0D0E0F" "010203"
                                          "C0A80101" "FFFFFF00"
                                          "C0A8010A" "0F27"
                                          "C0A80164" "60EA"
                                          "C0A8010B" "102F");

} // namespace

class TestSetupReplies : public QObject
{
    Q_OBJECT

    FixedAdapters m_adapters;
    // Built anew by init() for each slot and each data row, so no socket, remote address or logged
    // event carries over. m_log is valid only as long as this control lives.
    std::unique_ptr<uCorvane> m_c;
    std::unique_ptr<FakeTerminal> m_term;
    EventLog *m_log = nullptr; // owned by the control

    // Looks for the closing bracket of the sender's port in front of MARK, so a longer text that
    // merely ends in MARK is not counted. The lines exist only while DebugMe is on.
    int markers() const
    {
        return int(debugLines(*m_log).filter(QRegularExpression(QStringLiteral("\\): MARK$"))).size());
    }

    // The system chose the port in init(), so it is asked for at each send. The sender is a
    // parameter because one slot sends from the control's own address.
    void send(const QString &text, FakeTerminal &from)
    {
        from.sendText(text, QStringLiteral("127.0.0.1"), m_c->sockLocalPort().toInt());
    }

    // Sends the text, then a plain marker; once the marker's debug line is there, the
    // text has been handled.
    bool deliver(const QString &text)
    {
        // Counted before sending, so the marker of an earlier call is not taken for this one. Both
        // texts leave from the same socket for the same port, and the control handles them in that
        // order.
        const int before = markers();
        send(text, *m_term);
        send(QStringLiteral("MARK"), *m_term);
        QElapsedTimer t;
        t.start();
        // Waiting in short steps runs the event loop in which the control reads its socket; after
        // three seconds the marker is given up as lost.
        while (markers() == before && t.elapsed() < 3000)
            QTest::qWait(5);
        return markers() > before;
    }

private slots:
    // The log is attached last, so it holds only what the slot itself causes. A check that fails
    // here keeps the slot from running.
    void init()
    {
        m_c = std::make_unique<uCorvane>(m_adapters);
        m_term = std::make_unique<FakeTerminal>();
        QVERIFY(m_term->isBound());
        QVERIFY(m_c->sockBinds(0, QStringLiteral("127.0.0.1")));
        m_c->DebugMe = true;
        m_log = new EventLog(m_c.get());
    }

    // The control goes first and takes its log with it; m_log must not be used again until the
    // next init().
    void cleanup()
    {
        m_c.reset();
        m_term.reset();
    }

    // A row is one datagram and the exact list of events it raises. Status FF means success. Codes
    // are hex text in the frame but plain numbers in EventError, so code 10 is reported as 16. An
    // empty list means silence, which can be checked because deliver() waits for the marker behind
    // the text.
    void dispatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");

        // Answers to the set-up requests.
        QTest::newRow("00 search") << frame("00", "FF", "0A0B0C0D0E0F010203")
                                   << QStringList{"EventSearchDEV(04,01,0A0B0C,0D0E0F,010203)"};
        // The length is not checked here: three fields of six characters are cut from character 26
        // on. Only 0A0B was sent, so the first field runs into the trailer (0A0BTA), the second
        // gets the remaining IL and the third is empty.
        QTest::newRow("00 search, short reply copies what stands")
            << QStringLiteral("HEAD44") + kMac + "040100FF0A0BTAIL"
            << QStringList{"EventSearchDEV(04,01,0A0BTA,IL,)"};
        // Addresses are sent one byte after the other in reading order: C0 A8 01 0A is
        // 192.168.1.10.
        QTest::newRow("01 set address") << frame("01", "FF", "C0A8010AC0A80101FFFFFF00")
                                        << QStringList{"EventSetIP(192.168.1.10,192.168.1.1,255.255.255.0)"};
        QTest::newRow("02 get address") << frame("02", "FF", "C0A80101FFFF0000")
                                        << QStringList{"EventGetIP(192.168.1.1,255.255.0.0)"};
        // Ports are sent low byte first: 0F27 is 0x270F, 9999, and 60EA is 0xEA60, 60000. The
        // event names the last port first, ahead of the address.
        QTest::newRow("09 get connection") << frame("09", "FF", "C0A8010A0F2760EA")
                                           << QStringList{"EventGetConnect(60000,192.168.1.10,9999)"};
        // Both ends of the port range; FFFF has to come out as 65535 and not as -1.
        QTest::newRow("10 set connection") << frame("10", "FF", "0A000001FFFF0000")
                                           << QStringList{"EventSetConnect(0,10.0.0.1,65535)"};
        QTest::newRow("11 set real-time connection") << frame("11", "FF", "0A0000010100FF00")
                                                     << QStringList{"EventSetConnectRT(255,10.0.0.1,1)"};
        QTest::newRow("12 get real-time connection") << frame("12", "FF", "C0A8010A0F2760EA")
                                                     << QStringList{"EventGetConnectRT(60000,192.168.1.10,9999)"};
        QTest::newRow("03 heartbeat") << frame("03", "FF", kHeartBeat)
                                      << QStringList{"EventAutoGetHeartBeat(04,01,0A0B0C,0D0E0F,010203,"
                                                     "192.168.1.1,255.255.255.0,192.168.1.100,60000,"
                                                     "192.168.1.10,9999,192.168.1.11,12048)"};

        // Their failures.
        const QString err = QStringLiteral(",0,DEV return Error!)");
        QTest::newRow("00 failed") << frame("00", "00", "") << QStringList{"EventError(0,EventSearchDEV" + err};
        // The data byte 05 is not passed on; the third argument stays 0 for these codes.
        QTest::newRow("01 failed") << frame("01", "00", "05") << QStringList{"EventError(1,EventSetIP" + err};
        // The data is complete and would succeed with FF: the status is compared as text, and case
        // counts.
        QTest::newRow("01 lower-case status") << frame("01", "ff", "C0A8010AC0A80101FFFFFF00")
                                              << QStringList{"EventError(1,EventSetIP" + err};
        QTest::newRow("02 failed") << frame("02", "01", "") << QStringList{"EventError(2,EventGetIP" + err};
        QTest::newRow("09 failed") << frame("09", "01", "") << QStringList{"EventError(9,EventGetConnect" + err};
        QTest::newRow("10 failed") << frame("10", "01", "") << QStringList{"EventError(16,EventSetConnect" + err};
        QTest::newRow("11 failed") << frame("11", "01", "")
                                   << QStringList{"EventError(17,EventSetConnectRT" + err};
        QTest::newRow("12 failed") << frame("12", "01", "")
                                   << QStringList{"EventError(18,EventGetConnectRT" + err};

        // Service replies.
        QTest::newRow("F0 whatever the status") << frame("F0", "00", "") << QStringList{"EventFormatDEV()"};
        QTest::newRow("FF whatever the status") << frame("FF", "12", "") << QStringList{"EventResetDEV()"};
        // The first three data bytes do not reach the event. Address and length follow as four
        // bytes each, low byte first: 00100000 is 0x1000, 4096. A length of 4 then takes eight
        // characters of data.
        QTest::newRow("F5 read FRAM") << frame("F5", "FF", "524446" "00100000" "04000000" "A1B2C3D4")
                                      << QStringList{"EventGetFRAMData(4096,4,A1B2C3D4)"};
        // The address is read as a signed 32-bit number, so FFFFFFFF gives -1 and is still
        // reported.
        QTest::newRow("F6 write FRAM, negative address") << frame("F6", "FF", "575246" "FFFFFFFF" "10000000")
                                                         << QStringList{"EventSetFRAMData(-1,16)"};
        // The fields are only two bytes wide here: C800 is 200 and FF01 is 0x01FF, 511.
        QTest::newRow("F7 erase") << frame("F7", "FF", "455246" "C800" "FF01")
                                  << QStringList{"EventEraseFLASHFAN(200,511)"};
        QTest::newRow("F9 write FLASH") << frame("F9", "FF", "575246" "00010000" "00010000")
                                        << QStringList{"EventSetFLASHData(256,256)"};
        QTest::newRow("FA status block") << frame("FA", "FF", "0102030405AB")
                                         << QStringList{"EventGetDeviceST(0102030405AB)"};
        // Three bytes are skipped before the MAC, and the dashes are put in for the event.
        QTest::newRow("FB new MAC") << frame("FB", "FF", "000000" "001A2B3C4D5E")
                                    << QStringList{"EventSetDeviceMAC(00-1A-2B-3C-4D-5E)"};
        QTest::newRow("FC CR block") << frame("FC", "FF", "000000" + QString(32, QLatin1Char('C')))
                                     << QStringList{"EventSetDeviceCR(" + QString(32, QLatin1Char('C')) + ")"};

        // Failures of the memory commands: d0 is the terminal's status, the echo follows.
        QTest::newRow("F5 failed") << frame("F5", "00", "03" "524446" "00100000" "10000000")
                                   << QStringList{"EventError(245,EventGetFRAMData,03,4096,16)"};
        // The terminal's status stays text, so 04 keeps its zero, while address and length become
        // numbers.
        QTest::newRow("F6 failed") << frame("F6", "00", "04" "575246" "FFFFFFFF" "01000000")
                                   << QStringList{"EventError(246,EventSetFRAMData,04,-1,1)"};
        // After the status 05 and three skipped bytes come two-byte fields: 1000 is 16 and 2000 is
        // 32.
        QTest::newRow("F7 failed") << frame("F7", "00", "0500000010002000")
                                   << QStringList{"EventError(247,EventEraseFLASHFAN,05,16,32)"};
        QTest::newRow("F8 failed") << frame("F8", "00", "06" "524446" "00000100" "20000000")
                                   << QStringList{"EventError(248,EventGetFLASHData,06,65536,32)"};
        // Status 01 takes the same path as 00: whatever differs from FF is a failure for these
        // commands.
        QTest::newRow("F9 failed") << frame("F9", "01", "07" "575246" "00000000" "00000000")
                                   << QStringList{"EventError(249,EventSetFLASHData,07,0,0)"};

        // Silent.
        QTest::newRow("03 heartbeat failed") << frame("03", "00", kHeartBeat) << QStringList{};
        // Complete data does not help: with a status other than FF this code raises neither its
        // event nor EventError.
        QTest::newRow("FA failed") << frame("FA", "00", "0102030405AB") << QStringList{};
        QTest::newRow("FB failed") << frame("FB", "00", "000000001A2B3C4D5E") << QStringList{};
        QTest::newRow("FC failed") << frame("FC", "00", "") << QStringList{};
        QTest::newRow("unknown code 21") << frame("21", "FF", "00") << QStringList{};
        QTest::newRow("unknown code 05") << frame("05", "FF", "00") << QStringList{};
        // The same data raises EventGetDeviceST under FA; codes are matched with their case.
        QTest::newRow("lower-case code fa") << frame("fa", "FF", "0102030405AB") << QStringList{};
        QTest::newRow("not framed") << QStringLiteral("hello from another PC") << QStringList{};

        // Undecodable replies raise nothing.
        QTest::newRow("01 address not hex") << frame("01", "FF", "C0A8010AC0A8G101FFFFFF00") << QStringList{};
        // Nine bytes of 35. Unlike the search reply, a heartbeat is not filled up from whatever
        // text follows.
        QTest::newRow("03 heartbeat too short") << frame("03", "FF", "0A0B0C0D0E0F010203") << QStringList{};
        // The length reads as -1. A negative address is passed on, a negative length is not.
        QTest::newRow("F8 negative length") << frame("F8", "FF", "524446" "00000000" "FFFFFFFF")
                                            << QStringList{};
        // 00000040 is 0x40000000 bytes. At two characters a byte that makes 2^31, one more than a
        // signed 32-bit number can hold.
        QTest::newRow("F5 length of 2^30") << frame("F5", "FF", "524446" "00000000" "00000040")
                                           << QStringList{};
        // XX stands in the first of the two numbers. Without both numbers no EventError is raised
        // either, although the status reports a failure.
        QTest::newRow("F7 failed, echo not hex") << frame("F7", "00", "05000000XX002000") << QStringList{};
    }

    void dispatch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, events);
        QVERIFY(deliver(text));
        // The whole list is compared, so an extra event fails the row as well. The marker itself
        // is not framed and adds none.
        QCOMPARE(eventTexts(*m_log), events);
        QCOMPARE(m_c->txtReceiver(), QStringLiteral("MARK"));
    }

    // A FLASH read whose length runs past the data takes the rest of the text, trailer and
    // "00TAIL" included.
    void readPastTheData()
    {
        const QString text = frame("F8", "FF", "524446" "00000000" "00010000" "A1B2");
        QVERIFY(deliver(text));
        // The data starts at character 26; three skipped bytes, the address and the length take 22
        // characters, so the bytes read begin at 48. The event still reports the 256 bytes asked
        // for, not the few that came.
        QCOMPARE(eventTexts(*m_log), QStringList{"EventGetFLASHData(0,256," + text.mid(48) + ")"});
    }

    // Every framed datagram makes its sender what the remote properties read back, while
    // requests still go to the MAC, address and port the host set.
    void senderReadBack()
    {
        // A second terminal, so that the place requests go to and the sender of the last frame are
        // different sockets.
        FakeTerminal target;
        QVERIFY(target.isBound());
        m_c->setSockRemoteIP(target.ip());
        m_c->setSockRemotePort(target.port());
        m_c->setSockRemoteMAC(QStringLiteral("FFFFFFFFFFFF"));

        // Code 21 raises no event, yet its frame is enough to change the sender.
        QVERIFY(deliver(frame("21", "FF", "")));
        QCOMPARE(m_c->sockRemoteMAC().toString(), kMac);
        QCOMPARE(m_c->sockRemoteIP().toString(), m_term->ip());
        QCOMPARE(m_c->sockRemotePort().toInt(), m_term->port());

        QCOMPARE(m_c->DEV_GetIP(), QStringLiteral("OK"));
        QVERIFY(target.waitForRequests(1));
        // The request reached the target and starts with the six FF bytes of the MAC the host set,
        // although sockRemoteMAC reads kMac by now.
        QCOMPARE(FakeTerminal::upperHex(target.requests().at(0).bytes), QStringLiteral("FFFFFFFFFFFFFFFF0200"));

        // A plain datagram changes nothing of it.
        m_c->setSockRemoteIP(QStringLiteral("127.0.0.9"));
        // The put before this replaced what the property reads back, so a sender taken from the
        // plain text would show as the terminal's address.
        QVERIFY(deliver(QStringLiteral("no frame")));
        QCOMPARE(m_c->sockRemoteIP().toString(), QStringLiteral("127.0.0.9"));
    }

    // The receive side of the debug line, written before any check of the text.
    void debugLine()
    {
        QVERIFY(deliver(QStringLiteral("HEAD-short")));
        const QStringList lines = debugLines(*m_log);
        // One line for the text and one for the marker; this check also keeps the access to the
        // first line in range.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("127.0.0.1(%1) <-- %2(%3): HEAD-short")
                                  .arg(m_c->sockLocalPort().toInt())
                                  .arg(m_term->ip())
                                  .arg(m_term->port()));
        QCOMPARE(m_c->txtReceiver(), QStringLiteral("MARK"));
    }

    // A datagram from the control's own address is its own: dropped before the debug line.
    void ownAddressDropped()
    {
        // Only the address is the control's; the port is another one picked by the system. The
        // comparison therefore must not depend on the port.
        FakeTerminal own(0, QStringLiteral("127.0.0.1"));
        QVERIFY(own.isBound());
        send(frame("00", "FF", "0A0B0C0D0E0F010203"), own);
        // The frame of code 21 raises no event, so a search event in the log could only come from
        // the datagram sent before it.
        QVERIFY(deliver(frame("21", "FF", "")));
        QCOMPARE(eventTexts(*m_log), QStringList{});
        QCOMPARE(debugLines(*m_log).size(), 2); // the terminal's frame and the marker
    }

    // A reset connection is reported; other receive errors are dropped.
    void receiveErrors()
    {
        QSignalSpy errors(m_c.get(), &uCorvane::EventError);
        // The injected error is handled within the call, so the count can be checked at once
        // without running the event loop.
        m_c->socketForTest().injectError(UdpSocket::ErrNetworkDown, QStringLiteral("down"));
        QCOMPARE(errors.size(), 0);
        m_c->socketForTest().injectError(UdpSocket::ErrConnectionReset, QStringLiteral("reset by peer"));
        QCOMPARE(errors.size(), 1);
        // 10054 is the Winsock number for a connection reset by the peer. The socket's own error
        // text is appended to the fixed message.
        QCOMPARE(errors.at(0), (QList<QVariant>{10054, "EventConnBreak", "0", "DEV return Error reset by peer"}));
    }

    // A host handler that throws does not break the receive path.
    void throwingHandler()
    {
        // Context object of the connection: when it goes out of scope at the end of the slot, the
        // throwing handler is disconnected.
        QObject guard;
        connect(m_c.get(), &uCorvane::EventSearchDEV, &guard, [] { throw CallError(5, QStringLiteral("host")); });
        // Succeeds only if the marker behind the frame is still handled after the handler has
        // thrown.
        QVERIFY(deliver(frame("00", "FF", "0A0B0C0D0E0F010203")));
        QVERIFY(deliver(frame("02", "FF", "C0A80101FFFF0000")));
        // Only the last entry is compared, which leaves open what the log holds for the first
        // frame.
        QCOMPARE(eventTexts(*m_log).last(), QStringLiteral("EventGetIP(192.168.1.1,255.255.0.0)"));
    }
};

QTEST_GUILESS_MAIN(TestSetupReplies)
#include "test_setup_replies.moc"
