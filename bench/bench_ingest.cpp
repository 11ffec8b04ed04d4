// Console ingest measured from outside, as users run it: the console program itself
// (offscreen) over a data folder of its own with N registered terminals, and N terminals
// on loopback, each keeping two POS uploads outstanding. Uploads stored and acknowledged
// per second stand beside bare SQLite inserts of the same frames into the same table at the
// same durability, one row per transaction; console and bare chunks alternate, so that
// disk noise hits both. With 1000 terminals it also times the start-up (until every port is
// bound) and reads the program's peak resident memory.
//
//   bench_ingest [--terminals 10,100,1000] [--rounds 5] [--seconds 1.0]
// The data folders go under $PELLIX_BENCH_DIR, else the temporary folder: put them on the
// disk, not on tmpfs, for the on-disk figure (the first line says which it is).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/epoll.h>

#include "bench/BenchConsole.h"
#include "console/store/modADO.h"

namespace {

using namespace benchconsole;

constexpr int kOutstanding = 2;

[[noreturn]] void die(const QString &why)
{
    benchconsole::die("bench_ingest", why);
}

// ---- terminals -------------------------------------------------------------------------

struct Terminal
{
    int fd = -1;
    int port = 0;
    int next = 0;              // record index of the next upload
    std::vector<int> waiting;  // record indexes sent and not yet acknowledged
};

class Terminals
{
public:
    explicit Terminals(int n);
    ~Terminals();
    int size() const { return int(m_terms.size()); }
    int port(int i) const { return m_terms[size_t(i)].port; }
    void setPcPorts(const QList<int> &pcPorts) { m_pcPorts = pcPorts; }
    // Every terminal uploads for `duration` seconds, two outstanding, until all are
    // acknowledged. Returns the acknowledgements and sets *elapsed to the time they took.
    long long run(double duration, double *elapsed);

private:
    void send(int i);
    bool take(int i, const char *data, ssize_t size);
    // The uploads still waiting for their acknowledgement, as terminal/record pairs.
    QString waitingText() const;

    std::vector<Terminal> m_terms;
    QList<int> m_pcPorts;
    int m_epoll = -1;
    long long m_wrongAcks = 0;
};

Terminals::Terminals(int n) : m_terms(size_t(n))
{
    m_epoll = epoll_create1(0);
    for (int i = 0; i < n; ++i) {
        Terminal &t = m_terms[size_t(i)];
        t.fd = terminalSocket(&t.port);
        if (t.fd < 0)
            die(QStringLiteral("cannot bind terminal %1 on %2").arg(i).arg(QLatin1String(kTerminalIp)));
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = uint32_t(i);
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, t.fd, &ev);
    }
}

Terminals::~Terminals()
{
    for (const Terminal &t : m_terms)
        close(t.fd);
    close(m_epoll);
}

void Terminals::send(int i)
{
    Terminal &t = m_terms[size_t(i)];
    const int k = t.next;
    t.next = (t.next + 1) & 0xFFFF;
    if (!sendTo(t.fd, uploadFrame(i, k), m_pcPorts.at(i)))
        die(QStringLiteral("terminal %1 cannot send").arg(i));
    t.waiting.push_back(k);
}

bool Terminals::take(int i, const char *data, ssize_t size)
{
    const int k = acknowledgedIndex(i, QByteArray::fromRawData(data, size));
    Terminal &t = m_terms[size_t(i)];
    const auto it = std::find(t.waiting.begin(), t.waiting.end(), k);
    if (k < 0 || it == t.waiting.end())
        return false;
    t.waiting.erase(it);
    return true;
}

QString Terminals::waitingText() const
{
    QStringList which;
    for (int i = 0; i < size(); ++i)
        for (int k : m_terms[size_t(i)].waiting)
            which << QStringLiteral("%1/%2").arg(i).arg(k);
    return which.join(QLatin1Char(' '));
}

long long Terminals::run(double duration, double *elapsed)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < size(); ++i)
        for (int k = 0; k < kOutstanding; ++k)
            send(i);
    long long acks = 0, outstanding = qint64(size()) * kOutstanding;
    double last = 0;
    std::vector<epoll_event> events(m_terms.size());
    char buffer[2048];
    while (outstanding > 0) {
        const int n = epoll_wait(m_epoll, events.data(), int(events.size()), 10000);
        if (n <= 0)
            die(QStringLiteral("%1 uploads got no acknowledgement within 10 s (terminal/record: %2)")
                    .arg(outstanding)
                    .arg(waitingText()));
        const bool more = seconds(clock) < duration;
        for (int e = 0; e < n; ++e) {
            const int i = int(events[size_t(e)].data.u32);
            ssize_t got;
            while ((got = recv(m_terms[size_t(i)].fd, buffer, sizeof buffer, 0)) > 0) {
                if (!take(i, buffer, got)) {
                    ++m_wrongAcks;
                    continue;
                }
                ++acks;
                --outstanding;
                if (more) {
                    send(i);
                    ++outstanding;
                }
            }
        }
        last = seconds(clock);
    }
    if (m_wrongAcks > 0)
        die(QStringLiteral("%1 datagrams were no acknowledgement of an upload outstanding").arg(m_wrongAcks));
    *elapsed = last;
    return acks;
}

// ---- the console program ------------------------------------------------------------------

QList<int> terminalPorts(const Terminals &terms)
{
    QList<int> ports;
    for (int i = 0; i < terms.size(); ++i)
        ports << terms.port(i);
    return ports;
}

long long storedFrames(const QString &file)
{
    QString why;
    if (!OpenDB(file, &why))
        die(why);
    QSqlQuery q(ProgramDB());
    const long long n = q.exec(QStringLiteral("SELECT count(*) FROM UDPReceive")) && q.next()
                            ? q.value(0).toLongLong()
                            : -1;
    q.finish();
    CloseDB();
    return n;
}

// ---- bare SQLite -------------------------------------------------------------------------

// The same frames into the same table of a database of the same schema and durability,
// one row per transaction, the insert prepared once. Returns the rows; *elapsed their time.
long long bareInserts(const QString &file, int terminals, double duration, double *elapsed)
{
    QString why;
    if (!OpenDB(file, &why))
        die(why);
    long long rows = 0;
    {
        QSqlQuery q(ProgramDB());
        q.prepare(QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)"));
        QElapsedTimer clock;
        clock.start();
        while (seconds(clock) < duration) {
            q.bindValue(0, QString::fromLatin1(uploadFrame(int(rows % terminals), int(rows & 0xFFFF))));
            if (!q.exec())
                die(q.lastError().text());
            ++rows;
        }
        *elapsed = seconds(clock);
    }
    CloseDB();
    return rows;
}

// ---- the run -------------------------------------------------------------------------------

struct Options
{
    QList<int> terminals{10, 100, 1000};
    int rounds = 5;
    double seconds = 1.0;
};

Options options(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--terminals")) {
            o.terminals.clear();
            for (const QString &n : args.at(i + 1).split(QLatin1Char(',')))
                o.terminals << n.toInt();
        } else if (args.at(i) == QLatin1String("--rounds")) {
            o.rounds = qMax(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--seconds")) {
            o.seconds = qMax(0.1, args.at(i + 1).toDouble());
        }
    }
    return o;
}

void ingest(const QString &base, int n, const Options &o)
{
    QTemporaryDir dir(base + QStringLiteral("/bench_ingest-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("cannot make a folder under %1").arg(base));
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    const QString bareFile = dir.filePath(QStringLiteral("bare.db"));
    Terminals terms(n);
    const QList<int> pcPorts = freePcPorts("bench_ingest", n);
    terms.setPcPorts(pcPorts);
    registerTerminals("bench_ingest", dataDir, terminalPorts(terms), pcPorts);

    QProcess program;
    benchconsole::program() = &program;
    const auto forget = qScopeGuard([] { benchconsole::program() = nullptr; });
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    const double startup = startProgram("bench_ingest", program, QStringLiteral(NORVEX_PROGRAM), dataDir, pcPorts);
    const long long rss = peakRssKiB(program.processId());
    if (n == 1000)
        std::printf("start-up with %d registered terminals: %.2f s until every port is bound, "
                    "peak RSS %.0f MiB\n", n, startup, double(rss) / 1024);

    double t = 0, consoleTime = 0, bareTime = 0;
    long long acks = terms.run(0.3, &t), consoleRows = 0, bareRows = 0;
    double low = 1e300, high = 0;
    for (int r = 0; r < o.rounds; ++r) {
        double ct = 0, bt = 0;
        const long long c = terms.run(o.seconds, &ct);
        const long long b = bareInserts(bareFile, n, o.seconds, &bt);
        acks += c;
        consoleRows += c;
        consoleTime += ct;
        bareRows += b;
        bareTime += bt;
        const double ratio = (double(c) / ct) / (double(b) / bt);
        low = std::min(low, ratio);
        high = std::max(high, ratio);
    }
    stopProgram("bench_ingest", program);
    const long long stored = storedFrames(dataDir);
    if (stored < acks)
        die(QStringLiteral("%1 uploads acknowledged, only %2 stored").arg(acks).arg(stored));
    const double console = double(consoleRows) / consoleTime, bare = double(bareRows) / bareTime;
    std::printf("console ingest, %d terminals: %.0f uploads/s stored and acknowledged, bare SQLite "
                "%.0f rows/s one per transaction: %.2fx (rounds %.2fx-%.2fx)\n",
                n, console, bare, console / bare, low, high);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = options(app.arguments());
    bool onTmpfs = false;
    const QString base = benchBase(&onTmpfs);
    std::printf("console ingest: data folders under %s (%s)\n", qPrintable(base),
                onTmpfs ? "tmpfs: not the on-disk figure" : "on disk");
    const rlim_t files = raiseFileLimit();
    for (int n : o.terminals) {
        if (n <= 0)
            continue;
        if (files != RLIM_INFINITY && files < rlim_t(n) + 200) {
            std::printf("console ingest, %d terminals: skipped, the open-file limit is %llu\n", n,
                        static_cast<unsigned long long>(files));
            continue;
        }
        ingest(base, n, o);
    }
    return 0;
}
