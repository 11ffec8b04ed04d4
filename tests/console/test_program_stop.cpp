// The console program stopped by the system: SIGTERM, SIGINT and SIGHUP close it the way
// closing its window does, with exit status 0 and every acknowledged upload stored.

#include <QtTest>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

#include "console/netsetup_window/frmRavlon.h"
#include "console/store/modADO.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/NetsetupTestSupport.h"
#include "tests/console/test_events_support.h"

using namespace evtest;

namespace {

const QString kMac = ConsoleRig::macFor(1);

QString recordFrame(int recordIndex)
{
    return FakeTerminal::replyFrame(kMac, 0x04, 0x01, 0x05, 0xFF,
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

} // namespace

class TestProgramStop : public QObject
{
    Q_OBJECT
private slots:
    void stopRequestClosesCleanly_data();
    void stopRequestClosesCleanly();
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
    QTemporaryDir data;
    QVERIFY(data.isValid());
    FakeTerminal term;
    QVERIFY(term.isBound());
    const int pcPort = ConsoleRig::freePort();
    QString why;
    QVERIFY2(OpenDB(data.path(), &why), qPrintable(why));
    QVERIFY(ConsoleRig::addDevice(kMac, term.ip(), term.port(), testnet::controlIp(), pcPort));
    CloseDB();

    QProcess program;
    program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/Norvex_ActiveX_DEMO"));
    program.setArguments({QStringLiteral("--data-dir"), data.path()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    QVERIFY(program.waitForStarted(10000));

    // Heard from the start: the first record is acknowledged once the window is up.
    QElapsedTimer t;
    t.start();
    while (acknowledged(term).isEmpty() && t.elapsed() < 20000) {
        term.sendText(recordFrame(1), testnet::controlIp(), pcPort);
        QTest::qWait(100);
    }
    QVERIFY(!acknowledged(term).isEmpty());
    // More records, the stop request while they are still coming in.
    for (int i = 2; i <= 40; ++i)
        term.sendText(recordFrame(i), testnet::controlIp(), pcPort);
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged(term).size() >= 10, 10000);
    QVERIFY(::kill(pid_t(program.processId()), signalNumber) == 0);

    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Its socket is closed: the port can be bound again.
    QUdpSocket again;
    QVERIFY(again.bind(QHostAddress(testnet::controlIp()), quint16(pcPort),
                       QAbstractSocket::DontShareAddress));
    // Every record the terminal saw acknowledged is in the database, which is whole.
    QVERIFY2(OpenDB(data.path(), &why), qPrintable(why));
    QSqlQuery check(ProgramDB());
    QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    const QStringList stored = storedFrames();
    const QList<int> acks = acknowledged(term);
    for (int index : acks)
        QVERIFY2(stored.contains(recordFrame(index)), qPrintable(QString::number(index)));
    CloseDB();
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
