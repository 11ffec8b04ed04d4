// The record database in a real site: a file that cannot be written at start and is made
// writable while the program runs, another program holding a lock, a file that is not the
// console's, a table gone missing. Heartbeats are answered throughout, nothing is
// acknowledged that is not stored, a resent record is stored once, and the row and the
// boxes say what happened.

#include <QtTest>

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "console/store/modADO.h"
#include "tests/console/ConsoleProgram.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/test_events_support.h"
#include "tests/support/FileModes.h"

using namespace evtest;

namespace {

const char *const kHeartBeat = "01 02 34 12 1A 03 05 08 09 0A";

QString recordFrame(int row, int recordIndex)
{
    return frame(row, 0x05, 0xFF, accessData(recordIndex, 1, 1000 + recordIndex, 0, 1));
}

QString heartBeatFrame(int row)
{
    return FakeTerminal::replyFrame(ConsoleRig::macFor(row), 0x04, 0x01, 0x03, 0xFF, kHeartBeat);
}

QList<int> acknowledged(const FakeTerminal &term)
{
    QList<int> out;
    for (const RecordedRequest &r : term.requests())
        if (r.code == 0x05 && r.bytes.size() >= 12)
            out << int(rd(r.bytes, 10, 2));
    return out;
}

int answeredHeartBeats(const FakeTerminal &term)
{
    int n = 0;
    for (const RecordedRequest &r : term.requests())
        n += r.code == 0x03;
    return n;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often each frame is stored, read over a connection of its own once the program is
// gone.
QHash<QString, int> storedCopies(const QString &dataDir)
{
    QHash<QString, int> copies;
    const QString name = QStringLiteral("copies");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(DBFilePath(dataDir));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT UDPData FROM UDPReceive"));
            while (q.next())
                ++copies[q.value(0).toString()];
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return copies;
}

// The console program itself over a data folder of its own, terminals registered.
class Program
{
public:
    explicit Program(int terminals)
    {
        for (int i = 0; i < terminals; ++i) {
            terms.push_back(std::make_unique<FakeTerminal>());
            pcPorts << ConsoleRig::freePort();
        }
        QString why;
        if (!data.isValid() || !OpenDB(data.path(), &why))
            return;
        for (int row = 1; row <= terminals; ++row)
            ConsoleRig::addDevice(ConsoleRig::macFor(row), term(row).ip(), term(row).port(),
                                  testnet::controlIp(), pcPorts.at(row - 1));
        CloseDB();
        ready = true;
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    FakeTerminal &term(int row) { return *terms.at(size_t(row - 1)); }
    int terminals() const { return int(terms.size()); }
    QString file() const { return DBFilePath(data.path()); }
    void send(int row, const QString &text)
    {
        term(row).sendText(text, testnet::controlIp(), pcPorts.at(row - 1));
    }

    // Starts it; keepFileModes: file modes hold for it even when the tests run as root.
    bool start(bool keepFileModes = false)
    {
        consoleprogram::prepare(process, {QStringLiteral("--data-dir"), data.path()});
        if (keepFileModes)
            process.setChildProcessModifier(filemodes::holdInChild);
        process.start();
        return process.waitForStarted(10000);
    }

    // Every terminal's heartbeat answered: the window is up and serves every port.
    bool serving()
    {
        QElapsedTimer t;
        t.start();
        for (int row = 1; row <= terminals(); ++row) {
            while (answeredHeartBeats(term(row)) == 0) {
                if (t.elapsed() > 30000 || process.state() != QProcess::Running)
                    return false;
                send(row, heartBeatFrame(row));
                QTest::qWait(100);
            }
        }
        return true;
    }

    // Ended the way the system asks it to; false when it had to be killed.
    bool stop()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (process.waitForFinished(20000))
            return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        process.kill();
        process.waitForFinished(10000);
        return false;
    }

    QTemporaryDir data;
    QProcess process;
    std::vector<std::unique_ptr<FakeTerminal>> terms;
    QList<int> pcPorts;
    bool ready = false;
};

// A terminal as it behaves: a heartbeat every 100 ms, its records sent again every 300 ms
// until each is acknowledged.
class Traffic
{
public:
    Traffic(Program &p, int recordsPerTerminal) : m_p(p)
    {
        for (int row = 1; row <= p.terminals(); ++row) {
            for (int k = 1; k <= recordsPerTerminal; ++k)
                m_outstanding[row] << 100 * row + k;
            QObject::connect(&p.term(row), &FakeTerminal::requestReceived, &m_context,
                             [this, row](const RecordedRequest &r) { heard(row, r); });
        }
        m_clock.start();
    }

    // Runs the terminals until done() or the limit; false at the limit.
    bool runUntil(const std::function<bool()> &done, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs)
                return false;
            const qint64 now = m_clock.elapsed();
            for (int row = 1; row <= m_p.terminals(); ++row) {
                m_p.send(row, heartBeatFrame(row));
                ++heartBeatsSent;
                if (now - m_lastRecords >= 300)
                    for (int index : std::as_const(m_outstanding[row])) {
                        m_p.send(row, recordFrame(row, index));
                        ++recordsSent;
                    }
            }
            if (now - m_lastRecords >= 300)
                m_lastRecords = now;
            QTest::qWait(100);
        }
        return true;
    }

    bool allAcknowledged() const
    {
        for (const QList<int> &left : m_outstanding)
            if (!left.isEmpty())
                return false;
        return true;
    }

    // The longest time between two heartbeat answers of one terminal since the mark.
    qint64 longestAnswerGap() const { return m_longestGap; }
    void markGaps()
    {
        m_longestGap = 0;
        m_lastAnswer.clear();
        m_gapsFrom = m_clock.elapsed();
    }

    int heartBeatsSent = 0;
    int recordsSent = 0;
    int acknowledgements = 0;

private:
    void heard(int row, const RecordedRequest &r)
    {
        const qint64 now = m_clock.elapsed();
        if (r.code == 0x03) {
            const qint64 since = m_lastAnswer.value(row, m_gapsFrom);
            m_longestGap = std::max(m_longestGap, now - since);
            m_lastAnswer[row] = now;
        } else if (r.code == 0x05 && r.bytes.size() >= 12) {
            ++acknowledgements;
            m_outstanding[row].removeAll(int(rd(r.bytes, 10, 2)));
        }
    }

    Program &m_p;
    QObject m_context; // ends the connections with this object
    QHash<int, QList<int>> m_outstanding;
    QHash<int, qint64> m_lastAnswer;
    QElapsedTimer m_clock;
    qint64 m_lastRecords = -1000;
    qint64 m_longestGap = 0;
    qint64 m_gapsFrom = 0;
};

// Drops the rig's window and database and loads a new window over the data folder.
void reload(ConsoleRig &rig, const std::function<void()> &meanwhile)
{
    delete rig.win.data();
    CloseDB();
    meanwhile();
    rig.win = new frmPellix(rig.settings);
    rig.win->OnFormActivate();
}

} // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT
private slots:
    void readOnlyAtStartThenWritable();
    void foreignFileRefusedAndLeftAsItIs();
    void missingRecordTableToldBeforeItIsMade();
    void programUnderAnotherProgramsLock();
    void programOverAReadOnlyFileMadeWritable();
};

void TestStoreFaults::readOnlyAtStartThenWritable()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    const QString file = DBFilePath(rig.dir.path());
    const auto writable = qScopeGuard([&] { setMode(file, 0644); });
    filemodes::Hold modes;
    reload(rig, [&] { QVERIFY(setMode(file, 0444)); });

    // A box names the file; the terminal is served meanwhile.
    QTRY_COMPARE(rig.boxes.count(), 1);
    const QString box = rig.boxes.last().text;
    QVERIFY2(box.contains(file) && box.contains(QStringLiteral("只读")), qPrintable(box));
    QVERIFY(rig.deliver(1, heartBeatFrame(1)));
    QVERIFY(rig.term(1).waitForRequests(1));

    // A record is neither stored nor acknowledged, and the row says why, also after the
    // next heartbeat.
    const QString f = recordFrame(1, 7);
    QVERIFY(rig.deliver(1, f));
    const QString failure = QStringLiteral("记录保存失败，未确认：数据库文件只读，无法写入。设备将重发此记录。");
    QTRY_COMPARE(rig.cell(1, frmPellix::colMessage), failure);
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorRed);
    QVERIFY(rig.deliver(1, heartBeatFrame(1)));
    QVERIFY(rig.deliver(1, f)); // sent again: the row still says it is not stored
    QVERIFY(rig.term(1).waitForRequests(2));
    QCOMPARE(rig.cell(1, frmPellix::colMessage), failure);
    QVERIFY(acknowledged(rig.term(1)).isEmpty());
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QVERIFY(!QFileInfo::exists(file + QLatin1String(suffix)));

    // Writable again: stored and acknowledged without a restart or a resend.
    QVERIFY(setMode(file, 0644));
    QTRY_COMPARE_WITH_TIMEOUT(acknowledged(rig.term(1)), QList<int>{7}, 10000);
    QCOMPARE(storedFrames(), QStringList{f});
    QCOMPARE(rig.fore(1, frmPellix::colMessage), kColorBlue);
    QVERIFY(rig.cell(1, frmPellix::colMessage).startsWith(QStringLiteral("通道=1\t卡号=1007")));
    // The resend that was under way: acknowledged again, not stored again.
    QVERIFY(rig.deliver(1, f));
    QTRY_COMPARE(acknowledged(rig.term(1)), (QList<int>{7, 7}));
    QCOMPARE(storedFrames(), QStringList{f});
    QCOMPARE(rig.boxes.count(), 1);
}

void TestStoreFaults::foreignFileRefusedAndLeftAsItIs()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    const QString file = DBFilePath(rig.dir.path());
    QByteArray before;
    reload(rig, [&] {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        const QString name = QStringLiteral("other");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO orders (item) VALUES ('paper')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        before = bytesOf(file);
    });

    QCOMPARE(rig.boxes.count(), 1);
    const QString box = rig.boxes.last().text;
    QVERIFY2(box.startsWith(QStringLiteral("数据库打开失败：")) && box.contains(file)
                 && box.contains(QStringLiteral("orders")),
             qPrintable(box));
    QVERIFY(!ProgramDB().isOpen());
    QCOMPARE(rig.grid().rows(), 1);
    QCOMPARE(bytesOf(file), before);
}

void TestStoreFaults::missingRecordTableToldBeforeItIsMade()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    QVERIFY(rig.deliver(1, recordFrame(1, 1)));
    QCOMPARE(storedFrames().size(), 1);
    reload(rig, [&] {
        const QString name = QStringLiteral("dropper");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(DBFilePath(rig.dir.path()));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE UDPReceive")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });

    QCOMPARE(rig.boxes.count(), 1);
    const QString box = rig.boxes.last().text;
    QVERIFY2(box.contains(QStringLiteral("UDPReceive")) && box.contains(QStringLiteral("已不存在"))
                 && box.contains(QStringLiteral("重新建立")),
             qPrintable(box));
    // The terminals are served and records stored in the new table.
    QCOMPARE(rig.grid().rows(), 2);
    const QString f = recordFrame(1, 2);
    QVERIFY(rig.deliver(1, f));
    QCOMPARE(storedFrames(), QStringList{f});
    QVERIFY(rig.term(1).waitForRequests(2));
}

void TestStoreFaults::programUnderAnotherProgramsLock()
{
    Program p(3);
    QVERIFY(p.ready);
    QVERIFY(p.start());
    QVERIFY(p.serving());

    Traffic traffic(p, 2);
    const QString holder = QStringLiteral("holder");
    qint64 heldMs = 0;
    int answeredWhileHeld = 0, sentWhileHeld = 0, acksWhileHeld = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(p.file());
        QVERIFY(db.open());
        QSqlQuery hold(db);
        QVERIFY(QTest::qWaitFor([&] { return hold.exec(QStringLiteral("BEGIN EXCLUSIVE")); }, 10000));
        QElapsedTimer held;
        held.start();
        int answeredBefore = 0;
        for (int row = 1; row <= p.terminals(); ++row)
            answeredBefore += answeredHeartBeats(p.term(row));
        traffic.markGaps();
        // Several seconds, and every record sent a few times.
        QVERIFY(traffic.runUntil([&] { return held.elapsed() >= 4000 && traffic.recordsSent >= 30; }, 30000));
        heldMs = held.elapsed();
        for (int row = 1; row <= p.terminals(); ++row)
            answeredWhileHeld += answeredHeartBeats(p.term(row));
        answeredWhileHeld -= answeredBefore;
        sentWhileHeld = traffic.heartBeatsSent;
        acksWhileHeld = traffic.acknowledgements;
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(holder);
    const qint64 longestGap = traffic.longestAnswerGap();

    QVERIFY(traffic.runUntil([&] { return traffic.allAcknowledged(); }, 20000));
    QVERIFY(p.stop());

    const QHash<QString, int> copies = storedCopies(p.data.path());
    int rows = 0;
    for (int c : copies)
        rows += c;
    qInfo("lock held %lld ms: %d heartbeats sent, %d answered meanwhile, longest gap between "
          "answers %lld ms; %d record frames sent (6 records), %d acknowledgements; %d rows stored",
          heldMs, sentWhileHeld, answeredWhileHeld, longestGap, traffic.recordsSent,
          traffic.acknowledgements, rows);
    QCOMPARE(acksWhileHeld, 0);
    // Answered throughout: the window's thread never waits out the lock. Generous against a
    // loaded machine; a frozen window shows gaps of the whole hold.
    QVERIFY2(longestGap < 2500, qPrintable(QString::number(longestGap)));
    QVERIFY(answeredWhileHeld * 2 >= sentWhileHeld);
    // Each record stored once.
    QCOMPARE(copies.size(), 6);
    for (int row = 1; row <= p.terminals(); ++row)
        for (int k = 1; k <= 2; ++k)
            QCOMPARE(copies.value(recordFrame(row, 100 * row + k)), 1);
}

void TestStoreFaults::programOverAReadOnlyFileMadeWritable()
{
    Program p(1);
    QVERIFY(p.ready);
    const QString file = p.file();
    QVERIFY(setMode(file, 0444));
    const auto writable = qScopeGuard([&] { setMode(file, 0644); });
    QVERIFY(p.start(true));
    // It keeps running (its box waits for the operator) and answers heartbeats.
    QVERIFY(p.serving());

    Traffic traffic(p, 1);
    QElapsedTimer t;
    t.start();
    QVERIFY(traffic.runUntil([&] { return t.elapsed() >= 1500; }, 20000));
    QCOMPARE(traffic.acknowledgements, 0);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QVERIFY(!QFileInfo::exists(file + QLatin1String(suffix)));

    QVERIFY(setMode(file, 0644));
    QVERIFY(traffic.runUntil([&] { return traffic.allAcknowledged(); }, 20000));
    QVERIFY(p.stop());
    const QHash<QString, int> copies = storedCopies(p.data.path());
    qInfo("read-only file made writable: %d record frames sent, %d acknowledgements, %lld stored",
          traffic.recordsSent, traffic.acknowledgements, qint64(copies.size()));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.value(recordFrame(1, 101)), 1);
}

QTEST_MAIN(TestStoreFaults)
#include "test_store_faults.moc"
