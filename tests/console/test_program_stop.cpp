// The console program stopped by the system: SIGTERM, SIGINT and SIGHUP close it the way
// closing its window does, with exit status 0 and every acknowledged upload stored; killed
// outright (SIGKILL) while terminals upload, it leaves a whole database that holds every
// upload it acknowledged.

#include <QtTest>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

#include "console/netsetup_window/frmRavlon.h"
#include "console/store/modADO.h"
#include "tests/console/ConsoleProgram.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/NetsetupTestSupport.h"
#include "tests/console/test_events_support.h"

using namespace evtest;

namespace {

// How long a step may take before the test gives up on it: a guard against a hang, not a
// speed the program must reach. Under the sanitizers, beside other suites and builds, the
// program's start and its stores (each group waits for the disk) can take many times as
// long as on an idle machine.
constexpr int kPatienceMs = 120000;

QString recordFrame(int row, int recordIndex)
{
    return FakeTerminal::replyFrame(ConsoleRig::macFor(row), 0x04, 0x01, 0x05, 0xFF,
                                    accessData(recordIndex, 1, 1000 + recordIndex, 0, 1));
}

// The record indexes the terminal has seen acknowledged.
QList<int> acknowledged(const FakeTerminal &term)
{
    QList<int> out;
    for (const RecordedRequest &r : term.requests())
        if (r.code == 0x05 && r.bytes.size() >= 12)
            out << int(rd(r.bytes, 10, 2));
    return out;
}

// The console program itself over a data folder of its own, with terminals registered, each
// on a PC port of its own.
class ProgramUnderTest
{
public:
    explicit ProgramUnderTest(int terminals)
    {
        for (int i = 0; i < terminals; ++i) {
            m_terms.push_back(std::make_unique<FakeTerminal>());
            m_pcPorts << ConsoleRig::freePort();
        }
    }

    FakeTerminal &term(int row) { return *m_terms.at(size_t(row - 1)); }
    int terminals() const { return int(m_terms.size()); }
    int pcPort(int row) const { return m_pcPorts.at(row - 1); }
    void send(int row, int recordIndex)
    {
        term(row).sendText(recordFrame(row, recordIndex), testnet::controlIp(), pcPort(row));
    }

    // Registers the terminals, starts the program and waits until it has acknowledged
    // record 1 of terminal 1: its window is up and listening.
    void start()
    {
        QVERIFY(data.isValid());
        QString why;
        QVERIFY2(OpenDB(data.path(), &why), qPrintable(why));
        for (int row = 1; row <= terminals(); ++row)
            QVERIFY(ConsoleRig::addDevice(ConsoleRig::macFor(row), term(row).ip(), term(row).port(),
                                          testnet::controlIp(), pcPort(row)));
        CloseDB();

        consoleprogram::prepare(program, {QStringLiteral("--data-dir"), data.path()});
        program.start();
        QVERIFY(program.waitForStarted(kPatienceMs));
        QElapsedTimer t;
        t.start();
        while (acknowledged(term(1)).isEmpty() && program.state() == QProcess::Running
               && t.elapsed() < kPatienceMs) {
            send(1, 1);
            QTest::qWait(100);
        }
        QVERIFY2(program.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program ended while starting, exit code %1")
                                .arg(program.exitCode())));
        QVERIFY(!acknowledged(term(1)).isEmpty());
    }

    // Once the program has ended: the database is whole and holds every record a terminal
    // saw acknowledged.
    void checkAcknowledgedStored()
    {
        // Acknowledgements still on their way are counted too.
        QTest::qWait(100);
        QString why;
        QVERIFY2(OpenDB(data.path(), &why), qPrintable(why));
        QSqlQuery check(ProgramDB());
        QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        const QStringList stored = storedFrames();
        for (int row = 1; row <= terminals(); ++row)
            for (int index : acknowledged(term(row)))
                QVERIFY2(stored.contains(recordFrame(row, index)),
                         qPrintable(QStringLiteral("terminal %1, record %2").arg(row).arg(index)));
        CloseDB();
    }

    QTemporaryDir data;
    QProcess program;

private:
    std::vector<std::unique_ptr<FakeTerminal>> m_terms;
    QList<int> m_pcPorts;
};

} // namespace

class TestProgramStop : public QObject
{
    Q_OBJECT
private slots:
    void stopRequestClosesCleanly_data();
    void stopRequestClosesCleanly();
    void killWhileUploadingLosesNoAcknowledgedRecord_data();
    void killWhileUploadingLosesNoAcknowledgedRecord();
    // Last: the program's end cannot be undone within this process.
    void stopWhileTheSetupWindowIsOpen();
};

void TestProgramStop::stopRequestClosesCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestProgramStop::stopRequestClosesCleanly()
{
    QFETCH(int, signalNumber);
    ProgramUnderTest p(1);
    p.start();
    if (QTest::currentTestFailed())
        return;
    // More records, the stop request while they are still coming in.
    for (int i = 2; i <= 40; ++i)
        p.send(1, i);
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged(p.term(1)).size() >= 10, kPatienceMs);
    QVERIFY(::kill(pid_t(p.program.processId()), signalNumber) == 0);

    QVERIFY(p.program.waitForFinished(kPatienceMs));
    QCOMPARE(p.program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.program.exitCode(), 0);

    // Its socket is closed: the port can be bound again.
    QUdpSocket again;
    QVERIFY(again.bind(QHostAddress(testnet::controlIp()), quint16(p.pcPort(1)),
                       QAbstractSocket::DontShareAddress));
    p.checkAcknowledgedStored();
}

void TestProgramStop::killWhileUploadingLosesNoAcknowledgedRecord_data()
{
    QTest::addColumn<int>("acknowledgedBeforeKill");
    QTest::newRow("early") << 40;
    QTest::newRow("midway") << 200;
    QTest::newRow("later") << 400;
}

void TestProgramStop::killWhileUploadingLosesNoAcknowledgedRecord()
{
    QFETCH(int, acknowledgedBeforeKill);
    ProgramUnderTest p(4);
    p.start();
    if (QTest::currentTestFailed())
        return;
    // Every terminal keeps two records outstanding: each acknowledgement brings the next.
    int acks = 0;
    QList<int> next(p.terminals() + 1, 2);
    QList<QMetaObject::Connection> links;
    for (int row = 1; row <= p.terminals(); ++row) {
        links << QObject::connect(&p.term(row), &FakeTerminal::requestReceived,
                                  [&, row](const RecordedRequest &r) {
                                      if (r.code != 0x05)
                                          return;
                                      ++acks;
                                      p.send(row, next[row]++);
                                  });
        p.send(row, next[row]++);
        p.send(row, next[row]++);
    }
    QTRY_VERIFY_WITH_TIMEOUT(acks >= acknowledgedBeforeKill, kPatienceMs);
    QVERIFY(::kill(pid_t(p.program.processId()), SIGKILL) == 0);
    QVERIFY(p.program.waitForFinished(kPatienceMs));
    QCOMPARE(p.program.exitStatus(), QProcess::CrashExit);
    for (const QMetaObject::Connection &c : links)
        QObject::disconnect(c);
    p.checkAcknowledgedStored();
}

void TestProgramStop::stopWhileTheSetupWindowIsOpen()
{
    // The set-up window stands in for the main window; the stop request ends the program
    // and closing the set-up window with it brings no main window back.
    keepSetupWindowOnLoopback(frmRavlon::defaultOptions());
    ConsoleRig rig(1);
    QVERIFY(rig.trigger(QStringLiteral("menuSearchDEV")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!rig.win);
    frmPellix::closeProgram();
    // Deleting one window can delete others: hold guarded pointers while deleting.
    QList<QPointer<frmRavlon>> setupWindows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<frmRavlon *>(w))
            setupWindows << s;
    for (const QPointer<frmRavlon> &s : setupWindows)
        delete s.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmPellix *>(w));
}

QTEST_MAIN(TestProgramStop)
#include "test_program_stop.moc"
