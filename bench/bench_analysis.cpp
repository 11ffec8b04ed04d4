// The analysis window over a large record store, measured from outside while terminals
// upload: the console (analysis_bench_host: the program's main window, which stores and
// acknowledges every upload, and the analysis window it opens) runs over a data folder
// whose UDPReceive was filled beforehand with stored frames of both kinds, written into
// the SQLite file directly. Terminals on loopback upload at a steady rate; for each step of
// the analysis window (opening it, the F1 export, the record-number check, the date check
// with repair) the bench prints how long it took and the longest time no terminal was
// acknowledged meanwhile, beside the longest the disk took meanwhile to flush a block of a
// file of the bench's own. It prints the check's rate beside the bare decode of the same
// frames in the same run, and the console's peak memory above what it held idle.
//
//   bench_analysis [--frames 1000000] [--terminals 100] [--rate 2000]
// The data folder goes under $PELLIX_BENCH_DIR, else the temporary folder (the first line
// says whether that is tmpfs).

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "bench/BenchConsole.h"
#include "console/store/RecordAnalysis.h"
#include "console/store/StoredFrameParsers.h"
#include "console/store/modADO.h"

namespace {

using namespace benchconsole;

[[noreturn]] void die(const QString &why)
{
    benchconsole::die("bench_analysis", why);
}

struct Options
{
    int frames = 1000000;
    int terminals = 100;
    int rate = 2000; // uploads per second, all terminals together
};

Options options(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int v = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--frames"))
            o.frames = qMax(1, v);
        else if (args.at(i) == QLatin1String("--terminals"))
            o.terminals = qMax(1, v);
        else if (args.at(i) == QLatin1String("--rate"))
            o.rate = qMax(1, v);
    }
    return o;
}

// ---- stored frames -----------------------------------------------------------------------

QString hexLE(quint64 v, int bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(2 * bytes, Qt::Uninitialized);
    for (int k = 0; k < bytes; ++k) {
        const unsigned b = (v >> (8 * k)) & 0xFF;
        s[2 * k] = QLatin1Char(digits[b >> 4]);
        s[2 * k + 1] = QLatin1Char(digits[b & 15]);
    }
    return s;
}

QString dateBytes(const QDateTime &t)
{
    return hexLE(quint64(t.date().year() - 2000), 1) + hexLE(quint64(t.date().month()), 1)
           + hexLE(quint64(t.date().day()), 1) + hexLE(quint64(t.time().hour()), 1)
           + hexLE(quint64(t.time().minute()), 1) + hexLE(quint64(t.time().second()), 1);
}

QString frameText(const QString &mac, const QString &type, const QString &data)
{
    const QString body = mac + type + QStringLiteral("0105FF") + data + QString(48, QLatin1Char('0'))
                         + QStringLiteral("00TAIL");
    return QStringLiteral("HEAD") + hexLE(quint64(body.size() - 6), 1) + body;
}

// Frame j of n: every other one is terminal 0's (the one checked), the rest spread over
// the other terminals; three in four POS records, the fourth an access record. Record
// numbers run per terminal with a gap now and then; a few of terminal 0's dates lie
// outside 2012.
QStringList storedFrames(int n, int terminals)
{
    QStringList frames;
    frames.reserve(n);
    std::vector<int> number(size_t(terminals), 0);
    const QDateTime start(QDate(2012, 3, 1), QTime(8, 0, 0));
    for (int j = 0; j < n; ++j) {
        const int t = (j % 2 == 0 || terminals == 1) ? 0 : 1 + (j / 2) % (terminals - 1);
        int &k = number[size_t(t)];
        k += (k % 997 == 996) ? 2 : 1;
        QDateTime when = start.addSecs(qint64(k) * 17);
        if (t == 0 && k % 1009 == 5)
            when = QDateTime(QDate(2099, 1, 1), QTime(0, 0, 0));
        const int card = 1000 + j % 500;
        if (j % 4 == 3) {
            frames << frameText(macOf(t), QStringLiteral("04"),
                                hexLE(quint64(k & 0xFFFF), 2) + QStringLiteral("01") + hexLE(quint64(card), 4)
                                    + dateBytes(when) + QStringLiteral("0D") + hexLE(quint64(k & 0xFFFF), 2)
                                    + QStringLiteral("05000000"));
        } else {
            frames << frameText(macOf(t), QStringLiteral("0A"),
                                hexLE(quint64(k & 0xFFFF), 2) + QStringLiteral("01") + hexLE(quint64(card), 4)
                                    + dateBytes(when) + QStringLiteral("00") + hexLE(3, 2)
                                    + hexLE(quint64(100000 - j % 1000), 4) + hexLE(quint64(100 + j % 50), 4)
                                    + hexLE(quint64(j & 0xFFFF), 2) + hexLE(quint64(k & 0xFFFF), 2));
        }
    }
    return frames;
}

void storeFrames(const QString &dataDir, const QStringList &frames)
{
    QString why;
    if (!OpenDB(dataDir, &why))
        die(why);
    QSqlDatabase db = ProgramDB();
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO UDPReceive (UDPData) VALUES (?)"));
        for (const QString &f : frames) {
            q.bindValue(0, f);
            if (!q.exec())
                die(q.lastError().text());
        }
        db.commit();
    }
    CloseDB();
    // Written without flushes: on the disk before the console starts, so that no commit of
    // the console waits behind the writeback of the bench's own filling.
    const int fd = ::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0)
        die(QStringLiteral("cannot put %1 on the disk").arg(dataDir));
    ::close(fd);
}

// The decode the record-number check does per frame, in one loop: frames per second.
double bareDecode(const QStringList &frames, const QString &mac)
{
    QElapsedTimer clock;
    clock.start();
    StoredFrameDecode d;
    long long kept = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        DecodeStoredFrame(frames.at(i), d);
        const auto row = DataPosRowFromDecode(i + 1, d);
        kept += row && PassesAnalyseFilter(QStringLiteral("MAC"), mac, *row);
    }
    const double s = seconds(clock);
    if (kept == 0)
        die(QStringLiteral("the bare decode kept no record"));
    return double(frames.size()) / s;
}

// ---- the disk's own floor ----------------------------------------------------------------

// A thread that overwrites one 4 KiB block of a file of its own every 10 ms, flushes it and
// keeps the longest flush. A flush waits for the device, whoever wrote what: when the
// console's commits wait for the disk, this one waits with them, so that a step's longest
// gap can be read beside what the disk itself did in the same time.
class DiskFlushProbe
{
public:
    explicit DiskFlushProbe(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0)
            die(QStringLiteral("cannot make %1").arg(path));
        m_thread = std::thread([this] { run(); });
    }
    ~DiskFlushProbe()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    DiskFlushProbe(const DiskFlushProbe &) = delete;
    DiskFlushProbe &operator=(const DiskFlushProbe &) = delete;

    // The longest flush since the last call, in seconds.
    double takeLongest() { return double(m_longestUs.exchange(0)) / 1e6; }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        char block[4096] = {};
        for (unsigned i = 0; !m_stop; ++i) {
            block[0] = char(i & 0xFF);
            if (::pwrite(m_fd, block, sizeof block, 0) != ssize_t(sizeof block))
                return;
            const Clock::time_point start = Clock::now();
            ::fdatasync(m_fd);
            const long long us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            long long seen = m_longestUs.load();
            while (us > seen && !m_longestUs.compare_exchange_weak(seen, us)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestUs{0};
    std::thread m_thread;
};

// ---- terminals and the console -----------------------------------------------------------

struct Terminal
{
    int fd = -1;
    int port = 0;
    int next = 0;         // record index of the next upload
    int waiting = -1;     // record index sent and not yet acknowledged
    double due = 0;       // when the next upload is due, seconds from the start
};

class Bench
{
public:
    Bench(const Options &o, QProcess &console, DiskFlushProbe &disk)
        : m_o(o), m_console(console), m_disk(disk), m_terms(size_t(o.terminals))
    {
        m_epoll = epoll_create1(0);
        for (int i = 0; i < o.terminals; ++i) {
            Terminal &t = m_terms[size_t(i)];
            t.fd = terminalSocket(&t.port);
            if (t.fd < 0)
                die(QStringLiteral("cannot bind terminal %1 on %2").arg(i).arg(QLatin1String(kTerminalIp)));
            t.due = double(i) / o.rate;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u32 = uint32_t(i);
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, t.fd, &ev);
        }
        m_clock.start();
    }
    ~Bench()
    {
        for (const Terminal &t : m_terms)
            close(t.fd);
        close(m_epoll);
    }

    QList<int> ports() const
    {
        QList<int> p;
        for (const Terminal &t : m_terms)
            p << t.port;
        return p;
    }
    void setPcPorts(const QList<int> &p) { m_pcPorts = p; }
    void startUploads() { m_uploading = true; }

    // Runs the terminals until the console answers a line (or for `secs` without waiting
    // for one); returns the line.
    QString runUntilAnswer(double secs = -1)
    {
        const double until = secs >= 0 ? now() + secs : 1e300;
        std::vector<epoll_event> events(m_terms.size());
        char buffer[2048];
        while (now() < until) {
            const int n = epoll_wait(m_epoll, events.data(), int(events.size()), 1);
            const double t = now();
            for (int e = 0; e < n; ++e) {
                const int i = int(events[size_t(e)].data.u32);
                Terminal &term = m_terms[size_t(i)];
                ssize_t got;
                while ((got = recv(term.fd, buffer, sizeof buffer, 0)) > 0) {
                    const int k = acknowledgedIndex(i, QByteArray::fromRawData(buffer, got));
                    if (k < 0 || k != term.waiting)
                        die(QStringLiteral("terminal %1: a datagram that acknowledges no upload outstanding").arg(i));
                    term.waiting = -1;
                    acknowledged(t);
                }
            }
            if (m_uploading)
                sendDue(t);
            if (m_console.state() != QProcess::Running)
                die(QStringLiteral("the console ended"));
            if (m_console.canReadLine() || m_console.waitForReadyRead(0)) {
                if (m_console.canReadLine()) {
                    const QString line = QString::fromUtf8(m_console.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("error")))
                        die(QStringLiteral("the console: ") + line);
                    if (secs < 0)
                        return line;
                }
            }
        }
        if (secs < 0)
            die(QStringLiteral("no answer from the console"));
        return {};
    }

    struct Step
    {
        double seconds = 0;
        double longestGap = 0;
        double longestDiskFlush = 0;
        QString answer;
    };
    // Sends a step and runs the terminals until it is over; the terminals run alone for a
    // moment first, so that the gap measured is the step's and not the bench's own pause.
    Step step(const QString &command)
    {
        runUntilAnswer(0.5);
        m_console.write((command + QLatin1Char('\n')).toUtf8());
        m_console.waitForBytesWritten(1000);
        const double start = now();
        m_measuring = true;
        m_longest = m_lastAck > 0 ? start - m_lastAck : 0;
        m_disk.takeLongest();
        Step s;
        s.answer = runUntilAnswer();
        s.seconds = now() - start;
        // The gap that the end of the step falls in counts too.
        const long long acks = m_acks;
        while (m_acks == acks && now() - start < s.seconds + 10)
            runUntilAnswer(0.001);
        m_measuring = false;
        s.longestGap = m_longest;
        s.longestDiskFlush = m_disk.takeLongest();
        return s;
    }

    // The terminals alone for secs, measured as a step.
    Step idle(double secs)
    {
        const double start = now();
        m_measuring = true;
        m_longest = 0;
        m_disk.takeLongest();
        runUntilAnswer(secs);
        m_measuring = false;
        Step s;
        s.seconds = now() - start;
        s.longestGap = m_longest;
        s.longestDiskFlush = m_disk.takeLongest();
        return s;
    }

    // Waits until every upload sent is acknowledged.
    void drain()
    {
        m_uploading = false;
        const double start = now();
        while (std::any_of(m_terms.begin(), m_terms.end(), [](const Terminal &t) { return t.waiting >= 0; })) {
            if (now() - start > 10)
                die(QStringLiteral("uploads got no acknowledgement within 10 s"));
            runUntilAnswer(0.01);
        }
    }

    long long rssKiB() const { return statusKiB(m_console.processId(), "VmRSS:"); }
    long long acks() const { return m_acks; }

private:
    double now() const { return seconds(m_clock); }

    void acknowledged(double t)
    {
        if (m_measuring && m_lastAck > 0)
            m_longest = std::max(m_longest, t - m_lastAck);
        m_lastAck = t;
        ++m_acks;
    }

    void sendDue(double t)
    {
        const double period = double(m_o.terminals) / m_o.rate;
        for (size_t i = 0; i < m_terms.size(); ++i) {
            Terminal &term = m_terms[i];
            // One upload outstanding at a time, as a terminal waits for its acknowledgement.
            if (term.waiting >= 0 || t < term.due)
                continue;
            const int k = term.next;
            term.next = (term.next + 1) & 0xFFFF;
            if (!sendTo(term.fd, uploadFrame(int(i), k), m_pcPorts.at(qsizetype(i))))
                die(QStringLiteral("terminal %1 cannot send").arg(i));
            term.waiting = k;
            // Each terminal keeps its own phase, as terminals with clocks of their own do: one
            // that waited long skips the slots it missed rather than joining the others' slot,
            // which would bunch the terminals into one burst a period and make the gap between
            // acknowledgements the period itself.
            term.due += period;
            if (term.due < t - period)
                term.due += std::ceil((t - period - term.due) / period) * period;
        }
    }

    const Options &m_o;
    QProcess &m_console;
    DiskFlushProbe &m_disk;
    std::vector<Terminal> m_terms;
    QList<int> m_pcPorts;
    int m_epoll = -1;
    QElapsedTimer m_clock;
    bool m_uploading = false;
    bool m_measuring = false;
    double m_lastAck = 0;
    double m_longest = 0;
    long long m_acks = 0;
};

void printStep(const char *name, const Bench::Step &s, const QString &more = {})
{
    std::printf("analysis window, %s: %.2f s%s, longest acknowledgement gap %.0f ms; the disk's longest "
                "flush of a 4 KiB block of another file meanwhile %.0f ms\n",
                name, s.seconds, qPrintable(more), s.longestGap * 1000, s.longestDiskFlush * 1000);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = options(app.arguments());
    bool onTmpfs = false;
    const QString base = benchBase(&onTmpfs);
    std::printf("analysis window: data folder under %s (%s)\n", qPrintable(base),
                onTmpfs ? "tmpfs: not the on-disk figure" : "on disk");
    std::fflush(stdout);
    const rlim_t files = raiseFileLimit();
    if (files != RLIM_INFINITY && files < rlim_t(o.terminals) + 200) {
        std::printf("analysis window: skipped, the open-file limit is %llu\n", static_cast<unsigned long long>(files));
        return 0;
    }

    QTemporaryDir dir(base + QStringLiteral("/bench_analysis-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("cannot make a folder under %1").arg(base));
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    // A folder (the database and the export files go in it), not the database file itself.
    if (!QDir().mkpath(dataDir))
        die(QStringLiteral("cannot make %1").arg(dataDir));

    QElapsedTimer clock;
    clock.start();
    QStringList frames = storedFrames(o.frames, o.terminals);
    const QList<int> pcPorts = freePcPorts("bench_analysis", o.terminals);
    QProcess console;
    DiskFlushProbe disk(dir.filePath(QStringLiteral("flush-probe")));
    Bench bench(o, console, disk);
    bench.setPcPorts(pcPorts);
    registerTerminals("bench_analysis", dataDir, bench.ports(), pcPorts);
    storeFrames(dataDir, frames);
    std::printf("analysis window: %d stored frames (3 in 4 POS records, the others access records; half of them "
                "terminal 0's) written in %.1f s; %d terminals upload %d records/s\n",
                o.frames, seconds(clock), o.terminals, o.rate);
    std::fflush(stdout);

    benchconsole::program() = &console;
    const auto forget = qScopeGuard([] { benchconsole::program() = nullptr; });
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram("bench_analysis", console, QStringLiteral(ANALYSIS_HOST), dataDir, pcPorts);
    if (bench.runUntilAnswer() != QLatin1String("ready"))
        die(QStringLiteral("the console did not start"));

    // Idle: uploading, the analysis window not open yet. The longest gap then is the floor
    // the machine gives (scheduling, the uploads' own disk flushes).
    bench.startUploads();
    bench.runUntilAnswer(1.0);
    // As long as a check at 10^6 rows takes: the longest gap grows with the time watched,
    // and the floor is to be read beside the steps.
    const Bench::Step quiet = bench.idle(10.0);
    const long long idle = bench.rssKiB();
    printStep("idle, for comparison", quiet);

    const QString mac = macOf(0);
    const Bench::Step open = bench.step(QStringLiteral("open"));
    const QStringList opened = open.answer.split(QLatin1Char(' '));
    printStep("opening over the stored frames", open,
              QStringLiteral(" (%1; its first rows in the grid after %2 ms, memory then %3 MiB above idle)")
                  .arg(opened.value(2), opened.value(3))
                  .arg(double(bench.rssKiB() - idle) / 1024, 0, 'f', 0));
    const Bench::Step exportF1 = bench.step(QStringLiteral("export"));
    const QString path = exportF1.answer.mid(10);
    printStep("F1 export", exportF1, QStringLiteral(" (%1 MB)").arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 0));
    QFile::remove(path);
    const Bench::Step check = bench.step(QStringLiteral("check ") + mac);
    const double checkRate = double(o.frames) / check.seconds;
    printStep("record-number check", check,
              QStringLiteral(" for %1 frames, %2 records listed").arg(o.frames).arg(check.answer.section(QLatin1Char(' '), -1)));
    const double bare = bareDecode(frames, mac);
    std::printf("analysis window, record-number check: %.0f frames/s; bare decode of the same frames %.0f frames/s: "
                "%.1fx slower than the bare decode\n",
                checkRate, bare, bare / checkRate);
    std::fflush(stdout);
    frames.clear();
    const Bench::Step dates = bench.step(QStringLiteral("dates ") + mac);
    printStep("date check with repair", dates, QStringLiteral(" (%1)").arg(dates.answer.mid(9)));

    bench.drain();
    const long long peak = peakRssKiB(console.processId());
    std::printf("analysis window, memory: peak %.0f MiB, idle %.0f MiB: %.0f MiB above idle\n", double(peak) / 1024,
                double(idle) / 1024, double(peak - idle) / 1024);
    std::printf("analysis window: %lld uploads acknowledged during the run\n", bench.acks());
    std::fflush(stdout);
    stopProgram("bench_analysis", console);
    return 0;
}
