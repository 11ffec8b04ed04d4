#pragma once

// What the benchmarks that drive a console process from outside share: terminals' MACs and
// upload frames, free PC ports, the terminals registered in a data folder, the program
// started until it has bound every port, its memory read from the kernel, and a way out
// that ends the program with the bench.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "console/store/modADO.h"

namespace benchconsole {

inline constexpr char kTerminalIp[] = "127.0.0.2";
inline constexpr char kPcIp[] = "127.0.0.1";

// The program under measurement, ended with the bench whatever happens.
inline QProcess *&program()
{
    static QProcess *p = nullptr;
    return p;
}

[[noreturn]] inline void die(const char *bench, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(why));
    QProcess *p = program();
    if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
    }
    std::exit(1);
}

inline double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

inline QString macOf(int i)
{
    return QStringLiteral("0A1B2C%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
}

// A POS record upload of terminal i with record index k: 136 characters.
inline QByteArray uploadFrame(int i, int k)
{
    const QByteArray index = QByteArray::number(((k & 0xFF) << 8) | ((k >> 8) & 0xFF), 16)
                                 .toUpper()
                                 .rightJustified(4, '0');
    return "HEAD7C" + macOf(i).toLatin1() + "0A0105FF" + index
           + "01D20400001906" "0E021C1D800300102700000700000005002A00" + QByteArray(48, '0')
           + "00TAIL";
}

// A terminal's UDP socket on the terminal address (any free port); -1 when it cannot bind.
inline int terminalSocket(int *port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, kTerminalIp, &a.sin_addr);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Sends one datagram to a PC port; false when it did not go out whole.
inline bool sendTo(int fd, const QByteArray &datagram, int pcPort)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(pcPort));
    inet_pton(AF_INET, kPcIp, &to.sin_addr);
    return sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                  sizeof to)
           == datagram.size();
}

// An acknowledgement of terminal i's upload: "HEAD", length, MAC, FF FF, 05, 00, the record
// index (little-endian). The index, or -1 when the datagram is none.
inline int acknowledgedIndex(int i, const QByteArray &f)
{
    if (f.size() < 30 || !f.startsWith("HEAD") || f.mid(22, 2) != "05" || f.mid(6, 12) != macOf(i).toLatin1())
        return -1;
    bool ok = false;
    const int k = (f.mid(28, 2) + f.mid(26, 2)).toInt(&ok, 16);
    return ok ? k : -1;
}

// Free ports on the PC address, one per terminal (held only while they are picked).
inline QList<int> freePcPorts(const char *bench, int n)
{
    std::vector<int> fds;
    QList<int> ports;
    for (int i = 0; i < n; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, kPcIp, &a.sin_addr);
        socklen_t len = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0
            || getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            die(bench, QStringLiteral("no free port on %1").arg(QLatin1String(kPcIp)));
        fds.push_back(fd);
        ports << ntohs(a.sin_port);
    }
    for (int fd : fds)
        close(fd);
    return ports;
}

// Registers terminal i (MAC macOf(i), its port, PC port pcPorts[i]) in the data folder's
// database, which is closed again.
inline void registerTerminals(const char *bench, const QString &dataDir, const QList<int> &terminalPorts,
                              const QList<int> &pcPorts)
{
    QString why;
    if (!OpenDB(dataDir, &why))
        die(bench, why);
    QSqlDatabase db = ProgramDB();
    db.transaction();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO App_Device (MAC, IP, Port, PCIP, PCPort, Status) "
                                 "VALUES (?, ?, ?, ?, ?, 0)"));
        for (int i = 0; i < terminalPorts.size(); ++i) {
            q.addBindValue(macOf(i));
            q.addBindValue(QString::fromLatin1(kTerminalIp));
            q.addBindValue(terminalPorts.at(i));
            q.addBindValue(QString::fromLatin1(kPcIp));
            q.addBindValue(pcPorts.at(i));
            if (!q.exec())
                die(bench, q.lastError().text());
        }
    }
    db.commit();
    CloseDB();
}

// The UDP ports bound on the PC address, from the kernel's table.
inline QSet<int> boundPcPorts()
{
    QFile f(QStringLiteral("/proc/net/udp"));
    QSet<int> ports;
    if (!f.open(QIODevice::ReadOnly))
        return ports;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() < 2 || !cols.at(1).startsWith("0100007F:"))
            continue;
        ports.insert(cols.at(1).mid(9).toInt(nullptr, 16));
    }
    return ports;
}

// A "VmRSS:"-like line of the process's status in KiB, -1 when unreadable.
inline long long statusKiB(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline long long peakRssKiB(qint64 pid)
{
    return statusKiB(pid, "VmHWM:");
}

// Starts the program offscreen over the data folder and waits until every PC port is
// bound; returns the time it took.
inline double startProgram(const char *bench, QProcess &p, const QString &path, const QString &dataDir,
                           const QList<int> &pcPorts)
{
    p.setProgram(path);
    p.setArguments({QStringLiteral("--data-dir"), dataDir});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!p.waitForStarted(10000))
        die(bench, QStringLiteral("cannot start %1").arg(p.program()));
    const QSet<int> wanted(pcPorts.begin(), pcPorts.end());
    while (!boundPcPorts().contains(wanted)) {
        if (seconds(clock) > 30 || p.state() != QProcess::Running)
            die(bench, QStringLiteral("the console did not bind all %1 ports").arg(wanted.size()));
        QThread::usleep(1000);
    }
    return seconds(clock);
}

// SIGTERM, as a stop request of the system; the program must end cleanly.
inline void stopProgram(const char *bench, QProcess &p)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(bench, QStringLiteral("the console did not end cleanly"));
}

// The folder for data under $PELLIX_BENCH_DIR, else the temporary folder; *onTmpfs says
// whether it is tmpfs (not the on-disk figure).
inline QString benchBase(bool *onTmpfs)
{
    const QString base = qEnvironmentVariable("PELLIX_BENCH_DIR", QDir::tempPath());
    struct statfs fs{};
    *onTmpfs = statfs(QFile::encodeName(base).constData(), &fs) == 0 && fs.f_type == 0x01021994; // TMPFS_MAGIC
    return base;
}

// The open-file limit raised as far as allowed (the console and the terminals hold a socket
// each, and the console inherits it); returns it.
inline rlim_t raiseFileLimit()
{
    rlimit l{};
    getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
    getrlimit(RLIMIT_NOFILE, &l);
    return l.rlim_cur;
}

} // namespace benchconsole
