// The analysis window headless on a temporary record database: activation, the frame
// browser, the checks with their marks and counters, the date repair, emptying the
// stored frames and the F1 export, driven through its buttons and grids.

#include <QtTest>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "console/store/RecordAnalysis.h"
#include "console/analysis_window/frmDataAnalyse.h"
#include "console/store/modADO.h"
#include "console/widgets/CutTextTips.h"
#include "console/widgets/MessageBoxes.h"
#include "tests/console/test_analysis_support.h"

using namespace analysis_test;

namespace {

const QString kOtherMac = QStringLiteral("00AABBCCDDEE");
// The number holds red in its low byte, hence 255 for red. Yellow marks record numbers and dates,
// green marks serials, and red marks balances and amounts.
const QColor kYellow = FlexGrid::vbColor(0xFFFF);
const QColor kGreen = FlexGrid::vbColor(0xFF00);
const QColor kRed = FlexGrid::vbColor(255);

// FlexGrid or BoundGrid.
template <class Grid>
QStringList rowTexts(Grid *g, int row)
{
    // Column 0 is a fixed column without data, so element 0 of the result is grid column 1.
    QStringList out;
    for (int c = 1; c < g->cols(); ++c)
        out << g->textMatrix(row, c);
    return out;
}

// Starts below the fixed rows, so with one header row element n of the result is grid row n + 1.
// vsPosF1 shows its first line in row 0, where no header precedes it.
template <class Grid>
QStringList column(Grid *g, int col)
{
    QStringList out;
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        out << g->textMatrix(r, col);
    return out;
}

// Rows (1-based) of column col whose background is colour.
template <class Grid>
QList<int> marked(Grid *g, int col, const QColor &colour)
{
    QList<int> out;
    for (int r = 1; r < g->rows(); ++r)
        if (g->cellBackColor(r, col) == colour)
            out << r;
    return out;
}

// Grid coordinates count the fixed row and column, the model's do not: with one of each, cell (1,
// 2) is model index (0, 1). The cell must be scrolled into view, or the point falls outside the
// viewport and the click misses.
template <class Grid>
QPoint cellCentre(Grid *g, int row, int col)
{
    return g->visualRect(g->model()->index(row - g->fixedRows(), col - g->fixedCols())).center();
}

template <class Grid>
void clickCell(Grid *g, int row, int col)
{
    // Item views receive mouse events on their viewport; sent to the grid itself the click would
    // not reach the cell.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row, col));
}

template <class Grid>
void doubleClickCell(Grid *g, int row, int col)
{
    // The item view takes a double click only on the cell the button went down on.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row, col));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row, col));
}

// Frames that differ only in record number and, if given, date. The other fields keep the defaults
// of Pos: card 1234, balance 100.00, payment 5.50, serial 10.
Pos posAt(int reserved, const QString &dayTime = QStringLiteral("2012-05-01 10:00:00"))
{
    Pos p;
    p.reserved = reserved;
    p.dayTime = dayTime;
    return p;
}

} // namespace

// Each test gets a database folder, a set of scripted message boxes and a window of its own, so no
// test sees rows or pending answers of another.
class TestAnalysisWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void activationListsStoredFrames();
    void activationByTheWindowSystem();
    void browserDecodesLayers_data();
    void browserDecodesLayers();
    void clicksFillDetailAndFilters();
    void recordClickSelectsItsFrame();
    void recordNumberCheck();
    void recordNumberCheckWithoutMatches();
    void dateCheckRepairsStoredFrames();
    void serialAndBalanceCheck();
    void historyKeptOrEmptied();
    void stopPressedEndsTheAnalysis();
    void analysisGuardsItsButtonsAndClosing();
    void loadLastAnalysed();
    void emptyStoredFrames_data();
    void emptyStoredFrames();
    void exportF1();
    void exportWithoutFrames();
    void backgroundDoubleClickEnlargesLists();

private:
    qint64 store(const QString &frameText);
    void open();
    void runAndWait(QPushButton *button);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedMessageBoxes> m_boxes;
    // A guarded pointer turns null if the window is destroyed elsewhere, which keeps the delete in
    // cleanup() valid in that case too.
    QPointer<frmDataAnalyse> m_w;
};

void TestAnalysisWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(OpenDB(m_dir->path(), &error), qPrintable(error));
    m_boxes = std::make_unique<ScriptedMessageBoxes>();
}

void TestAnalysisWindow::cleanup()
{
    // The window goes first because it works on the database, then the connection closes, and the
    // folder goes last: a file still open cannot be removed on some platforms.
    delete m_w;
    m_boxes.reset();
    ProgramDB().close();
    m_dir.reset();
}

// Returns the autoID of the new row, or -1 when the insert fails. Tests that later look up a
// stored text keep this number.
qint64 TestAnalysisWindow::store(const QString &frameText)
{
    qint64 id = 0;
    if (!InsertUDPReceive(frameText, &id))
        return -1;
    return id;
}

void TestAnalysisWindow::open()
{
    m_w = new frmDataAnalyse(psettings::Settings(m_dir->path()));
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
    // The activation is called directly, so the list is filled whether or not the window system
    // gives the window the focus. Frames must be stored before open(), or OnFormActivate() called
    // again, to appear in vsData.
    m_w->OnFormActivate();
}

void TestAnalysisWindow::runAndWait(QPushButton *button)
{
    // A disabled button swallows the click without a word, and the wait below would then succeed
    // at once on an analysis that never began.
    QVERIFY(button->isEnabled());
    button->click();
    QTRY_VERIFY(!m_w->analysing());
}

void TestAnalysisWindow::activationListsStoredFrames()
{
    open();
    QCOMPARE(m_w->windowTitle(), QStringLiteral("记录总数：0"));
    // The header row is counted, so an empty table shows one row and two frames show three.
    QCOMPARE(m_w->vsData->rows(), 1);
    QCOMPARE(rowTexts(m_w->vsData, 0), (QStringList{"autoID", "UDPData", "DateStamp"}));

    const qint64 a = store(posFrame(posAt(1)));
    const qint64 b = store(accessFrame(Access{}));
    m_w->OnFormActivate();
    QCOMPARE(m_w->windowTitle(), QStringLiteral("记录总数：2"));
    QCOMPARE(m_w->vsData->rows(), 3);
    QCOMPARE(column(m_w->vsData, 1), (QStringList{QString::number(a), QString::number(b)}));
    QCOMPARE(m_w->vsData->textMatrix(2, 2), accessFrame(Access{}));
    QVERIFY(DBDateTimeFromText(m_w->vsData->textMatrix(1, 3)).isValid());
    // Back on the header row, with the colour links set.
    QCOMPARE(m_w->vsData->row(), 0);
    // A colour ties a header cell to the grid that splits it further: the frame text to layout 1,
    // its third column to layout 2, that grid's first column to layout 3, and the data column
    // there to the record grid.
    QCOMPARE(m_w->vsData->cellBackColor(0, 2), FlexGrid::vbColor(0xC0C0FF));
    QCOMPARE(m_w->vsDatalayout1->cellBackColor(1, 0), FlexGrid::vbColor(0xC0C0FF));
    QCOMPARE(m_w->vsDatalayout1->cellBackColor(0, 3), FlexGrid::vbColor(0xFFFF));
    QCOMPARE(m_w->vsDatalayout2->cellBackColor(1, 0), FlexGrid::vbColor(0xFFFF));
    QCOMPARE(m_w->vsDatalayout2->cellBackColor(0, 1), FlexGrid::vbColor(0xFF00));
    QCOMPARE(m_w->vsDatalayout3->cellBackColor(1, 0), FlexGrid::vbColor(0xFF00));
    QCOMPARE(m_w->vsDatalayout3->cellBackColor(0, 6), FlexGrid::vbColor(0xFFFF80));
    QCOMPARE(m_w->vsDatalayout4->cellBackColor(1, 0), FlexGrid::vbColor(0xFFFF80));
    QCOMPARE(m_w->vsDatalayout3->textMatrix(0, 6), QStringLiteral(" 数据"));

    // The layout grids keep the last frame decoded over a requery.
    m_w->vsData->setRow(1);
    QCOMPARE(m_w->vsDatalayout3->textMatrix(1, 1), kMac);
    store(posFrame(posAt(2)));
    m_w->OnFormActivate();
    QCOMPARE(m_w->windowTitle(), QStringLiteral("记录总数：3"));
    QCOMPARE(m_w->vsData->row(), 0);
    QCOMPARE(m_w->vsDatalayout3->textMatrix(1, 1), kMac);

    // Initial state of the inputs.
    QVERIFY(!m_w->txtMAC->isEnabled());
    QVERIFY(!m_w->txtCardID->isEnabled());
    QVERIFY(m_w->chkCls->isChecked());
    QVERIFY(!m_w->chkStop->isChecked());
    QVERIFY(!m_w->chkAutoFIX->isChecked());
    QCOMPARE(m_w->DTPicker1[0]->date(), QDate(2012, 1, 1));
    QCOMPARE(m_w->DTPicker1[1]->date(), QDate(2012, 12, 31));
    // labErr and labErr3 start without a blank after the colon. A finished check writes the text
    // with a blank, so the two forms tell an untouched counter from a counted zero.
    QCOMPARE(m_w->labErr->text(), QStringLiteral("记录号错:0"));
    QCOMPARE(m_w->labErr1->text(), QStringLiteral("记账错误: 0"));
    QCOMPARE(m_w->labErr2->text(), QStringLiteral("卡流水错: 0"));
    QCOMPARE(m_w->labErr3->text(), QStringLiteral("可疑记录:0"));
    QCOMPARE(m_w->findChild<QPushButton *>(QStringLiteral("cmdOutputF1"))->text(),
             QStringLiteral("按照F1格式导出数据"));
    QCOMPARE(m_w->vsPosF1->rows(), 0);
}

void TestAnalysisWindow::activationByTheWindowSystem()
{
    store(posFrame(posAt(1)));
    m_w = new frmDataAnalyse(psettings::Settings(m_dir->path()));
    m_w->show();
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    QTRY_COMPARE(m_w->windowTitle(), QStringLiteral("记录总数：1"));

    // A message box coming and going is no activation; another window of the program is.
    store(posFrame(posAt(2)));
    // The window is already active, so activating it again would change nothing. The focus has to
    // go to another window and come back before the second frame is counted.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    QTRY_COMPARE(m_w->windowTitle(), QStringLiteral("记录总数：2"));
}

void TestAnalysisWindow::browserDecodesLayers_data()
{
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<QStringList>("layout1");
    QTest::addColumn<QStringList>("layout3");
    QTest::addColumn<QStringList>("layout4"); // headers then values; empty: unchanged

    Pos p;
    p.index = 24;
    p.channel = 1;
    p.card = 1234;
    p.dayTime = QStringLiteral("2012-03-05 07:08:09");
    // Chosen because the two record kinds show this byte differently: 13 in decimal for a POS
    // record, 0D in hex under the access headers.
    p.status = 0x0D;
    p.deviceNo = 3;
    // 1250 and -50 fen are to appear as 12.5 and -0.5, which covers both the division by 100
    // without padding zeros and the sign of a four-byte amount.
    p.accountFen = 1250;
    p.payFen = -50;
    p.posNo = 5;
    p.reserved = 42;
    const QString pos = posFrame(p);
    // The length is 124 because it counts the MAC (12), four two-digit fields (8), data (56),
    // cipher (32) and factor (16), but not the check digits and tail. With 40 data digits it is
    // 108, as in the last case.
    QTest::newRow("POS frame: four layers, amounts in yuan")
        << pos << QStringList{"HEAD", "124", pos.mid(6), "00", "TAIL"}
        << QStringList{kMac, "0A", "01", "05", "FF", posData(p)}
        << QStringList{"逻辑记录号", "通道号", "卡号", "消费时间", "消费状态", "设备逻辑机号", "账户余额",
                       "消费现金", "消费流水号", "系统保留",
                       "24", "01", "1234", "2012-03-05 07:08:09", "13", "3", "12.5", "-0.5", "5", "42"};

    // The same 56 digits under type 0B are read as an access record: six columns, with the digits
    // after the device number left unshown.
    const QString times = frame(QStringLiteral("0B"), posData(p));
    QTest::newRow("power-time frame: access headers")
        << times << QStringList{"HEAD", "124", times.mid(6), "00", "TAIL"}
        << QStringList{kMac, "0B", "01", "05", "FF", posData(p)}
        << QStringList{"逻辑记录号", "通道号", "卡号", "出入时间", "出入状态", "设备机号",
                       "24", "01", "1234", "2012-03-05 07:08:09", "0D", "3"};

    const QString cut = frame(QStringLiteral("0A"), posData(p).left(40));
    QTest::newRow("POS data ends before its 41st digit: record grid unchanged")
        << cut << QStringList{"HEAD", "108", cut.mid(6), "00", "TAIL"}
        << QStringList{kMac, "0A", "01", "05", "FF", posData(p).left(40)} << QStringList{};
}

void TestAnalysisWindow::browserDecodesLayers()
{
    QFETCH(QString, frameText);
    QFETCH(QStringList, layout1);
    QFETCH(QStringList, layout3);
    QFETCH(QStringList, layout4);

    store(frameText);
    store(QStringLiteral("no frame at all"));
    open();
    FlexGrid *l4 = m_w->vsDatalayout4;
    QCOMPARE(l4->cols(), 1);

    clickCell(m_w->vsData, 1, 2);
    QCOMPARE(m_w->vsData->row(), 1);
    QCOMPARE(rowTexts(m_w->vsDatalayout1, 1), layout1);
    // The 60 characters taken off are the 6 before the MAC, 32 of cipher, 16 of factor and the 6
    // of check digits and tail. What remains is the part that layout 3 splits further.
    QCOMPARE(rowTexts(m_w->vsDatalayout2, 1),
             (QStringList{frameText.mid(6, frameText.size() - 60), kCipher, kFactor}));
    QCOMPARE(rowTexts(m_w->vsDatalayout3, 1), layout3);
    if (layout4.isEmpty()) {
        QCOMPARE(l4->cols(), 1);
    } else {
        // The expected list holds n headers followed by n values, 10 of each for a POS record and
        // 6 for an access record. The grid has one fixed column more.
        const int n = int(layout4.size() / 2);
        QCOMPARE(l4->cols(), n + 1);
        QCOMPARE(rowTexts(l4, 0) + rowTexts(l4, 1), layout4);
        // At least the 1600 twips given, wider where the font needs it for the whole time.
        QVERIFY(l4->colWidthTwips(4) >= 1600 / 15 * 15);
        // Model index (0, 3) is the same cell as grid row 1, column 4, the time. An empty cut text
        // means that nothing of it is hidden.
        QVERIFY(widgets::CutTextTips::cutText(l4, l4->model()->index(0, 3)).isEmpty());
    }

    // A row that is no frame changes no layout grid.
    const QStringList before = rowTexts(m_w->vsDatalayout1, 1) + rowTexts(m_w->vsDatalayout3, 1) + rowTexts(l4, 1);
    clickCell(m_w->vsData, 2, 2);
    QCOMPARE(m_w->vsData->row(), 2);
    QCOMPARE(rowTexts(m_w->vsDatalayout1, 1) + rowTexts(m_w->vsDatalayout3, 1) + rowTexts(l4, 1), before);
}

void TestAnalysisWindow::clicksFillDetailAndFilters()
{
    Pos p;
    p.card = -7;
    store(posFrame(p, kOtherMac));
    open();

    // Before any record was shown, a click on the record grid does nothing.
    m_w->OnVsDatalayout4Click();
    QCOMPARE(m_w->txtCardID->text(), QString());
    QCOMPARE(m_w->txtDataEx->toPlainText(), QString());

    clickCell(m_w->vsData, 1, 2);
    // The detail box takes the column's header as its label, followed by the whole cell text.
    QCOMPARE(m_w->txtDataEx->toPlainText(), QStringLiteral("UDPData: ") + posFrame(p, kOtherMac));
    clickCell(m_w->vsDatalayout1, 1, 2);
    QCOMPARE(m_w->txtDataEx->toPlainText(), QStringLiteral("长度: 124"));

    // The MAC cell fills the MAC filter whatever cell of the plaintext grid is clicked.
    clickCell(m_w->vsDatalayout3, 1, 4);
    QCOMPARE(m_w->txtDataEx->toPlainText(), QStringLiteral("命令: 05"));
    QCOMPARE(m_w->txtMAC->text(), kOtherMac);

    clickCell(m_w->vsDatalayout4, 1, 3);
    QCOMPARE(m_w->txtDataEx->toPlainText(), QStringLiteral("卡号: -7"));
    QCOMPARE(m_w->txtCardID->text(), QStringLiteral("-7"));

    // A double click on a frame copies both filters.
    m_w->txtMAC->clear();
    m_w->txtCardID->clear();
    doubleClickCell(m_w->vsData, 1, 1);
    QCOMPARE(m_w->txtMAC->text(), kOtherMac);
    QCOMPARE(m_w->txtCardID->text(), QStringLiteral("-7"));
}

void TestAnalysisWindow::recordClickSelectsItsFrame()
{
    QList<qint64> ids;
    // Thirty frames overfill the list, so that row 10 can really be scrolled to the top.
    for (int i = 1; i <= 30; ++i)
        ids << store(posFrame(posAt(i)));
    open();
    m_w->OnCommand1Click(); // nothing analysed yet: vsPos stays empty
    QTRY_VERIFY(!m_w->analysing());
    QCOMPARE(m_w->vsPos->rows(), 1);
    doubleClickCell(m_w->vsData, 1, 1);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(m_w->vsPos->rows(), 31);

    // RecordNo 10 is the frame listed in row 10.
    const int posRow = int(column(m_w->vsPos, ColRecordNo).indexOf(QStringLiteral("10"))) + 1;
    // The list sits on the first tab and row 10 may be below its edge. Both must be in view for
    // the click to land on the record.
    m_w->SSTab1->setCurrentIndex(0);
    m_w->vsPos->scrollTo(m_w->vsPos->model()->index(posRow - 1, 0));
    clickCell(m_w->vsPos, posRow, ColRecordNo);
    QCOMPARE(m_w->vsData->row(), 10);
    QCOMPARE(m_w->vsData->textMatrix(10, 1), QString::number(ids[9]));
    QCOMPARE(m_w->vsDatalayout4->textMatrix(1, 10), QStringLiteral("10"));
    // rowAt() answers in model rows, so 9 is grid row 10.
    QCOMPARE(m_w->vsData->rowAt(0), 9); // scrolled to the top

    // A record whose frame is no longer listed leaves the selection as it is.
    m_w->vsData->setRow(3);
    // Breaks the link on purpose: the click looks the frame up by the UDPReceiveID in the record's
    // row, and no listed frame has this autoID.
    m_w->vsPos->setTextMatrix(posRow, ColUDPReceiveID, QStringLiteral("99999"));
    clickCell(m_w->vsPos, posRow, ColRecordNo);
    QCOMPARE(m_w->vsData->row(), 3);
}

void TestAnalysisWindow::recordNumberCheck()
{
    for (int n : {5, 6, 8})
        store(posFrame(posAt(n)));
    // The other terminal's 7 would close the gap between 6 and 8 if numbers were not kept apart by
    // MAC.
    store(posFrame(posAt(7), kOtherMac));
    open();
    m_w->vsData->setRow(1);
    m_w->OnVsDataDblClick();
    QCOMPARE(m_w->txtMAC->text(), kMac);

    runAndWait(m_w->cmdCheckRecordNo);
    // Only the terminal's frames were decoded, and the row analysed last stays current.
    QCOMPARE(count("DataPos"), 3);
    // Row 4 is the other terminal's frame. It adds no record, but the analysis still walks over it
    // and leaves it current.
    QCOMPARE(m_w->vsData->row(), 4);
    QCOMPARE(column(m_w->vsPos, ColRecordNo), (QStringList{"5", "6", "8"}));
    QCOMPARE(column(m_w->vsPos, ColMAC), (QStringList{kMac, kMac, kMac}));
    QCOMPARE(column(m_w->vsPos, ColAccount), (QStringList{"100", "100", "100"}));
    QCOMPARE(column(m_w->vsPos, ColPosPay), (QStringList{"5.5", "5.5", "5.5"}));
    // One gap marks the records on both of its sides, 6 and 8, yet counts as a single error.
    QCOMPARE(marked(m_w->vsPos, ColRecordNo, kYellow), (QList<int>{2, 3}));
    QCOMPARE(m_w->labErr->text(), QStringLiteral("记录号错: 1"));
}

void TestAnalysisWindow::recordNumberCheckWithoutMatches()
{
    // A POS record numbered 1 and an access record numbered 2 of the same terminal follow on
    // without an error: the check treats the two kinds as one sequence, and both land in DataPos.
    Access next;
    next.number = 2;
    store(posFrame(posAt(1)));
    store(accessFrame(next));
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 2);
    QCOMPARE(m_w->labErr->text(), QStringLiteral("记录号错: 0"));

    // A MAC that matches no frame: with chkCls the decoded tables end empty, and the check
    // stops without touching vsPos or its counter.
    m_w->txtMAC->setText(QStringLiteral("FFFFFFFFFFFF"));
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 0);
    QCOMPARE(count("DataAccess"), 0);
    // Header and two records of the run before. The decoded tables are already empty at this
    // point, so the list and the table deliberately differ.
    QCOMPARE(m_w->vsPos->rows(), 3);
    QCOMPARE(m_w->labErr->text(), QStringLiteral("记录号错: 0"));

    // An empty (or blank) filter does nothing at all.
    m_w->txtMAC->setText(QStringLiteral("   "));
    m_w->cmdCheckRecordNo->click();
    // An accepted click has set analysing() by the time click() returns, so it can be tested here
    // without serving the event loop.
    QVERIFY(!m_w->analysing());
    m_w->txtCardID->clear();
    m_w->cmdCheckAccount->click();
    QVERIFY(!m_w->analysing());
}

void TestAnalysisWindow::dateCheckRepairsStoredFrames()
{
    // Two bad dates in a row between good ones. The last frame carries the final second of the
    // range, which shows that the end date counts as a whole day.
    const QStringList frames{posFrame(posAt(1, QStringLiteral("2012-05-01 10:00:00"))),
                             posFrame(posAt(2, QStringLiteral("2099-01-01 00:00:00"))),
                             posFrame(posAt(3, QStringLiteral("2099-01-01 00:00:00"))),
                             posFrame(posAt(4, QStringLiteral("2012-12-31 23:59:59")))};
    QList<qint64> ids;
    for (const QString &f : frames)
        ids << store(f);
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);

    // Without repair: marked and counted, nothing written.
    runAndWait(m_w->cmdCheckDayTime);
    QCOMPARE(marked(m_w->vsPos, ColDayTime, kYellow), (QList<int>{2, 3}));
    QCOMPARE(m_w->labErr3->text(), QStringLiteral("可疑记录: 2"));
    QCOMPARE(storedText(ids[1]), frames[1]);

    m_w->chkAutoFIX->setChecked(true);
    runAndWait(m_w->cmdCheckDayTime);
    // Each repaired date is the one before it plus a second: row 2 takes 10:00:00 and becomes
    // 10:00:01, and row 3 builds on that repaired value and becomes 10:00:02.
    QCOMPARE(column(m_w->vsPos, ColDayTime),
             (QStringList{"2012-05-01 10:00:00", "2012-05-01 10:00:01", "2012-05-01 10:00:02",
                          "2012-12-31 23:59:59"}));
    // A repaired date keeps its mark and its place in the count, so the user can still see which
    // rows were changed.
    QCOMPARE(marked(m_w->vsPos, ColDayTime, kYellow), (QList<int>{2, 3}));
    QCOMPARE(m_w->labErr3->text(), QStringLiteral("可疑记录: 2"));
    QCOMPARE(storedText(ids[0]), frames[0]);
    // The date starts at character 40: 4 of HEAD, 2 of length, 12 of MAC, 8 of type and flags, 4
    // of index, 2 of channel and 8 of card. Its bytes are year less 2000, month, day, hour, minute
    // and second, so 0C05010A0001 is 2012-05-01 10:00:01.
    QCOMPARE(storedText(ids[1]), QString(frames[1]).replace(40, 12, QStringLiteral("0C05010A0001")));
    QCOMPARE(storedText(ids[2]), QString(frames[2]).replace(40, 12, QStringLiteral("0C05010A0002")));
    QCOMPARE(storedText(ids[3]), frames[3]);
    // The frame list shows the new texts; DataPos keeps the old dates.
    QCOMPARE(m_w->vsData->textMatrix(2, 2), storedText(ids[1]));
    QCOMPARE(m_w->vsData->textMatrix(3, 2), storedText(ids[2]));
    QList<DataPosRow> rows;
    QVERIFY(ReadDataPosByMAC(kMac, false, &rows));
    QCOMPARE(rows[1].DayTime, QStringLiteral("2099-01-01 00:00:00"));

    // The next analysis decodes the repaired frames, and the export carries them.
    runAndWait(m_w->cmdCheckRecordNo);
    QVERIFY(ReadDataPosByMAC(kMac, false, &rows));
    QCOMPARE(rows[2].DayTime, QStringLiteral("2012-05-01 10:00:02"));
    runAndWait(m_w->cmdOutputF1);
    QCOMPARE(m_w->vsPosF1->textMatrix(2, 0).mid(62, 12), QStringLiteral("0C05010A0002"));

    // A range that excludes the first record: it is marked but has nothing to take a date from.
    m_w->DTPicker1[0]->setDate(QDate(2012, 6, 1));
    runAndWait(m_w->cmdCheckDayTime);
    QCOMPARE(marked(m_w->vsPos, ColDayTime, kYellow), (QList<int>{1, 2, 3}));
    QCOMPARE(m_w->labErr3->text(), QStringLiteral("可疑记录: 3"));
    QCOMPARE(storedText(ids[0]), frames[0]);
    QCOMPARE(m_boxes->count(), 0);
}

void TestAnalysisWindow::serialAndBalanceCheck()
{
    auto card = [](int posNo, qint32 account, qint32 pay, int status, qint32 cardNo = 55) {
        Pos p;
        p.card = cardNo;
        p.posNo = posNo;
        p.accountFen = account;
        p.payFen = pay;
        p.status = status;
        return posFrame(p);
    };
    // Serials 10, 11, 13 (13 no refund); balances 100.00 -> 94.50 (5.50) -> 94.00 (0.20).
    store(card(10, 10000, 0, 0));
    store(card(11, 9450, 550, 0));
    store(card(13, 9400, 20, 0));
    // A second card whose frame must neither be decoded nor break the serials; DataPos ends with
    // three rows.
    store(card(14, 9400, 0, 0, 66));
    open();
    // Selecting the frame fills the record grid, and the click on that grid then copies its card
    // number into the filter.
    clickCell(m_w->vsData, 1, 2);
    m_w->OnVsDatalayout4Click();
    QCOMPARE(m_w->txtCardID->text(), QStringLiteral("55"));

    runAndWait(m_w->cmdCheckAccount);
    QCOMPARE(count("DataPos"), 3);
    QCOMPARE(m_w->vsUnSureRecorded->rows(), 4);
    QCOMPARE(column(m_w->vsUnSureRecorded, ColPosNo), (QStringList{"10", "11", "13"}));
    QCOMPARE(column(m_w->vsPos, ColPosNo), (QStringList{"10", "11", "13"}));
    QCOMPARE(column(m_w->vsPos, ColAccount), (QStringList{"100", "94.5", "94"}));
    // The missing serial 12 is marked on the record before the gap, serial 11 in row 2, not on
    // both sides as with record numbers.
    QCOMPARE(marked(m_w->vsPos, ColPosNo, kGreen), (QList<int>{2}));
    // A balance error marks both balances that were compared, but the amount only in the later
    // record, whose payment does not explain the difference.
    QCOMPARE(marked(m_w->vsPos, ColAccount, kRed), (QList<int>{2, 3}));
    QCOMPARE(marked(m_w->vsPos, ColPosPay, kRed), (QList<int>{3}));
    QCOMPARE(m_w->labErr1->text(), QStringLiteral("记账错误: 1"));
    QCOMPARE(m_w->labErr2->text(), QStringLiteral("卡流水错: 1"));

    // A card with no records: the unrecorded list is bound empty, vsPos and counters stay.
    m_w->txtCardID->setText(QStringLiteral("12345"));
    runAndWait(m_w->cmdCheckAccount);
    QCOMPARE(m_w->vsUnSureRecorded->rows(), 1);
    QCOMPARE(m_w->vsPos->rows(), 4);
    QCOMPARE(m_w->labErr1->text(), QStringLiteral("记账错误: 1"));
}

void TestAnalysisWindow::historyKeptOrEmptied()
{
    store(posFrame(posAt(1)));
    store(posFrame(posAt(2), kOtherMac));
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 1);

    // History kept: the other terminal's record joins; run again, its frame is refused a
    // second row and skipped.
    m_w->chkCls->setChecked(false);
    m_w->txtMAC->setText(kOtherMac);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 2);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 2);
    // Loads what DataPos holds without decoding anything, so records of both terminals appear
    // whatever the MAC filter says.
    m_w->OnCommand1Click();
    QTRY_VERIFY(!m_w->analysing());
    QCOMPARE(column(m_w->vsPos, ColRecordNo), (QStringList{"1", "2"}));
}

void TestAnalysisWindow::stopPressedEndsTheAnalysis()
{
    for (int n = 1; n <= 6; ++n)
        store(posFrame(posAt(n)));
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 6);

    // Pressed before the start: the tables are emptied and no row is analysed; the check
    // then finds nothing and leaves its counter.
    m_w->labErr->setText(QStringLiteral("unchanged"));
    m_w->chkStop->click();
    QVERIFY(m_w->chkStop->isChecked());
    runAndWait(m_w->cmdCheckRecordNo);
    QCOMPARE(count("DataPos"), 0);
    QCOMPARE(m_w->labErr->text(), QStringLiteral("unchanged"));

    // Pressed while row 2 is analysed: rows 1 and 2 are decoded, then the check runs on them.
    m_w->chkStop->click();
    // The button toggles, so the same click that pressed it now releases it. Left down, it would
    // stop the next run before its first frame.
    QVERIFY(!m_w->chkStop->isChecked());
    // One frame a slice, each shown as it is analysed.
    m_w->setPacing({0, 1, 0});
    // Pressing from within the row change puts the stop inside the slice of row 2. The test for an
    // unpressed button matters, since a second click would release it and let the analysis go on.
    auto press = connect(m_w->vsData, &BoundGrid::rowColChange, m_w, [this] {
        if (m_w->vsData->row() == 2 && !m_w->chkStop->isChecked())
            m_w->chkStop->click();
    });
    runAndWait(m_w->cmdCheckRecordNo);
    disconnect(press);
    // The row under way is finished before the stop takes effect, so row 2 is stored and rows 3 to
    // 6 are not.
    QCOMPARE(count("DataPos"), 2);
    QCOMPARE(m_w->vsData->row(), 2);
    QCOMPARE(column(m_w->vsPos, ColRecordNo), (QStringList{"1", "2"}));
    QCOMPARE(m_w->labErr->text(), QStringLiteral("记录号错: 0"));
}

void TestAnalysisWindow::analysisGuardsItsButtonsAndClosing()
{
    for (int n = 1; n <= 5; ++n)
        store(posFrame(posAt(n)));
    open();
    m_w->txtMAC->setText(kMac);
    m_w->txtCardID->setText(QStringLiteral("1234"));
    // Clicked without waiting, because the checks below need the analysis still under way. The
    // event loop has not run yet, so no later slice can have finished it.
    m_w->cmdCheckRecordNo->click();
    QVERIFY(m_w->analysing());
    for (QPushButton *b : {m_w->cmdCheckRecordNo, m_w->cmdCheckAccount, m_w->cmdCheckDayTime, m_w->Command1,
                           m_w->cmdCls, m_w->cmdOutputF1})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // Handlers reached another way refuse too, and an activation does not requery.
    QVERIFY(!m_w->AnalyseRecords(QString(), QString()));
    m_w->OnCmdCheckAccountClick();
    m_w->OnCmdClsClick();
    // The handler for emptying the frames would have asked for confirmation first. No box means
    // that it turned back before that.
    QCOMPARE(m_boxes->count(), 0);
    // Stored in the middle of the run. The list must stay at its header and five rows until the
    // analysis is over, and the next activation then shows the sixth frame.
    store(posFrame(posAt(6)));
    m_w->OnFormActivate();
    QCOMPARE(m_w->vsData->rows(), 6);
    QTRY_VERIFY(!m_w->analysing());
    QVERIFY(m_w->cmdCls->isEnabled());
    QCOMPARE(count("DataPos"), 5);
    m_w->OnFormActivate();
    QCOMPARE(m_w->vsData->rows(), 7);

    // Closing under a running analysis ends it; its check never runs.
    m_w->labErr->setText(QStringLiteral("unchanged"));
    m_w->cmdCheckRecordNo->click();
    QVERIFY(m_w->analysing());
    m_w->close();
    // Closing ends the analysis before close() returns. The short wait afterwards gives a slice
    // already queued the chance to run, which would show in the marker text or in a full set of
    // six rows.
    QVERIFY(!m_w->analysing());
    QTest::qWait(50);
    QCOMPARE(m_w->labErr->text(), QStringLiteral("unchanged"));
    QVERIFY(count("DataPos") < 6);
}

void TestAnalysisWindow::loadLastAnalysed()
{
    // Stored out of order, so the result 3, 7, 9 proves that loading sorts by record number and
    // not by arrival.
    for (int n : {9, 3, 7})
        store(posFrame(posAt(n)));
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);
    // Emptied so that the rows checked below must come from the load and not from the analysis
    // before it.
    m_w->vsPos->clearRows();
    runAndWait(m_w->Command1);
    QCOMPARE(column(m_w->vsPos, ColRecordNo), (QStringList{"3", "7", "9"}));
    QCOMPARE(rowTexts(m_w->vsPos, 0), (QStringList{"UDPReceiveID", "MAC", "NodeID", "CardID", "DayTime", "Account",
                                                    "PosPay", "PosNo", "PosTimes", "RecordNo", "Status"}));
}

void TestAnalysisWindow::emptyStoredFrames_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK empties and closes") << true;
    QTest::newRow("Cancel keeps everything") << false;
}

void TestAnalysisWindow::emptyStoredFrames()
{
    QFETCH(bool, ok);
    store(posFrame(posAt(1)));
    store(posFrame(posAt(2)));
    open();
    m_w->txtMAC->setText(kMac);
    runAndWait(m_w->cmdCheckRecordNo);
    QSqlQuery q(ProgramDB());
    // The analysis above wrote its records to DataPos, so DataAccess gets rows by hand; otherwise
    // its count would be zero with either answer.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO DataAccess (UDPReceiveID, MAC) SELECT autoID, 'x' FROM UDPReceive")));

    // The answer has to be waiting before the click, because the question is asked and answered
    // while the click is being handled.
    m_boxes->answerNext(ok);
    m_w->cmdCls->click();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QStringLiteral("操作提示"));
    QCOMPARE(m_boxes->last().text, QStringLiteral("清除数据将不能再恢复,要继续操作?"));
    QVERIFY(m_boxes->last().okCancel);
    QCOMPARE(count("UDPReceive"), ok ? 0 : 2);
    QCOMPARE(count("DataPos"), ok ? 0 : 2);
    QCOMPARE(count("DataAccess"), ok ? 0 : 2);
    QCOMPARE(m_w->isVisible(), !ok);
}

void TestAnalysisWindow::exportF1()
{
    Pos p;
    // Each byte of a field differs from its neighbours, so a wrong byte order or two swapped
    // fields cannot give the expected line by chance.
    p.index = 0x0102;
    p.card = 0x04AABBCC;
    p.dayTime = QStringLiteral("2012-05-01 10:00:01");
    p.accountFen = 0x11223344;
    p.payFen = 0x55667788;
    p.posNo = 0x0A0B;
    const QString first = posFrame(p);
    const QString last = posFrame(p, kOtherMac);
    store(first);
    store(accessFrame(Access{}));
    store(last);
    open();

    const QDateTime before = QDateTime::currentDateTime();
    runAndWait(m_w->cmdOutputF1);
    const QDateTime after = QDateTime::currentDateTime();

    // The terminal appears as six digits from the middle of its MAC, 1B2C3D out of 0012A1B2C3D4.
    // Index 0x0102 stays low byte first as 0201, the card keeps its three low bytes and loses the
    // 04, and the amount paid comes before the balance, the reverse of the stored frame.
    const QString expectedLine = QStringLiteral("AUTO") + "1B2C3D" + "F1000000000703FFXF0040" + "0201" + "0000"
                                 + "CCBBAA" + "88776655" + "44332211" + "0C05010A0001" + "0B0A" + "00"
                                 + "0020FF008000FFE5OOK0A";
    QCOMPARE(expectedLine.size(), 101);
    // The access frame gets a line too, so three frames give three lines.
    QCOMPARE(m_w->vsPosF1->rows(), 3);
    QCOMPARE(m_w->vsPosF1->textMatrix(0, 0), expectedLine);
    QCOMPARE(m_w->vsPosF1->textMatrix(2, 0), QString(expectedLine).replace(4, 6, QStringLiteral("BCCDDE")));

    // Named after the last frame only, in the data folder.
    const QString path = m_w->lastExportPath();
    const QFileInfo info(path);
    QCOMPARE(info.absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
    const QRegularExpression name(QStringLiteral("^F1_BCCDDE_(\\d{8} \\d{6})\\.txt$"));
    const QRegularExpressionMatch m = name.match(info.fileName());
    QVERIFY2(m.hasMatch(), qPrintable(info.fileName()));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd hhmmss"));
    // The name carries whole seconds. The start time is therefore cut back to its full second, or
    // an export within that same second would seem to lie before it.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Three lines, each ended by carriage return and line feed, split into four parts with an
    // empty last one. A line measures 102 here: 101 characters and the carriage return.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], (expectedLine + QStringLiteral("\r")).toLatin1());
    QCOMPARE(lines[1].size(), 102);
    QCOMPARE(lines[3], QByteArray());

    // A second export starts the lines afresh.
    runAndWait(m_w->cmdOutputF1);
    QCOMPARE(m_w->vsPosF1->rows(), 3);
}

void TestAnalysisWindow::exportWithoutFrames()
{
    open();
    runAndWait(m_w->cmdOutputF1);
    const QFileInfo info(m_w->lastExportPath());
    // No frame supplies the six digits, so the two underscores stand side by side. The file is
    // still created, with no bytes in it.
    QVERIFY2(QRegularExpression(QStringLiteral("^F1__\\d{8} \\d{6}\\.txt$")).match(info.fileName()).hasMatch(),
             qPrintable(info.fileName()));
    QVERIFY(info.exists());
    QCOMPARE(info.size(), 0);
    QCOMPARE(m_w->vsPosF1->rows(), 0);

    // A folder that cannot take the file is reported.
    delete m_w;
    // The folder does not exist and is not created by the export, so opening the file fails and
    // the user is told in one message box.
    m_w = new frmDataAnalyse(psettings::Settings(m_dir->filePath(QStringLiteral("missing/folder"))));
    m_w->OnFormActivate();
    m_w->cmdOutputF1->click();
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->last().text.startsWith(QStringLiteral("导出文件写入失败")));
}

void TestAnalysisWindow::backgroundDoubleClickEnlargesLists()
{
    open();
    const QRect layout1 = m_w->vsDatalayout1->geometry();
    const int width = m_w->SSTab1->width();
    // Five pixels in from the lower right corner lies the bare window background, so the double
    // click reaches the window and not a grid.
    QTest::mouseDClick(m_w, Qt::LeftButton, {}, QPoint(m_w->width() - 5, m_w->height() - 5));
    // The tabs move up over the layout grids, keeping their width. Heights are given in twips, 15
    // to the pixel, with whole-number division: 4725 gives 315 pixels and 4750 gives 316.
    QCOMPARE(m_w->SSTab1->geometry(), QRect(layout1.topLeft(), QSize(width, 4725 / 15)));
    QCOMPARE(m_w->vsPos->height(), 4750 / 15);
}

QTEST_MAIN(TestAnalysisWindow)
#include "test_analysis_window.moc"
