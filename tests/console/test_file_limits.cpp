// More registered terminals than the open-file limit holds sockets for: the main window
// binds the rows it can while keeping handles for the database, its windows and Qt's
// threads; the rest stay unbound and say why. The bound rows are served on the wire, and
// the window, its painting threads and the analysis window keep working at the limit.

#include <QtTest>

#include <QPushButton>
#include <QSqlQuery>

#include <sys/resource.h>

#include "console/analysis_window/frmDataAnalyse.h"
#include "platform/FileHandles.h"
#include "tests/console/test_events_support.h"

using namespace evtest;

namespace {

QString macOf(int row)
{
    return QStringLiteral("0A1B2C%1").arg(row, 6, 16, QLatin1Char('0')).toUpper();
}

bool setSoftLimit(rlim_t soft)
{
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_max < soft)
        return false;
    l.rlim_cur = soft;
    return setrlimit(RLIMIT_NOFILE, &l) == 0;
}

} // namespace

class TestFileLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowsBeyondTheLimitSayWhy_data();
    void rowsBeyondTheLimitSayWhy();
    void softLimitRaisedToHard();

private:
    rlimit m_start{};
};

void TestFileLimits::initTestCase()
{
    QVERIFY(getrlimit(RLIMIT_NOFILE, &m_start) == 0);
}

void TestFileLimits::cleanupTestCase()
{
    setrlimit(RLIMIT_NOFILE, &m_start);
}

void TestFileLimits::rowsBeyondTheLimitSayWhy_data()
{
    QTest::addColumn<int>("softLimit");
    QTest::addColumn<int>("rows");
    QTest::newRow("limit 256, 240 terminals") << 256 << 240;
    QTest::newRow("limit 256, 400 terminals") << 256 << 400;
}

void TestFileLimits::rowsBeyondTheLimitSayWhy()
{
    QFETCH(int, softLimit);
    QFETCH(int, rows);
    if (!setSoftLimit(rlim_t(softLimit)))
        QSKIP("the hard open-file limit is below the case's soft limit");

    // One terminal address for all rows, each row its MAC; each row its own PC address of
    // this test's loopback corner, the addresses repeating on a second port.
    ScriptedMessageBoxes boxes;
    FakeTerminal term;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    QVERIFY2(OpenDB(dir.path(), &why), qPrintable(why));
    QVERIFY(ProgramDB().transaction()); // one commit for all rows
    for (int r = 1; r <= rows; ++r)
        QVERIFY(ConsoleRig::addDevice(macOf(r), term.ip(), term.port(),
                                      testnet::address(3 + (r - 1) % 250),
                                      testnet::port((r - 1) / 250)));
    QVERIFY(ProgramDB().commit());

    QPointer<frmPellix> win = new frmPellix(psettings::Settings(dir.path()));
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    QVERIFY(!win->grab().isNull()); // painting starts Qt's pooled threads
    auto *grid = win->findChild<FlexGrid *>(QStringLiteral("VSGridDEV"));
    QCOMPARE(grid->rows(), rows + 1);

    // The rows bound come first; every other row says why it is not, in red.
    int bound = 0;
    while (bound < rows && win->tandrel(bound + 1)->WinsockP2P()->isBound())
        ++bound;
    QVERIFY2(bound > softLimit / 2 && bound < rows, qPrintable(QString::number(bound)));
    const QString noHandle = QString::fromUtf8(frmPellix::kNoHandleText).arg(softLimit);
    for (int r = 1; r <= rows; ++r) {
        const QString text = grid->textMatrix(r, frmPellix::colMessage);
        if (r <= bound) {
            QCOMPARE(text, QString());
        } else {
            QVERIFY2(!win->tandrel(r)->WinsockP2P()->isBound(), qPrintable(QString::number(r)));
            QCOMPARE(text, noHandle);
            QCOMPARE(grid->cellForeColor(r, frmPellix::colMessage), kColorRed);
        }
    }

    // The first and the last bound row: an upload stored and acknowledged, a heartbeat
    // answered.
    auto send = [&](int row, int code, const QByteArray &data) {
        term.sendText(FakeTerminal::replyFrame(macOf(row), 0x04, 0x01, code, 0xFF, data),
                      win->tandrel(row)->sockLocalIP(), win->tandrel(row)->sockLocalPort().toInt());
    };
    int expected = 0;
    for (int row : {1, bound}) {
        send(row, 0x05, accessData(row, 1, 1000 + row, 0, 1));
        send(row, 0x03, FakeTerminal::hexBytes("01 02 34 12 1A 03 05 08 09 0A"));
        expected += 2;
        QVERIFY(term.waitForRequests(expected, 5000));
        // The heartbeat is answered at once, the upload once its group has committed.
        QSet<int> codes;
        for (const RecordedRequest &r : term.requests().mid(expected - 2)) {
            QCOMPARE(r.bytes.left(6), QByteArray::fromHex(macOf(row).toLatin1()));
            codes << r.code;
        }
        QCOMPARE(codes, (QSet<int>{0x05, 0x03}));
    }
    QCOMPARE(storedFrames().size(), 2);

    // A command goes out from the bound rows only; the others keep saying why.
    term.clear();
    QVERIFY(QMetaObject::invokeMethod(win->findChild<QPushButton *>(QStringLiteral("cmdGetTime")),
                                      "click"));
    QVERIFY(term.waitForRequests(bound, 10000));
    QVERIFY(term.noMoreThan(bound));
    QCOMPARE(grid->textMatrix(rows, frmPellix::colMessage), noHandle);

    // The analysis window, its check and its export still have their handles.
    QVERIFY(QMetaObject::invokeMethod(win->findChild<QPushButton *>(QStringLiteral("cmdDataAnalyse")),
                                      "click"));
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QVERIFY(QTest::qWaitForWindowExposed(a));
    QTRY_COMPARE(a->windowTitle(), QStringLiteral("记录总数：2"));
    a->vsData->setRow(1);
    a->OnVsDataDblClick();
    a->cmdCheckRecordNo->click();
    QTRY_VERIFY(!a->analysing());
    a->cmdOutputF1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!a->analysing(), 60000); // the export runs in slices
    QVERIFY(QFileInfo::exists(a->lastExportPath()));
    QVERIFY(!a->grab().isNull());
    QVERIFY(fhandles::available() > 0);

    delete a.data();
    delete win.data();
    CloseDB();
    QVERIFY(setSoftLimit(m_start.rlim_cur));
}

void TestFileLimits::softLimitRaisedToHard()
{
    QVERIFY(setSoftLimit(256));
    QCOMPARE(fhandles::softLimit(), qint64(256));
    const qint64 raised = fhandles::raiseSoftLimit();
    QCOMPARE(raised, fhandles::softLimit());
    rlimit l{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &l) == 0);
    QCOMPARE(quint64(l.rlim_cur), quint64(l.rlim_max));
    QVERIFY(fhandles::available() > 0 && fhandles::available() < raised);
    QVERIFY(setSoftLimit(m_start.rlim_cur));
}

QTEST_MAIN(TestFileLimits)
#include "test_file_limits.moc"
