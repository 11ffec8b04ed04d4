// The analysis window's long work done in slices with the event loop served between them:
// "停止计算" pressed during a check over many frames stops it at the end of the slice under
// way, and a terminal's upload arriving during any step (opening, the checks, the date
// repair, loading, the export, emptying the table) is acknowledged before that step ends.
// Slices are cut by a number of rows here, not by time, so what the tests see does not
// depend on the machine's speed.

#include <QtTest>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/store/RecordAnalysis.h"
#include "tests/console/ConsoleRig.h"
#include "tests/console/test_analysis_support.h"

using namespace analysis_test;

namespace {

const QString kOtherMac = QStringLiteral("00AABBCCDDEE");

// n frames of kMac (card 55, dates out of 2012 after the first) among `others` of another
// terminal (card 66), stored in one group.
bool storeFrames(int n, int others)
{
    QStringList frames;
    for (int i = 0; i < n + others; ++i) {
        Pos p;
        p.reserved = i;
        if (i % (others / n + 1) == 0 && n > 0) {
            p.card = 55;
            p.posNo = i;
            p.dayTime = frames.isEmpty() ? QStringLiteral("2012-05-01 10:00:00") : QStringLiteral("2099-01-01 00:00:00");
            frames << posFrame(p);
            --n;
        } else {
            p.card = 66;
            frames << posFrame(p, kOtherMac);
        }
    }
    QStringList refused;
    QString error;
    return InsertUDPReceiveGroup(frames, &refused, &error);
}

} // namespace

class TestAnalysisSlices : public QObject
{
    Q_OBJECT

private slots:
    void stopEndsACheckWithinOneSlice();
    void uploadsAcknowledgedDuringEachStep();
    void uploadStoredBeforeTheNextSlice();
};

void TestAnalysisSlices::stopEndsACheckWithinOneSlice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(OpenDB(dir.path()));
    QStringList frames;
    for (int i = 1; i <= 400; ++i)
        frames << posFrame(Pos{i, 1, 1234, QStringLiteral("2012-05-01 10:00:00"), 0, 3, 10000, 550, 10, i});
    QStringList refused;
    QVERIFY(InsertUDPReceiveGroup(frames, &refused));

    frmDataAnalyse w{psettings::Settings(dir.path())};
    w.show();
    w.OnFormActivate();
    QTRY_VERIFY(!w.counting());
    QCOMPARE(w.vsData->rows(), 401);
    // Slices of 50 frames, each showing the frame it reached.
    w.setPacing({1000, 50, 0});
    w.txtMAC->setText(kMac);
    int pressedAt = -1;
    connect(w.vsData, &BoundGrid::rowColChange, &w, [&] {
        if (w.analysing() && pressedAt < 0) {
            pressedAt = w.vsData->row();
            w.chkStop->click();
        }
    });
    w.cmdCheckRecordNo->click();
    QTRY_VERIFY(!w.analysing());

    // The first slice showed frame 50; no frame after it was analysed.
    QCOMPARE(pressedAt, 50);
    QCOMPARE(w.vsData->row(), 50);
    QCOMPARE(count("DataPos"), 50);
    QCOMPARE(w.vsPos->rows(), 51);
    QCOMPARE(w.vsPos->textMatrix(50, ColRecordNo), QStringLiteral("50"));
    QCOMPARE(w.labErr->text(), QStringLiteral("记录号错: 0"));
    w.close();
    ProgramDB().close();
}

void TestAnalysisSlices::uploadsAcknowledgedDuringEachStep()
{
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    QVERIFY(storeFrames(500, 4500));

    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QTRY_VERIFY(!a->counting());
    // Slices of 50 rows; of one page of the frames counted, or one chunk deleted.
    const frmDataAnalyse::Pacing rows{1000, 50, 0}, one{1000, 1, 0};
    a->txtCardID->setText(QStringLiteral("55"));
    a->DTPicker1[0]->setDate(QDate(2012, 1, 1));
    a->DTPicker1[1]->setDate(QDate(2012, 12, 31));
    a->chkAutoFIX->setChecked(true);

    const int pcPort = rig.ctl(1)->sockLocalPort().toInt();
    int record = 0;
    struct Step
    {
        const char *name;
        frmDataAnalyse::Pacing pacing;
        std::function<void()> start;
        std::function<bool()> running;
    };
    auto busy = [&a] { return a && a->analysing(); };
    const QList<Step> steps{
        {"activation", one, [&a] { a->OnFormActivate(); }, [&a] { return a && a->counting(); }},
        {"record-number check", rows,
         [&a] {
             a->txtMAC->setText(kMac);
             a->cmdCheckRecordNo->click();
         },
         busy},
        {"date check with repair", rows, [&a] { a->cmdCheckDayTime->click(); }, busy},
        {"serial and balance check", rows, [&a] { a->cmdCheckAccount->click(); }, busy},
        {"loading the last analysed", rows, [&a] { a->Command1->click(); }, busy},
        {"F1 export", rows, [&a] { a->cmdOutputF1->click(); }, busy},
        {"emptying the stored frames", one,
         [&a, &rig] {
             rig.boxes.answerNext(true);
             a->cmdCls->click();
         },
         busy},
    };
    for (const Step &step : steps) {
        // The acknowledgement of an upload sent once the step has begun: did it come while
        // the step was still running?
        bool acknowledged = false, duringStep = false;
        auto seen = connect(&rig.term(1), &FakeTerminal::requestReceived, [&](const RecordedRequest &r) {
            if (r.code == 0x05 && !acknowledged) {
                acknowledged = true;
                duringStep = step.running();
            }
        });
        a->setPacing(step.pacing);
        step.start();
        QVERIFY2(step.running(), step.name);
        Pos p;
        p.index = ++record;
        rig.term(1).sendText(FakeTerminal::replyFrame(ConsoleRig::macFor(1), 0x0A, 0x01, 0x05, 0xFF,
                                                      QByteArray::fromHex(posData(p).toLatin1())),
                             testnet::controlIp(), pcPort);
        QTRY_VERIFY2_WITH_TIMEOUT(acknowledged, step.name, 60000);
        QVERIFY2(duringStep, step.name);
        QTRY_VERIFY2_WITH_TIMEOUT(!step.running(), step.name, 120000);
        disconnect(seen);
    }
    // Emptying closed the window; the upload that came meanwhile is stored after the frames
    // it emptied.
    QTRY_VERIFY(!a);
    QCOMPARE(count("UDPReceive"), 1);
}

void TestAnalysisSlices::uploadStoredBeforeTheNextSlice()
{
    // The event loop would run the next slice before it reads the terminals' datagrams, so
    // an upload sent during one slice would wait for a second. It is stored (and
    // acknowledged) before the next slice begins.
    ConsoleRig rig(1);
    QVERIFY(rig.ok);
    QVERIFY(storeFrames(400, 0));
    QVERIFY(rig.click(QStringLiteral("cmdDataAnalyse")));
    QPointer<frmDataAnalyse> a = ConsoleRig::analysisWindow();
    QVERIFY(a);
    QTRY_VERIFY(!a->counting());
    a->setPacing({1000, 50, 0});
    a->txtMAC->setText(kMac);

    const int pcPort = rig.ctl(1)->sockLocalPort().toInt();
    const qint64 stored = count("UDPReceive");
    int slices = 0;
    qint64 storedAtNextSlice = -1;
    // Each slice shows the frame it reached.
    connect(a->vsData, &BoundGrid::rowColChange, a, [&] {
        if (!a->analysing())
            return;
        if (++slices == 2) {
            Pos p;
            p.index = 1;
            rig.term(1).sendText(FakeTerminal::replyFrame(ConsoleRig::macFor(1), 0x0A, 0x01, 0x05, 0xFF,
                                                          QByteArray::fromHex(posData(p).toLatin1())),
                                 testnet::controlIp(), pcPort);
        } else if (slices == 3) {
            storedAtNextSlice = count("UDPReceive");
        }
    });
    a->cmdCheckRecordNo->click();
    QTRY_VERIFY_WITH_TIMEOUT(!a->analysing(), 30000);
    QVERIFY(slices >= 3);
    QCOMPARE(storedAtNextSlice, stored + 1);
    a->close();
    QTRY_VERIFY(!a);
}

QTEST_MAIN(TestAnalysisSlices)
#include "test_analysis_slices.moc"
