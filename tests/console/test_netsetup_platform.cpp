// The ICMP echo probe and the neighbour-cache flush of the network set-up window, and the
// environment of the child processes.

#include <QtTest>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ChildProcess.h"
#include "platform/IcmpEcho.h"
#include "platform/NeighbourFlush.h"

namespace {

// An IPv4 header of ihlWords 32-bit words from 127.0.0.1, then the ICMP message.
QByteArray withIpHeader(const QByteArray &icmpMessage, int ihlWords = 5)
{
    QByteArray h(ihlWords * 4, '\0');
    h[0] = char(0x40 | ihlWords);
    h[9] = 1;
    h[12] = 127;
    h[15] = 1;
    return h + icmpMessage;
}

QByteArray reply(quint16 id, quint16 seq, quint8 type = 0, quint8 code = 0)
{
    QByteArray m = icmp::echoRequest(id, seq);
    m[0] = char(type);
    m[1] = char(code);
    return m;
}

} // namespace

class TestNetSetupPlatform : public QObject
{
    Q_OBJECT

private slots:
    void echoRequestBytes()
    {
        const QByteArray r = icmp::echoRequest(0x1234, 0x0001);
        QCOMPARE(r.size(), 8);
        QCOMPARE(quint8(r[0]), quint8(8));
        QCOMPARE(quint8(r[1]), quint8(0));
        QCOMPARE(r.mid(4), QByteArray::fromHex("12340001"));
        // 0x0800 + 0x1234 + 0x0001 = 0x1A35, complemented.
        QCOMPARE(r.mid(2, 2), QByteArray::fromHex("E5CA"));
        QCOMPARE(icmp::checksum(r), quint16(0));
        // Odd length: the last byte is the high half of a word; the carry folds back in.
        // 0x0102 + 0xFF00 = 0x10002 -> 0x0003, complemented.
        QCOMPARE(icmp::checksum(QByteArray::fromHex("0102FF")), quint16(0xFFFC));
    }

    void replyRecognised_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("ipHeader");
        QTest::addColumn<bool>("isReply");
        QTest::newRow("datagram reply") << reply(0x1111, 7) << false << true;
        QTest::newRow("datagram: kernel's identifier") << reply(0x9999, 7) << false << true;
        QTest::newRow("datagram: other sequence") << reply(0x1111, 8) << false << false;
        QTest::newRow("datagram: the request itself") << reply(0x1111, 7, 8) << false << false;
        QTest::newRow("datagram: unreachable") << reply(0x1111, 7, 3, 1) << false << false;
        QTest::newRow("datagram: short") << reply(0x1111, 7).left(7) << false << false;
        QTest::newRow("raw reply") << withIpHeader(reply(0x1111, 7)) << true << true;
        QTest::newRow("raw reply with options") << withIpHeader(reply(0x1111, 7), 6) << true << true;
        QTest::newRow("raw: other identifier") << withIpHeader(reply(0x2222, 7)) << true << false;
        QTest::newRow("raw: other sequence") << withIpHeader(reply(0x1111, 6)) << true << false;
        QTest::newRow("raw: our own request") << withIpHeader(reply(0x1111, 7, 8)) << true << false;
        QTest::newRow("raw: header cut") << withIpHeader(reply(0x1111, 7)).left(19) << true << false;
        QTest::newRow("raw: message cut") << withIpHeader(reply(0x1111, 7)).left(27) << true << false;
        QByteArray badIhl = withIpHeader(reply(0x1111, 7));
        badIhl[0] = char(0x44);
        QTest::newRow("raw: header length below 20") << badIhl << true << false;
        QByteArray ipv6 = withIpHeader(reply(0x1111, 7));
        ipv6[0] = char(0x65);
        QTest::newRow("raw: not IPv4") << ipv6 << true << false;
        QTest::newRow("raw: IHL 15 past the end") << withIpHeader(reply(0x1111, 7)).replace(0, 1, "\x4F") << true
                                                  << false;
    }

    void replyRecognised()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, ipHeader);
        QTEST(icmp::isEchoReply(packet, ipHeader, 0x1111, 7), "isReply");
    }

    // Texts that are no address are not asked about.
    void unreadableAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("three parts") << "127.0.1";
        QTest::newRow("256") << "127.0.0.256";
        QTest::newRow("letters") << "localhost";
        QTest::newRow("negative") << "10.0.0.-5";
        QTest::newRow("limited broadcast") << "255.255.255.255";
    }

    void unreadableAddress()
    {
        QFETCH(QString, address);
        QElapsedTimer t;
        t.start();
        QCOMPARE(icmp::echo(address, 500), icmp::EchoResult::NoAnswer);
        QVERIFY(t.elapsed() < 400);
    }

    // The loopback answers an echo wherever one can be sent.
    void loopbackAnswers()
    {
        const icmp::SocketKind kind = icmp::availableSocketKind();
        const icmp::EchoResult r = icmp::echo(QStringLiteral("127.0.0.1"), 500);
        if (kind == icmp::SocketKind::None) {
            QCOMPARE(r, icmp::EchoResult::Unavailable);
            QSKIP("no ICMP socket may be opened here (ping_group_range and no CAP_NET_RAW)");
        }
        QCOMPARE(r, icmp::EchoResult::Answered);
        QCOMPARE(icmp::echo(QStringLiteral(" 127.0.0.2 "), 500), icmp::EchoResult::Answered);
    }

    void flushArguments()
    {
        QCOMPARE(neighbour::flushArguments(QStringLiteral("eth0")),
                 (QStringList{"neigh", "flush", "dev", "eth0"}));
    }

    void flushDecisions()
    {
        QString program;
        QStringList arguments;
        int started = 0;
        const neighbour::Starter record = [&](const QString &p, const QStringList &a) {
            ++started;
            program = p;
            arguments = a;
            return true;
        };
        QCOMPARE(neighbour::interfaceOfAddress(QStringLiteral("127.0.0.1")), QStringLiteral("lo"));

        // Not allowed to change the cache: skipped, nothing started.
        QCOMPARE(neighbour::flushNeighbourCache(QStringLiteral("127.0.0.1"), false, record),
                 neighbour::FlushResult::NotPermitted);
        // No card of this PC holds the address (or there is none).
        QCOMPARE(neighbour::flushNeighbourCache(QStringLiteral("198.51.100.7"), true, record),
                 neighbour::FlushResult::NoCard);
        QCOMPARE(neighbour::flushNeighbourCache(QString(), true, record), neighbour::FlushResult::NoCard);
        QCOMPARE(neighbour::flushNeighbourCache(QStringLiteral("lo; reboot"), true, record),
                 neighbour::FlushResult::NoCard);
        QCOMPARE(started, 0);

        const neighbour::FlushResult r = neighbour::flushNeighbourCache(QStringLiteral("127.0.0.1"), true, record);
        if (r == neighbour::FlushResult::NoCommand)
            QSKIP("no ip command on this system");
        QCOMPARE(r, neighbour::FlushResult::Started);
        QCOMPARE(started, 1);
        QVERIFY(program.endsWith(QLatin1String("/ip")));
        QCOMPARE(arguments, (QStringList{"neigh", "flush", "dev", "lo"}));

        const neighbour::Starter refuse = [](const QString &, const QStringList &) { return false; };
        QCOMPARE(neighbour::flushNeighbourCache(QStringLiteral("127.0.0.1"), true, refuse),
                 neighbour::FlushResult::Failed);
    }

    // A child starts without any setting of the host: not the cipher keys the host puts
    // into its own environment, nor any other PELLIX_ variable; the rest is passed on.
    void childStartsWithoutSettings()
    {
        const QByteArray key = "0123456789ABCDEF";
        qputenv("PELLIX_KEY_SYSCOMMDES", key);
        qputenv("PELLIX_CONSOLE_SUPERPASSWORDS", "135791,246802");
        qputenv("pellix_key_sysdes", key);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("env.txt"));
        // The file name reaches the shell as an argument, never as part of the script.
        QVERIFY(childprocess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("env > \"$0.part\" && mv \"$0.part\" \"$0\""), out}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray env = f.readAll();
        qunsetenv("PELLIX_KEY_SYSCOMMDES");
        qunsetenv("PELLIX_CONSOLE_SUPERPASSWORDS");
        qunsetenv("pellix_key_sysdes");
        QVERIFY(env.contains("\nPATH=") || env.startsWith("PATH="));
        QVERIFY(!env.toUpper().contains("PELLIX_"));
        QVERIFY(!env.contains(key));
        QVERIFY(!env.contains("135791"));
    }

    // The real command on the loopback card, where this process may run it.
    void flushLoopback()
    {
        if (!neighbour::mayChangeCache())
            QCOMPARE(neighbour::flushNeighbourCache(QStringLiteral("127.0.0.1")),
                     neighbour::FlushResult::NotPermitted);
        else {
            const neighbour::FlushResult r = neighbour::flushNeighbourCache(QStringLiteral("127.0.0.1"));
            if (r == neighbour::FlushResult::NoCommand)
                QSKIP("no ip command on this system");
            QCOMPARE(r, neighbour::FlushResult::Started);
        }
    }
};

QTEST_GUILESS_MAIN(TestNetSetupPlatform)
#include "test_netsetup_platform.moc"
