// The analysis window's results over one fixed set of stored frames, step by step, against
// a table recorded from the window as it was when it worked row by row: every check's
// marks and counters, the lists it shows, the DataPos rows, the stored frames after the
// date repairs and the F1 file's bytes. The frames mix terminals, record kinds, gaps,
// refunds, balance breaks, dates out of range and texts that are no frame.
//
// Marks and counters are in the table as they are; the bulky contents (rows of a list or
// table, file bytes) as their count and SHA-256. On a difference the whole of what this
// run saw is written beside the test binary (analysis_results.actual) for a diff against a
// run of the recording; PELLIX_ANALYSIS_RESULTS_WRITE=<file> writes the table itself.

#include <QtTest>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "console/analysis_window/frmDataAnalyse.h"
#include "console/store/RecordAnalysis.h"
#include "console/store/modADO.h"
#include "console/widgets/MessageBoxes.h"
#include "tests/console/test_analysis_support.h"

using namespace analysis_test;

namespace {

const QString kMacB = QStringLiteral("00AABBCCDDEE");
const QString kMacC = QStringLiteral("0C0C0C0C0C0C");

// Deterministic frames: terminal A uploads POS records of cards 55 and 66 (record numbers
// 1..160 with gaps, a wrap, dates out of range in runs, refunds, serial gaps and balance
// breaks), terminal C access records of all three numberings, terminal B a few POS
// records; between them power-time frames, texts that are no frame, a frame cut short,
// frames in lower case or with blanks around, and MACs holding a quote or a comma (the
// F1 file quotes those lines).
QStringList frameSet()
{
    QStringList frames;
    // Amounts are in fen and serials are running counters, with index 0 for card 55 and index 1
    // for card 66. Each card carries its own balance and serial forward, so a break or gap put
    // into one card leaves the other consistent.
    qint32 balance[2] = {100000, 50000};
    int serial[2] = {10, 300};
    int recordNo = 1;
    for (int i = 0; i < 160; ++i) {
        const int k = (i % 5 == 3) ? 1 : 0;
        const qint32 card = k ? 66 : 55;
        Pos p;
        p.index = i + 1;
        p.channel = 1 + i % 3;
        p.card = card;
        p.deviceNo = 3;
        p.payFen = 100 + (i * 37) % 900;
        // Bit 0 decides the direction of the amount below: 0x41 is a refund, while 0x80 leaves the
        // bit clear and is still a payment. The refund test comes first, so i = 158, which fits
        // both patterns, becomes 0x41.
        p.status = (i % 17 == 5) ? 0x41 : (i % 11 == 4 ? 0x80 : 0);
        if (p.status & 1)
            balance[k] += p.payFen; // a refund adds the amount back
        else
            balance[k] -= p.payFen;
        // The 10 fen go off the running balance itself, so the mismatch shows at this frame alone
        // and the card's next frame is consistent with the lowered balance again.
        if (i % 23 == 7)
            balance[k] -= 10; // a break in the balance
        p.accountFen = balance[k];
        // Counted up before use, so card 55 starts at serial 11 and card 66 at 301. At i = 9, 28,
        // 47 and so on one serial is left out.
        serial[k] += (i % 19 == 9) ? 2 : 1;
        p.posNo = serial[k];
        // Times run 61 seconds apart from 10:00:00, so i = 1 gives 10:01:01 and each frame has a
        // time of its own.
        p.dayTime = QDateTime(QDate(2012, 5, 1), QTime(10, 0, 0)).addSecs(i * 61).toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // The two remainders are neighbours, so bad dates come in pairs such as i = 13 and 14. In
        // a pair the second date has to be repaired from a neighbour that was itself repaired.
        if (i % 29 == 13 || i % 29 == 14)
            p.dayTime = QStringLiteral("2099-01-01 00:00:00");
        // This date and the two below sit at the edges of the window's default range, the year
        // 2012: one second before it, the first second after it, and its last second, which still
        // belongs to it.
        if (i == 77)
            p.dayTime = QStringLiteral("2011-12-31 23:59:59");
        if (i == 120)
            p.dayTime = QStringLiteral("2013-01-01 00:00:00");
        if (i == 121)
            p.dayTime = QStringLiteral("2012-12-31 23:59:59");
        // Raised before use, so the first frame carries 2. The step of 2 at i = 12 goes from 13 to
        // 15 and leaves 14 out, and the same happens at i = 43, 74, 105 and 136.
        recordNo += (i % 31 == 12) ? 2 : 1;
        // 65535 is the largest number the two-byte field holds, and the next frame follows with 0.
        // From i = 142 the count runs on from 1 to 18, so low numbers come a second time with
        // other contents.
        if (i == 140)
            recordNo = 65535;
        if (i == 141)
            recordNo = 0;
        p.reserved = recordNo;
        frames << posFrame(p);

        // Of the 160 rounds 23 add an access frame, the first at i = 2. The numbers rise by one
        // from 1, whatever the frame type, except at i = 58, where 8 is followed by 12 and then by
        // 10.
        if (i % 7 == 2) {
            Access a;
            a.index = 200 + i;
            a.channel = 1 + i % 4;
            a.card = 1000 + i % 3;
            // Hourly times from 2012-07-01 08:00 put i = 2 at 10:00 on 1 July and i = 16 exactly
            // at midnight of 2 July. The later date check of this terminal starts its range on 2
            // July, so the first frame lies before it.
            a.dayTime = QDateTime(QDate(2012, 7, 1), QTime(8, 0, 0)).addSecs(i * 3600).toString(
                QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (i % 3 == 0)
                a.dayTime = QStringLiteral("2020-02-02 02:02:02");
            a.status = 0x0D + i % 5;
            a.number = 1 + i / 7 + (i == 58 ? 3 : 0);
            const QString type = QStringList{"01", "02", "04"}.at((i / 7) % 3);
            frames << accessFrame(a, type, kMacC);
        }
        // Twelve frames, numbered 500 to 511. The negative card travels as the four bytes F9FFFFFF
        // and has to come back as -7. The balance falls by 13 fen from one frame to the next
        // although each pays 1 fen, so it never adds up.
        if (i % 13 == 6) {
            Pos b;
            b.card = -7;
            b.posNo = 1 + i / 13;
            b.reserved = 500 + i / 13;
            b.accountFen = 900 - i;
            b.payFen = 1;
            frames << posFrame(b, kMacB);
        }
        if (i == 20)
            frames << frame(QStringLiteral("0B"), posData(p)); // power-time: no record
        if (i == 30)
            frames << QStringLiteral("no frame at all");
        // Forty of the 56 data digits end right after the balance; the amount paid, the serial and
        // the record number are gone.
        if (i == 40)
            frames << frame(QStringLiteral("0A"), posData(p).left(40)); // cut short
        // This frame, and the lower-case one below, repeat the record p that was just added in its
        // plain form, so any difference in how they are read shows up as a missing or additional
        // twin.
        if (i == 50)
            frames << QStringLiteral("  ") + posFrame(p) + QStringLiteral(" ");
        if (i == 60)
            frames << posFrame(p).toLower();
        // The quote takes the place of one digit, so the MAC keeps its 12 characters and the later
        // fields stay at their positions.
        if (i == 70)
            frames << posFrame(p, QStringLiteral("001A2B\"C3D4E"));
        if (i == 80)
            frames << posFrame(p, QStringLiteral("001A2B,C3D4E"));
        if (i == 90) {
            Access bad;
            bad.dayTime = QStringLiteral("2012-05-01 10:00:00");
            QString f = accessFrame(bad, QStringLiteral("04"), kMacC);
            frames << f.replace(40, 2, QStringLiteral("0D")); // month 13: no record
        }
        if (i == 100)
            frames << QStringLiteral("HEAD");
    }
    Pos last;
    last.reserved = 999;
    frames << posFrame(last, kMacB); // names the F1 file
    return frames;
}

// The three colours the checks use become one letter. A cell without a background gives an empty
// text, which list() leaves out, and any other colour appears under its own name so that it cannot
// pass unnoticed.
QString colourName(const QColor &c)
{
    if (!c.isValid())
        return QString();
    if (c == FlexGrid::vbColor(0xFFFF))
        return QStringLiteral("Y");
    if (c == FlexGrid::vbColor(0xFF00))
        return QStringLiteral("G");
    if (c == FlexGrid::vbColor(255))
        return QStringLiteral("R");
    return c.name();
}

} // namespace

// Runs one long scenario and writes down what the window shows after each step. Two texts grow
// side by side: m_table, which is compared, and m_actual, which holds the same facts with the rows
// written out.
class TestAnalysisResults : public QObject
{
    Q_OBJECT

private slots:
    void sameResultsAsRecorded();

private:
    void settle();
    void step(const QString &name, bool storedFrames = false);
    void list(const QString &name, BoundGrid *g);
    void bulk(const QString &name, const QStringList &lines);

    QPointer<frmDataAnalyse> m_w;
    QStringList m_table;  // what the recorded table holds
    QStringList m_actual; // everything, for a diff
};

// Waits for the buttons as well as for analysing(), because a click on a disabled button does
// nothing and the next step would then record the old state.
void TestAnalysisResults::settle()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->analysing() && m_w->cmdCheckDayTime->isEnabled()
                                 && m_w->cmdOutputF1->isEnabled(),
                             60000);
}

// The line count stands beside the hash because no lines and one empty line join to the same empty
// text and so hash alike.
void TestAnalysisResults::bulk(const QString &name, const QStringList &lines)
{
    const QByteArray all = lines.join(QLatin1Char('\n')).toUtf8();
    m_table << QStringLiteral("%1: %2 lines, sha256 %3")
                   .arg(name)
                   .arg(lines.size())
                   .arg(QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex()));
    m_actual << QStringLiteral("%1: %2 lines").arg(name).arg(lines.size());
    for (const QString &l : lines)
        m_actual << QStringLiteral("  ") + l;
}

// Row 0 and column 0 are the fixed ones and are skipped. A mark reads row:column:colour, so 2:10:Y
// is a yellow RecordNo in the second record.
void TestAnalysisResults::list(const QString &name, BoundGrid *g)
{
    QStringList rows, marks;
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->cols(); ++c) {
            cells << g->textMatrix(r, c);
            const QString colour = colourName(g->cellBackColor(r, c));
            if (!colour.isEmpty())
                marks << QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(colour);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    bulk(name, rows);
    const QString m = name + QStringLiteral(" marks: ") + marks.join(QLatin1Char(' '));
    m_table << m;
    m_actual << m;
}

// Brings the window to rest, then records the counters, both lists and DataPos. With storedFrames
// set it adds the frame texts, which is worth its cost after a date repair.
void TestAnalysisResults::step(const QString &name, bool storedFrames)
{
    settle();
    QStringList head{QStringLiteral("== ") + name,
                     m_w->labErr->text() + QStringLiteral(" / ") + m_w->labErr1->text() + QStringLiteral(" / ")
                         + m_w->labErr2->text() + QStringLiteral(" / ") + m_w->labErr3->text(),
                     QStringLiteral("vsData current row %1 of %2").arg(m_w->vsData->row()).arg(m_w->vsData->rows())};
    m_table << head;
    m_actual << head;
    list(QStringLiteral("vsPos"), m_w->vsPos);
    list(QStringLiteral("vsUnSureRecorded"), m_w->vsUnSureRecorded);

    QStringList rows;
    QSqlQuery q(ProgramDB());
    // The fixed order keeps the hash independent of the order the database would return rows in.
    // The loop below reads eleven columns, so its bound must follow this list.
    QVERIFY(q.exec(QStringLiteral("SELECT UDPReceiveID, MAC, NodeID, CardID, DayTime, Account, PosPay, PosNo, "
                                  "PosTimes, RecordNo, Status FROM DataPos ORDER BY UDPReceiveID")));
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 11; ++c)
            cells << q.value(c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    bulk(QStringLiteral("DataPos"), rows);

    if (storedFrames) {
        rows.clear();
        QVERIFY(q.exec(QStringLiteral("SELECT autoID, UDPData FROM UDPReceive ORDER BY autoID")));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        bulk(QStringLiteral("UDPReceive"), rows);
        rows.clear();
        // Written in the same form as the UDPReceive rows above, autoID then text, so the two
        // hashes agree as long as the window's list shows what the table holds.
        for (int r = 1; r < m_w->vsData->rows(); ++r)
            rows << m_w->vsData->textMatrix(r, 1) + QLatin1Char('|') + m_w->vsData->textMatrix(r, 2);
        bulk(QStringLiteral("vsData"), rows);
    }
}

// The steps build on each other: DataPos, the repaired frames, the check boxes and the filters
// carry over from one to the next. Moving, adding or dropping a step changes what the later ones
// record.
void TestAnalysisResults::sameResultsAsRecorded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(OpenDB(dir.path(), &error), qPrintable(error));
    ScriptedMessageBoxes boxes;
    const QStringList frames = frameSet();
    {
        QStringList refused;
        QVERIFY(InsertUDPReceiveGroup(frames, &refused, &error));
        // Comparing the joined texts, not a count, makes a failure print the frames that were
        // refused.
        QCOMPARE(refused.join(QString()), QString());
    }

    m_w = new frmDataAnalyse(psettings::Settings(dir.path()));
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
    m_w->OnFormActivate();
    settle();
    m_table << m_w->windowTitle();
    m_actual << m_w->windowTitle();

    m_w->txtMAC->setText(kMac);
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of A"));

    m_w->cmdCheckDayTime->click();
    step(QStringLiteral("dates of A"));
    // Stays checked to the end, so the later date check of terminal C repairs as well. The
    // unrepaired run just before shows the same marks with the stored frames untouched.
    m_w->chkAutoFIX->setChecked(true);
    m_w->cmdCheckDayTime->click();
    step(QStringLiteral("dates of A, repaired"), true);

    // The repair rewrites the stored frames but not DataPos; this analysis decodes the frames
    // again and brings the new dates into the table.
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of A after the repair"));

    m_w->txtCardID->setText(QStringLiteral("55"));
    m_w->cmdCheckAccount->click();
    step(QStringLiteral("card 55"));
    m_w->txtCardID->setText(QStringLiteral("66"));
    m_w->cmdCheckAccount->click();
    step(QStringLiteral("card 66"));
    m_w->txtCardID->setText(QStringLiteral("-7"));
    m_w->cmdCheckAccount->click();
    step(QStringLiteral("card -7"));

    // From here results pile up. The twelve rows of card -7 still in DataPos are terminal B's own,
    // so B's first run below can add just its last frame, the one with card 1234.
    m_w->chkCls->setChecked(false);
    m_w->txtMAC->setText(kMacC);
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of C, history kept"));
    m_w->txtMAC->setText(kMacB);
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of B, history kept"));
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of B again: refused twins"));

    m_w->Command1->click();
    step(QStringLiteral("load the last analysed"));

    m_w->txtMAC->setText(kMacC);
    m_w->DTPicker1[0]->setDate(QDate(2012, 7, 2));
    m_w->DTPicker1[1]->setDate(QDate(2012, 7, 20));
    m_w->cmdCheckDayTime->click();
    step(QStringLiteral("dates of C, repaired, first out of range"), true);

    m_w->cmdOutputF1->click();
    settle();
    {
        QFile f(m_w->lastExportPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString name = QFileInfo(f).fileName();
        // The 19 characters cut off are the 15 of the time stamp and the 4 of ".txt", which leaves
        // F1_BCCDDE_ as the part that is the same in each run.
        const QString line = QStringLiteral("F1 file %1 (time cut)").arg(name.left(name.size() - 19));
        m_table << line;
        m_actual << line;
        QStringList lines;
        // Hex per line keeps the carriage return visible as 0d and leaves no room for a text
        // encoding to change the bytes. The empty piece after the last line feed is recorded too.
        for (const QByteArray &l : f.readAll().split('\n'))
            lines << QString::fromLatin1(l.toHex());
        bulk(QStringLiteral("F1 bytes by line, hex"), lines);
        QStringList shown;
        for (int r = 0; r < m_w->vsPosF1->rows(); ++r)
            shown << m_w->vsPosF1->textMatrix(r, 0);
        bulk(QStringLiteral("vsPosF1"), shown);
    }

    m_w->chkCls->setChecked(true);
    // The button toggles and stays down, so this run starts already stopped. The second click
    // further down releases it before the closing check of C.
    m_w->chkStop->click();
    m_w->txtMAC->setText(kMac);
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("stop pressed before the start"));
    m_w->chkStop->click();
    m_w->txtMAC->setText(kMacC);
    m_w->cmdCheckRecordNo->click();
    step(QStringLiteral("record numbers of C"));
    QCOMPARE(boxes.count(), 0);

    delete m_w;
    ProgramDB().close();

    // A recording run ends here without comparing, and puts the full contents beside the table in
    // a file with .all added to its name.
    const QString write = qEnvironmentVariable("PELLIX_ANALYSIS_RESULTS_WRITE");
    if (!write.isEmpty()) {
        QFile out(write);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((m_table.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QFile all(write + QStringLiteral(".all"));
        QVERIFY(all.open(QIODevice::WriteOnly | QIODevice::Truncate));
        all.write((m_actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    const QString recorded = QFINDTESTDATA("data/analysis_results.txt");
    QVERIFY2(!recorded.isEmpty(), "data/analysis_results.txt not found");
    QFile in(recorded);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Each entry of m_table is one line with some text in it, so dropping empty parts removes just
    // the piece after the final line feed.
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The file has to be written before the comparison, since a failing QCOMPARE leaves the
    // function at once.
    if (expected != m_table) {
        QFile all(QCoreApplication::applicationDirPath() + QStringLiteral("/analysis_results.actual"));
        if (all.open(QIODevice::WriteOnly | QIODevice::Truncate))
            all.write((m_actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    QCOMPARE(m_table, expected);
}

QTEST_MAIN(TestAnalysisResults)
#include "test_analysis_results.moc"
