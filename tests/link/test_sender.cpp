// The frame sender on the wire: exact frame text, length field, size limit, time limits,
// log lines and send failures.

#include <QCryptographicHash>
#include <QTest>

#include "tests/link/LinkRig.h"
#include "tests/support/FixedClock.h"

namespace {

// Builds a request of n bytes: the host MAC, FF FF, the code and 00 make ten, then each further
// byte holds its own index modulo 256. For n = 12 the last two are 0A 0B. An n below 10 still
// gives ten bytes.
QByteArray request(int n, quint8 code = 0x21)
{
    QByteArray r = QByteArray::fromHex(kHostMac.toLatin1());
    r.append(char(0xFF)).append(char(0xFF)).append(char(code)).append(char(0));
    for (int i = 10; i < n; ++i)
        r.append(char(i & 0xFF));
    return r;
}

// Writes the time low byte first, as the frame carries it: 5000 is hex 1388 and becomes
// "88130000".
QString timeHex(quint32 t)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((t >> (8 * i)) & 0xFF));
    return FakeTerminal::upperHex(b);
}

} // namespace

// Each test sends through a real socket to the rig's fake terminal and compares what arrived, so
// it must wait for the request before reading it. FixedClock has to exist before the send, since
// the sender is never handed a clock.
class tst_Sender : public QObject
{
    Q_OBJECT

private slots:
    void exactFrameOfTenBytes()
    {
        LinkRig rig;
        QVERIFY(rig.bound);
        FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)));
        // Read back from the clock instead of written as a number, because the QDateTime above is
        // in local time and its seconds depend on the machine's time zone.
        const quint32 t = quint32(clock.seconds());
        // MAC 0A.. puts a byte below 16 first: it must be written "0A".
        QByteArray req = QByteArray::fromHex("0A1B2C3D4E5FFFFF2100");
        rig.ctl.sockSendFrame(req);
        QVERIFY(rig.term.waitForRequests(1));

        // The digest is taken over raw bytes, not their hex text: ten of request, four of time and
        // four of FF.
        QByteArray digested = req + QByteArray::fromHex(timeHex(t).toLatin1()) + QByteArray(4, char(0xFF));
        const QString expected = QLatin1String("HEAD44") + QLatin1String("0A1B2C3D4E5FFFFF2100")
            + timeHex(t) + QLatin1String("FFFFFFFF")
            + FakeTerminal::upperHex(QCryptographicHash::hash(digested, QCryptographicHash::Md5))
            + QLatin1String("00TAIL");
        QCOMPARE(rig.term.requests().first().frame, expected);
        // 4 for HEAD, 2 for the length, 20 for the request, 8 for the time, 8 for the FFs, 32 for
        // the digest, 2 for "00" and 4 for TAIL.
        QCOMPARE(expected.size(), 80);
        QCOMPARE(rig.term.requests().first().time, t);
        QVERIFY(rig.term.failures().isEmpty());
        QVERIFY(rig.log->entries().isEmpty());
    }

    // The field is the low byte of 2n + 48, the hex characters from the request through the
    // digest. Ten bytes give 68, hex 44; 104 give 256, which wraps to 00; 1017 give 2082, hex 822,
    // which leaves 22.
    void lengthField_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("field");
        QTest::newRow("10") << 10 << "44";
        QTest::newRow("104 wraps to 00") << 104 << "00";
        QTest::newRow("1017 still sent") << 1017 << "22";
    }
    void lengthField()
    {
        QFETCH(int, n);
        QFETCH(QString, field);
        LinkRig rig;
        FixedClock clock(1000000);
        rig.ctl.sockSendFrame(request(n));
        QVERIFY(rig.term.waitForRequests(1));
        const RecordedRequest &r = rig.term.requests().first();
        QCOMPARE(r.frame.mid(4, 2), field);
        // The 60 characters besides the request are the 48 counted in the length field plus HEAD,
        // the field itself, "00" and TAIL.
        QCOMPARE(r.frame.size(), 2 * n + 60);
        QCOMPARE(r.bytes, request(n));
        QVERIFY2(rig.term.failures().isEmpty(), qPrintable(rig.term.failures().join('\n')));
        QCOMPARE(rig.log->count("EventError"), 0);
    }

    // Each row sits one step outside a limit: 1017 bytes are still sent above, and 2147483647 is
    // the last second accepted below. The error number tells a size refusal (9) from a clock
    // refusal (6).
    void refusedBeforeSending_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<qint64>("clock");
        QTest::addColumn<int>("errNumber");
        QTest::newRow("1018 bytes") << 1018 << qint64(1000000) << 9;
        QTest::newRow("clock before 1970") << 10 << qint64(-1) << 6;
        QTest::newRow("clock after 2038-01-19 03:14:07") << 10 << qint64(2147483648LL) << 6;
    }
    void refusedBeforeSending()
    {
        QFETCH(int, n);
        QFETCH(qint64, clock);
        QFETCH(int, errNumber);
        LinkRig rig;
        rig.ctl.DebugMe = true;
        FixedClock fixed(clock);
        rig.ctl.sockSendFrame(request(n));
        // DebugMe is on, so the missing log line shows that the refusal comes before logging as
        // well as before sending.
        QCOMPARE(rig.log->names(), QStringList{"EventError"}); // no log line either
        const QVariantList e = rig.log->last("EventError");
        QCOMPARE(e.at(0).toInt(), errNumber);
        QCOMPARE(e.at(1).toString(), QStringLiteral("EventUDPSendP2P"));
        QVERIFY(rig.term.noMoreThan(0));
    }

    // The largest signed 32-bit value must still go out; one second more is refused with error 6.
    void lastSecondOfTheRangeIsSent()
    {
        LinkRig rig;
        FixedClock clock(2147483647LL);
        rig.ctl.sockSendFrame(request(10));
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.term.requests().first().time, 2147483647u);
    }

    // The two requests are identical, so only the clock's step from 5000 to 5001 can make the
    // digests differ.
    void digestCoversTheTime()
    {
        LinkRig rig;
        FixedClock clock(5000);
        rig.ctl.sockSendFrame(request(10));
        clock.set(5001);
        rig.ctl.sockSendFrame(request(10));
        QVERIFY(rig.term.waitForRequests(2));
        const QString a = rig.term.requests().at(0).frame, b = rig.term.requests().at(1).frame;
        // The digest starts at 42: 4 for HEAD, 2 for the length, 20 for the request and 16 for the
        // time and the FFs.
        QVERIFY(a.mid(42, 32) != b.mid(42, 32)); // digests differ
        QVERIFY(rig.term.failures().isEmpty());   // and each matches its own time
    }

    void logLinesBothWays()
    {
        LinkRig rig;
        FixedClock clock(123456);
        const QString local = QStringLiteral("%1(%2)").arg(testnet::controlIp()).arg(rig.port());
        const QString remote = QStringLiteral("%1(%2)").arg(rig.term.ip()).arg(rig.term.port());

        // The request is awaited before the log is checked, so the missing line belongs to a send
        // that really happened.
        rig.ctl.sockSendFrame(request(10)); // DebugMe off: no line
        QVERIFY(rig.term.waitForRequests(1));
        QCOMPARE(rig.log->count("EventDebugMe"), 0);

        rig.ctl.DebugMe = true;
        rig.ctl.sockSendFrame(request(10));
        QVERIFY(rig.term.waitForRequests(2));
        QCOMPARE(rig.log->count("EventDebugMe"), 1);
        // The local address comes first in both directions and only the arrow turns. Requests
        // accumulate in the rig, so index 1 is the send made with DebugMe on.
        QCOMPARE(rig.log->last("EventDebugMe").at(0).toString(),
                 local + QLatin1String(" --> ") + remote + QLatin1String(": ")
                     + rig.term.requests().at(1).frame);

        rig.log->clear();
        const QString frame = LinkRig::reply(0x99, 0xFF, "01 02");
        QVERIFY(rig.deliver(frame));
        // This reply raises no event of its own, which leaves the log line as the only entry.
        QCOMPARE(rig.log->names(), QStringList{"EventDebugMe"});
        QCOMPARE(rig.log->last("EventDebugMe").at(0).toString(),
                 local + QLatin1String(" <-- ") + remote + QLatin1String(": ") + frame);
    }

    // The result says only that the request was built: it stays "OK" although the host can't be
    // resolved, and the failure arrives through EventError, after the log line. A caller that
    // looks at the result alone misses it.
    void socketFailureIsLoggedThenReported()
    {
        LinkRig rig;
        rig.ctl.DebugMe = true;
        rig.ctl.setSockRemoteIP(QStringLiteral("no.such.host"));
        const QString result = rig.ctl.sendCommand(BuiltRequest::ok(request(10)));
        QCOMPARE(result, QStringLiteral("OK"));
        QCOMPARE(rig.log->names(), (QStringList{"EventDebugMe", "EventError"}));
        const QVariantList e = rig.log->last("EventError");
        QCOMPARE(e.at(0).toInt(), int(UdpSocket::ErrHostNotFound));
        QCOMPARE(e.at(1).toString(), QStringLiteral("EventUDPSendP2P"));
        QCOMPARE(e.at(2).toString(), QStringLiteral("WinsockP2P"));
        // Only the presence of a description is checked, not its wording.
        QVERIFY(!e.at(3).toString().isEmpty());
    }

    // An error made while building the request comes back unchanged as the result, with no event
    // and nothing on the wire, unlike a socket failure.
    void argumentErrorSendsNothing()
    {
        LinkRig rig;
        QCOMPARE(rig.ctl.sendCommand(BuiltRequest::error(kRemoteMacError)), kRemoteMacError);
        QVERIFY(rig.log->entries().isEmpty());
        QVERIFY(rig.term.noMoreThan(0));
    }
};

// The guiless main still creates a QCoreApplication, whose event loop the sockets need.
QTEST_GUILESS_MAIN(tst_Sender)
#include "test_sender.moc"
