// Discovery on a real network stack: broadcast answers that arrive on the chosen card
// raise EventSearchDEV, datagrams that arrive on another card do not, the search leaves
// from the chosen address, and the adapter list comes from the kernel.
//
// On loopback wherever the system delivers broadcasts there; between two network
// namespaces joined by veth links when running as root with the ip command.

#include <QtTest>

#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SetupTestSupport.h"

using namespace setuptest;

namespace {

const QString kPrefix = QStringLiteral("pxsetup_");

// A broadcast to the port from the terminal address, kept on the loopback interface.
class LoopbackBroadcaster
{
public:
    LoopbackBroadcaster()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, qPrintable(testnet::terminalIp()), &local.sin_addr);
        m_ok = m_fd >= 0 && setsockopt(m_fd, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) == 0
            && setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0
            && bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;
    }
    ~LoopbackBroadcaster()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_ok; }

    bool send(const QByteArray &text, int port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        return sendto(m_fd, text.constData(), size_t(text.size()), 0, reinterpret_cast<sockaddr *>(&to),
                      sizeof to)
            == text.size();
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

QString ipCommand()
{
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return ip;
}

// Runs ip with the arguments; its output, or a null text when it failed.
QString ip(const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.start(ipCommand(), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')),
                                                     QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()) + QLatin1Char(' ');
}

// Two namespaces A and B joined by two veth links: A's card 1 (10.203.0.1/24, default route
// through B's 10.203.0.2) and A's card 2 (10.204.0.1/24, no gateway). Removed on
// destruction, whatever happened.
class NamespacePair
{
public:
    NamespacePair()
        : a(kPrefix + QStringLiteral("a_%1").arg(getpid())), b(kPrefix + QStringLiteral("b_%1").arg(getpid()))
    {
    }
    ~NamespacePair() { remove(); }

    QString create()
    {
        removeStale();
        const QList<QStringList> steps = {
            {"netns", "add", a},
            {"netns", "add", b},
            {"link", "add", "pxca1", "netns", a, "type", "veth", "peer", "name", "pxcb1", "netns", b},
            {"link", "add", "pxca2", "netns", a, "type", "veth", "peer", "name", "pxcb2", "netns", b},
            {"-n", a, "addr", "add", "10.203.0.1/24", "dev", "pxca1"},
            {"-n", a, "addr", "add", "10.204.0.1/24", "dev", "pxca2"},
            {"-n", b, "addr", "add", "10.203.0.2/24", "dev", "pxcb1"},
            {"-n", b, "addr", "add", "10.204.0.2/24", "dev", "pxcb2"},
            {"-n", a, "link", "set", "lo", "up"},
            {"-n", b, "link", "set", "lo", "up"},
            {"-n", a, "link", "set", "pxca1", "up"},
            {"-n", a, "link", "set", "pxca2", "up"},
            {"-n", b, "link", "set", "pxcb1", "up"},
            {"-n", b, "link", "set", "pxcb2", "up"},
            {"-n", a, "route", "add", "default", "via", "10.203.0.2"},
        };
        for (const QStringList &step : steps) {
            QString error;
            if (ip(step, &error).isNull())
                return error;
            if (step.first() == QLatin1String("netns"))
                m_created << step.last();
        }
        // The links carry traffic once both ends report a carrier.
        const std::pair<QString, const char *> links[] = {{a, "pxca1"}, {a, "pxca2"}, {b, "pxcb1"}, {b, "pxcb2"}};
        for (const auto &[ns, dev] : links) {
            QElapsedTimer t;
            t.start();
            while (!ip({"-n", ns, "-o", "link", "show", dev}).contains(QLatin1String("LOWER_UP")))
                if (t.elapsed() > 3000)
                    return QStringLiteral("%1 has no carrier").arg(QLatin1String(dev));
                else
                    QTest::qWait(20);
        }
        return {};
    }

    // "AA-BB-..." of an interface of A.
    QString macOf(const char *dev) const
    {
        const QString out = ip({"-n", a, "-o", "link", "show", dev});
        const int at = out.indexOf(QLatin1String("link/ether "));
        return at < 0 ? QString() : out.mid(at + 11, 17).toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
    }

    const QString a, b;

private:
    void remove()
    {
        for (const QString &ns : std::as_const(m_created))
            ip({"netns", "del", ns});
        m_created.clear();
    }

    // Namespaces of earlier runs whose process is gone.
    void removeStale()
    {
        const QStringList lines = ip({"netns", "list"}).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString name = line.section(QLatin1Char(' '), 0, 0).trimmed();
            if (!name.startsWith(kPrefix))
                continue;
            const pid_t pid = pid_t(name.section(QLatin1Char('_'), -1).toInt());
            if (pid > 0 && kill(pid, 0) != 0)
                ip({"netns", "del", name});
        }
    }

    QStringList m_created;
};

// Moves the calling thread into a network namespace and back again.
class EnterNamespace
{
public:
    explicit EnterNamespace(const QString &name)
    {
        m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = open(QStringLiteral("/var/run/netns/%1").arg(name).toLocal8Bit().constData(),
                            O_RDONLY | O_CLOEXEC);
        m_ok = m_home >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            close(fd);
    }
    ~EnterNamespace()
    {
        if (m_home >= 0) {
            if (m_ok && setns(m_home, CLONE_NEWNET) != 0)
                qFatal("cannot return to the original network namespace");
            close(m_home);
        }
    }
    bool ok() const { return m_ok; }

private:
    int m_home = -1;
    bool m_ok = false;
};

QString searchReply(const QString &mac, const QString &type)
{
    return replyFrame(mac, type, QStringLiteral("00"), QStringLiteral("FF"), QStringLiteral("0A0B0C0D0E0F010203"));
}

} // namespace

class TestSetupBroadcast : public QObject
{
    Q_OBJECT

private slots:
    // A terminal that answers by broadcast on the loopback interface.
    void loopbackBroadcast()
    {
        LoopbackBroadcaster peer;
        if (!peer.ok())
            QSKIP("this system does not let a socket send broadcasts on the loopback interface only");
        {
            // Does the system deliver loopback broadcasts at all?
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
            if (!peer.send("probe", probe.localPort()) || !probe.waitForReadyRead(500))
                QSKIP("this system does not deliver broadcasts on the loopback interface");
        }

        NoAdapters adapters;
        uCorvane c(adapters);
        QVERIFY(c.sockBinds(0, QStringLiteral("127.0.0.1")));
        QCOMPARE(c.sockLocalIP(), QStringLiteral("127.0.0.1"));
        auto *log = new EventLog(&c);
        QVERIFY(peer.send(searchReply(QStringLiteral("00AABBCCDDEE"), QStringLiteral("0A01")).toLatin1(),
                          c.sockLocalPort().toInt()));
        QTRY_COMPARE(eventTexts(*log), QStringList{"EventSearchDEV(0A,01,0A0B0C,0D0E0F,010203)"});
        QCOMPARE(c.sockRemoteMAC().toString(), QStringLiteral("00AABBCCDDEE"));
        QCOMPARE(c.sockRemoteIP().toString(), testnet::terminalIp());
    }

    // The control in namespace A; the terminal in B answers on both links.
    void searchBetweenNamespaces()
    {
        if (geteuid() != 0)
            QSKIP("network namespaces need root");
        if (ipCommand().isEmpty())
            QSKIP("the ip command (iproute2) is missing");
        const QString peerPath = QCoreApplication::applicationDirPath() + QStringLiteral("/setup_netns_peer");
        QVERIFY2(QFile::exists(peerPath), qPrintable(peerPath));

        NamespacePair ns;
        const QString problem = ns.create();
        if (!problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot set up network namespaces: ") + problem));
        const QString mac1 = ns.macOf("pxca1");
        QCOMPARE(mac1.size(), 17);

        EnterNamespace inA(ns.a);
        QVERIFY(inA.ok());

        // The kernel's adapter list: only card 1 has a gateway; it carries the default route.
        uCorvane c;
        QCOMPARE(c.AllNetCards, mac1 + QStringLiteral(",10.203.0.1,255.255.255.0,10.203.0.2"));
        QCOMPARE(c.sockLocalIP(), QStringLiteral("10.203.0.1"));
        QCOMPARE(c.labPC(), QStringLiteral("IP=10.203.0.1"));
        QCOMPARE(c.sockLocalMAC(), QString(mac1).remove(QLatin1Char('-')));
        c.setSockRemoteIP(QStringLiteral("255.255.255.255"));
        c.setSockRemotePort(9999);
        c.setSockRemoteMAC(QStringLiteral("FFFFFFFFFFFF"));
        c.DebugMe = true;
        auto *log = new EventLog(&c);

        // Runs the terminal with its answers, searches, and returns what the terminal saw.
        const auto search = [&](const QStringList &answers, int expectedEvents) -> QByteArray {
            QProcess peer;
            peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            peer.start(ipCommand(), QStringList{"netns", "exec", ns.b, peerPath, "9999"} + answers);
            QByteArray out;
            if (!peer.waitForStarted())
                return out;
            QElapsedTimer t;
            t.start();
            while (!(out += peer.readAllStandardOutput()).contains("ready") && t.elapsed() < 5000)
                QTest::qWait(10);
            log->clear();
            if (c.DEV_Search(QStringLiteral("FFFF")) != QLatin1String("OK"))
                return out;
            while (!(out += peer.readAllStandardOutput()).contains("done")
                   && peer.state() != QProcess::NotRunning && t.elapsed() < 10000)
                QTest::qWait(10);
            peer.waitForFinished(5000);
            out += peer.readAllStandardOutput();
            while (eventTexts(*log).size() < expectedEvents && t.elapsed() < 10000)
                QTest::qWait(10);
            QTest::qWait(200); // anything that should not have come
            return out;
        };

        // Bound to card 1: the broadcast and the unicast answer on card 1 count; what
        // arrives on card 2 does not, and the control's own search is not taken for an answer.
        QVERIFY(c.sockBinds(0, QStringLiteral("10.203.0.1")));
        QCOMPARE(c.sockLocalIP(), QStringLiteral("10.203.0.1"));
        QCOMPARE(c.sockLocalGateWay(), QStringLiteral("10.203.0.2"));
        QByteArray seen = search({"bcast:pxcb2:" + searchReply("0B0000000001", "0B01"),
                                  "bcast:pxcb1:" + searchReply("0A0000000001", "0A01"),
                                  "ucast:10.204.0.1:" + searchReply("0B0000000002", "0B02"),
                                  "ucast:10.203.0.1:" + searchReply("0C0000000001", "0C01")},
                                 2);
        QVERIFY2(seen.contains("search from 10.203.0.1 00\n") && seen.contains("done"), seen.constData());
        QCOMPARE(eventTexts(*log), (QStringList{"EventSearchDEV(0A,01,0A0B0C,0D0E0F,010203)",
                                                "EventSearchDEV(0C,01,0A0B0C,0D0E0F,010203)"}));
        QCOMPARE(c.sockRemoteMAC().toString(), QStringLiteral("0C0000000001"));
        QCOMPARE(c.sockRemoteIP().toString(), QStringLiteral("10.203.0.2"));
        QCOMPARE(c.sockRemotePort().toInt(), 9999);
        QCOMPARE(debugLines(*log).value(0), QStringLiteral("10.203.0.1(%1) --> 255.255.255.255(9999): %2")
                                                .arg(c.sockLocalPort().toInt())
                                                .arg(c.txtSend()));

        // The port is held on every address: nobody else takes it on another card.
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress(QStringLiteral("10.204.0.1")), quint16(c.sockLocalPort().toInt()),
                            QAbstractSocket::DontShareAddress));

        // Bound to card 2, which carries no route to everyone: the search still leaves from
        // card 2's address on card 2's link, and only card 2's answers count.
        c.sockBindsClose();
        QVERIFY(c.sockBinds(0, QStringLiteral("10.204.0.1")));
        QCOMPARE(c.sockLocalIP(), QStringLiteral("10.204.0.1"));
        QCOMPARE(c.sockLocalGateWay(), QString()); // no adapter entry: no card
        seen = search({"bcast:pxcb1:" + searchReply("0E0000000001", "0E01"),
                       "bcast:pxcb2:" + searchReply("0D0000000001", "0D01")},
                      1);
        QVERIFY2(seen.contains("search from 10.204.0.1 00\n") && seen.contains("done"), seen.constData());
        QCOMPARE(eventTexts(*log), QStringList{"EventSearchDEV(0D,01,0A0B0C,0D0E0F,010203)"});
        c.sockBindsClose();
    }
};

QTEST_GUILESS_MAIN(TestSetupBroadcast)
#include "test_setup_broadcast.moc"
