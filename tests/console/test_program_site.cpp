// The console program started as on a real site: under a low open-file limit with more
// terminals than it holds sockets for, a second copy on the same data folder, a lock left by
// a killed copy, a settings file that is a FIFO, a data folder that is a file.

#include <QtTest>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DataFolderLock.h"
#include "tests/console/ConsoleProgram.h"
#include "tests/console/test_events_support.h"

using namespace evtest;

namespace {

QString macOf(int row)
{
    return QStringLiteral("0A1B2C%1").arg(row, 6, 16, QLatin1Char('0')).toUpper();
}

// Row r's PC address and port: an address of this test's loopback corner each, repeating
// on the next port after 250 rows.
QString pcIpOf(int row) { return testnet::address(3 + (row - 1) % 250); }
int pcPortOf(int row) { return testnet::port((row - 1) / 250); }

// Whether another process holds the row's PC address and port.
bool held(int row)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress(pcIpOf(row)), quint16(pcPortOf(row)),
                       QAbstractSocket::DontShareAddress);
}

// A data folder with terminals registered, all at one fake terminal (each row its MAC),
// and the program started over it.
class Site
{
public:
    explicit Site(int rows = 1) : m_rows(rows)
    {
        QString why;
        if (!data.isValid() || !OpenDB(data.path(), &why))
            return;
        ProgramDB().transaction(); // one commit for all rows
        for (int r = 1; r <= rows; ++r)
            ConsoleRig::addDevice(macOf(r), term.ip(), term.port(), pcIpOf(r), pcPortOf(r));
        ProgramDB().commit();
        CloseDB();
    }

    // How a copy of the program is started: its arguments, PELLIX_DATA_DIR (none when
    // empty), and its open-file limit (the inherited one when soft is 0).
    struct Launch
    {
        QStringList arguments;
        QString dataDirVariable;
        rlim_t soft = 0;
        rlim_t hard = 0;
    };

    // Starts a copy of the program; its standard error is read as it comes.
    static void start(QProcess &p, const Launch &how)
    {
        QProcessEnvironment env = consoleprogram::environment();
        env.remove(QStringLiteral("PELLIX_DATA_DIR"));
        if (!how.dataDirVariable.isEmpty())
            env.insert(QStringLiteral("PELLIX_DATA_DIR"), how.dataDirVariable);
        consoleprogram::prepare(p, how.arguments, env);
        // The test reads what it says on its standard error.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        if (how.soft > 0) {
            p.setChildProcessModifier([soft = how.soft, hard = how.hard] {
                const rlimit l{soft, hard};
                setrlimit(RLIMIT_NOFILE, &l);
            });
        }
        p.start();
    }
    void start(QProcess &p, rlim_t soft = 0, rlim_t hard = 0)
    {
        start(p, {{QStringLiteral("--data-dir"), data.path()}, QString(), soft, hard});
    }

    void send(int row, int code, const QByteArray &payload)
    {
        term.sendText(FakeTerminal::replyFrame(macOf(row), 0x04, 0x01, code, 0xFF, payload),
                      pcIpOf(row), pcPortOf(row));
    }

    // Row `row` served: an upload acknowledged and a heartbeat answered. The first upload
    // also waits for the program to come up.
    bool served(int row, int waitMs = 5000)
    {
        const int index = ++m_uploads;
        auto answered = [&](int code) {
            for (const RecordedRequest &r : term.requests())
                if (r.code == code && r.bytes.left(6) == QByteArray::fromHex(macOf(row).toLatin1())
                    && (code != 0x05 || rd(r.bytes, 10, 2) == quint32(index)))
                    return true;
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!answered(0x05) && t.elapsed() < waitMs) {
            send(row, 0x05, accessData(index, 1, 1000 + row, 0, 1));
            QTest::qWait(200);
        }
        send(row, 0x03, FakeTerminal::hexBytes("01 02 34 12 1A 03 05 08 09 0A"));
        return answered(0x05) && QTest::qWaitFor([&] { return answered(0x03); }, 5000);
    }

    // Acknowledged uploads of the row that the database holds.
    int stored(int row)
    {
        QString why;
        if (!OpenDB(data.path(), &why))
            return -1;
        int n = 0;
        for (const QString &f : storedFrames())
            n += f.contains(macOf(row));
        CloseDB();
        return n;
    }

    // Stops the program as the system does; true when it ended cleanly, with status 0.
    // Ends the program outright, where how it ends is not the point of the test.
    static bool kill(QProcess &p)
    {
        return ::kill(pid_t(p.processId()), SIGKILL) == 0 && p.waitForFinished(20000);
    }

    static bool stop(QProcess &p)
    {
        const bool ok = ::kill(pid_t(p.processId()), SIGTERM) == 0 && p.waitForFinished(20000)
                        && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning("the program did not end cleanly (state %d, status %d, code %d): %s",
                     int(p.state()), int(p.exitStatus()), p.exitCode(),
                     p.readAllStandardError().constData());
        return ok;
    }

    QTemporaryDir data;
    FakeTerminal term;

private:
    int m_rows;
    int m_uploads = 0;
};

// A program that is refused at start: it ends on its own, with a non-zero status, and its
// message (the box, which a headless run writes to the standard error) contains `says`.
void checkRefused(QProcess &p, const QStringList &says)
{
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    for (const QString &s : says)
        QVERIFY2(err.contains(s), qPrintable(err));
}

} // namespace

class TestProgramSite : public QObject
{
    Q_OBJECT
private slots:
    void moreTerminalsThanHandles_data();
    void moreTerminalsThanHandles();
    void secondCopyOnTheFolderIsRefused();
    void lockOfAKilledCopyDoesNotBlock();
    void settingsFileThatIsAFifo();
    void dataFolderThatIsAFile_data();
    void dataFolderThatIsAFile();
};

void TestProgramSite::moreTerminalsThanHandles_data()
{
    QTest::addColumn<int>("soft");
    QTest::addColumn<bool>("hardAsSoft");
    QTest::addColumn<int>("rows");
    QTest::newRow("limit 256 (hard 256), 240 terminals") << 256 << true << 240;
    QTest::newRow("limit 256 (hard 256), 400 terminals") << 256 << true << 400;
    QTest::newRow("limit 256, hard limit higher: raised, 400 terminals") << 256 << false << 400;
}

void TestProgramSite::moreTerminalsThanHandles()
{
    QFETCH(int, soft);
    QFETCH(bool, hardAsSoft);
    QFETCH(int, rows);
    rlimit own{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &own) == 0);
    const rlim_t hard = hardAsSoft ? rlim_t(soft) : own.rlim_max;
    if (own.rlim_max < hard || (!hardAsSoft && own.rlim_max < rlim_t(rows) + 200))
        QSKIP("the hard open-file limit is too low for the case");

    Site site(rows);
    QProcess p;
    site.start(p, rlim_t(soft), hard);
    QVERIFY(site.served(1, 30000));
    // The rows bound come first; as many as the limit holds, all when it could be raised.
    int bound = 0;
    while (bound < rows && held(bound + 1))
        ++bound;
    for (int r = bound + 1; r <= rows; ++r)
        QVERIFY2(!held(r), qPrintable(QString::number(r)));
    if (hardAsSoft)
        QVERIFY2(bound > soft / 2 && bound < rows, qPrintable(QString::number(bound)));
    else
        QCOMPARE(bound, rows);
    QVERIFY(site.served(bound));
    QCOMPARE(p.state(), QProcess::Running);
    QVERIFY(Site::kill(p));
    QVERIFY(site.stored(bound) >= 1);
}

void TestProgramSite::secondCopyOnTheFolderIsRefused()
{
    Site site(2);
    QProcess first;
    site.start(first);
    QVERIFY(site.served(1, 30000));

    // Every opening of the database file while the second copy runs would show here.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(site.data.path()).constData(),
                              IN_OPEN | IN_CREATE | IN_MODIFY)
            >= 0);
    QProcess second;
    site.start(second);
    checkRefused(second, {QStringLiteral("控制台程序已在运行"),
                          QDir::toNativeSeparators(site.data.path())});
    alignas(inotify_event) char buffer[8192];
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
        const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
        const QString name = e->len ? QString::fromLocal8Bit(e->name) : QString();
        QVERIFY2(!name.startsWith(QLatin1String(kDBFileName)), qPrintable(name));
        at += ssize_t(sizeof(inotify_event)) + e->len;
    }

    // The first keeps every port and goes on serving.
    QVERIFY(held(1) && held(2));
    QVERIFY(site.served(2));
    QVERIFY(Site::stop(first));
    QVERIFY(!QFile::exists(QDir(site.data.path()).filePath(QLatin1String(DataFolderLock::kFileName))));
}

void TestProgramSite::lockOfAKilledCopyDoesNotBlock()
{
    Site site(1);
    QProcess killed;
    site.start(killed);
    QVERIFY(site.served(1, 30000));
    QVERIFY(Site::kill(killed));
    QVERIFY(QFile::exists(QDir(site.data.path()).filePath(QLatin1String(DataFolderLock::kFileName))));

    QProcess next;
    site.start(next);
    QVERIFY(site.served(1, 30000));
    QVERIFY(Site::kill(next));
}

void TestProgramSite::settingsFileThatIsAFifo()
{
    Site site(1);
    const QString ini = QDir(site.data.path()).filePath(QStringLiteral("Pellix.ini"));
    QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
    QProcess p;
    site.start(p);
    QVERIFY(site.served(1, 30000));
    QVERIFY(Site::kill(p));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(QDir::toNativeSeparators(ini)) && err.contains(QStringLiteral("不是普通文件")),
             qPrintable(err));
}

void TestProgramSite::dataFolderThatIsAFile_data()
{
    QTest::addColumn<bool>("fromEnvironment");
    QTest::newRow("--data-dir") << false;
    QTest::newRow("PELLIX_DATA_DIR") << true;
}

void TestProgramSite::dataFolderThatIsAFile()
{
    QFETCH(bool, fromEnvironment);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    const QByteArray bytes = "not a folder\n";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();

    QProcess p;
    Site::Launch how;
    if (fromEnvironment)
        how.dataDirVariable = file;
    else
        how.arguments = QStringList{QStringLiteral("--data-dir"), file};
    Site::start(p, how);
    checkRefused(p, {QDir::toNativeSeparators(file), QStringLiteral("不是文件夹")});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("notes.txt")});
}

QTEST_MAIN(TestProgramSite)
#include "test_program_site.moc"
