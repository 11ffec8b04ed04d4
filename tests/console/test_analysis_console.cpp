// The analysis window inside the console: records uploaded by a terminal on the wire are
// stored by the main window, listed by the analysis window it opens, checked, exported,
// and emptied.

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/store/RecordAnalysis.h"
#include "console/analysis_window/frmDataAnalyse.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/test_analysis_support.h"

using namespace analysis_test;

class TestAnalysisConsole : public QObject
{
    Q_OBJECT

private slots:
    void uploadedRecordsAnalysedAndExported();

private:
    static bool upload(ConsoleRig &rig, const Pos &p)
    {
        return rig.deliver(1, FakeTerminal::replyFrame(ConsoleRig::macFor(1), 0x0A, 0x01, 0x05, 0xFF,
                                                       QByteArray::fromHex(posData(p).toLatin1())));
    }
};

void TestAnalysisConsole::uploadedRecordsAnalysedAndExported()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    Pos p;
    p.reserved = 7;
    QVERIFY(upload(rig, p));
    p.reserved = 9;
    QVERIFY(upload(rig, p));

    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QVERIFY(QTest::qWaitForWindowActive(a));
    QTRY_COMPARE(a->windowTitle(), QStringLiteral("记录总数：2"));
    const QString stored = a->vsData->textMatrix(1, 2);
    QCOMPARE(stored.size(), 136);

    // The frame's MAC becomes the filter; the check finds the gap between 7 and 9.
    a->vsData->setRow(1);
    a->OnVsDataDblClick();
    QCOMPARE(a->txtMAC->text(), ConsoleRig::macFor(1));
    a->cmdCheckRecordNo->click();
    QTRY_VERIFY(!a->analysing());
    QCOMPARE(a->vsPos->rows(), 3);
    QCOMPARE(a->labErr->text(), QStringLiteral("记录号错: 1"));

    a->cmdOutputF1->click();
    QTRY_VERIFY(!a->analysing());
    const QFileInfo file(a->lastExportPath());
    QCOMPARE(file.absolutePath(), QFileInfo(rig.dir.path()).absoluteFilePath());
    QVERIFY2(file.fileName().startsWith(QStringLiteral("F1_") + stored.mid(11, 6) + QLatin1Char('_')),
             qPrintable(file.fileName()));
    QCOMPARE(a->vsPosF1->textMatrix(0, 0).size(), 101);

    // A record uploaded meanwhile appears when the window is activated again from the
    // main window.
    p.reserved = 10;
    QVERIFY(upload(rig, p));
    rig.window().show();
    rig.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.window()));
    a->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(a));
    QTRY_COMPARE(a->windowTitle(), QStringLiteral("记录总数：3"));

    // Emptying the stored frames closes the window; opened again it starts afresh.
    rig.boxes.answerNext(true);
    a->cmdCls->click();
    QTRY_VERIFY(!a);
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QVERIFY(QTest::qWaitForWindowActive(a));
    QTRY_COMPARE(a->windowTitle(), QStringLiteral("记录总数：0"));
    QCOMPARE(a->txtMAC->text(), QString());
    a->close();
    QTRY_VERIFY(!a);
}

QTEST_MAIN(TestAnalysisConsole)
#include "test_analysis_console.moc"
