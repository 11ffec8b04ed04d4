// The analysis loop, the checks over the decoded records and emptying UDPReceive.

#include "console/analysis_window/frmDataAnalyse.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "protocol/FrameText.h"

namespace {

QColor markColour(MarkColour c)
{
    switch (c) {
    case MarkColour::Yellow:
        return FlexGrid::vbColor(0xFFFF);
    case MarkColour::Green:
        return FlexGrid::vbColor(0xFF00);
    case MarkColour::Red:
        break;
    }
    return FlexGrid::vbColor(255);
}

const QString kHintTitle = QStringLiteral("操作提示");

} // namespace

// ---- analysis loop -----------------------------------------------------------------------

bool frmDataAnalyse::AnalyseRecords(const QString &kind, const QString &value, std::function<void()> then)
{
    if (m_analysing)
        return false;
    if (chkCls->isChecked()) {
        QString error;
        if (!DeleteDecodedRecords(&error))
            txtDataEx->setPlainText(QStringLiteral("清空历史失败：") + error);
    }
    m_analysing = true;
    m_filterKind = kind;
    m_filterValue = value;
    m_analyseRows = vsData->rows() - 1;
    m_analyseNext = 1;
    m_analyseThen = std::move(then);
    ++m_analyseRun;
    setBusy(true);
    scheduleStep();
    return true;
}

void frmDataAnalyse::scheduleStep()
{
    const quint64 run = m_analyseRun;
    QTimer::singleShot(0, this, [this, run] { guard([this, run] { analyseStep(run); }); });
}

void frmDataAnalyse::analyseStep(quint64 run)
{
    if (!m_analysing || run != m_analyseRun)
        return;
    // Every row starts on a fresh turn of the event loop, so a press of chkStop between
    // two rows is seen here.
    if (m_analyseNext > m_analyseRows || chkStop->isChecked()) {
        finishAnalysis();
        return;
    }
    const int r = m_analyseNext++;
    scheduleStep();

    vsData->setRow(r);
    if (m_decodedRow != r)
        decodeRow(r);
    if (m_decoded.stage != StoredFrameDecode::Record)
        return;
    const auto row = DataPosRowFromDecode(vsData->textMatrix(r, 1).toLongLong(), m_decoded);
    if (!row || !PassesAnalyseFilter(m_filterKind, m_filterValue, *row))
        return;
    // A frame that already has its decoded row (history kept) is refused by the database
    // and skipped.
    InsertDataPos(*row);
}

void frmDataAnalyse::finishAnalysis()
{
    m_analysing = false;
    setBusy(false);
    const std::function<void()> then = std::move(m_analyseThen);
    m_analyseThen = {};
    if (then)
        then();
}

void frmDataAnalyse::setBusy(bool busy)
{
    for (QPushButton *b : {cmdCheckRecordNo, cmdCheckAccount, cmdCheckDayTime, Command1, cmdCls, cmdOutputF1})
        b->setEnabled(!busy);
}

// ---- record lists --------------------------------------------------------------------------

void frmDataAnalyse::bindDataPos(FlexGrid *grid, const QList<DataPosRow> &rows)
{
    grid->clearRows();
    grid->setRows(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const DataPosRow &p = rows[i];
        const QStringList v{QString::number(p.UDPReceiveID), p.MAC, QString::number(p.NodeID),
                            QString::number(p.CardID), p.DayTime, FenToYuanText(p.AccountFen),
                            FenToYuanText(p.PosPayFen), QString::number(p.PosNo), QString::number(p.PosTimes),
                            QString::number(p.RecordNo), QString::number(p.Status)};
        for (int c = 0; c < v.size(); ++c)
            grid->setTextMatrix(i + 1, c + 1, v[c]);
    }
    if (grid == vsPos)
        m_posRows = rows;
}

void frmDataAnalyse::applyMarks(const QList<CellMark> &marks)
{
    for (const CellMark &m : marks)
        vsPos->setCellBackColor(m.row + 1, m.column, markColour(m.colour));
}

bool frmDataAnalyse::readFailed(bool ok, const QString &error)
{
    if (ok)
        return false;
    messages().inform(this, kHintTitle, QStringLiteral("读取记录失败：") + error, MessageBoxes::Icon::Warning);
    return true;
}

// ---- checks --------------------------------------------------------------------------------

void frmDataAnalyse::OnCmdCheckRecordNoClick()
{
    if (m_analysing || TrimBlanks(txtMAC->text()).isEmpty())
        return;
    const QString mac = txtMAC->text();
    AnalyseRecords(QStringLiteral("MAC"), mac, [this, mac] {
        QList<DataPosRow> rows;
        QString error;
        if (readFailed(ReadDataPosByMAC(mac, true, &rows, &error), error) || rows.isEmpty())
            return;
        bindDataPos(vsPos, rows);
        const RecordNoCheck c = CheckRecordNumbers(rows);
        applyMarks(c.marks);
        labErr->setText(RecordNoErrorText(c.count));
    });
}

void frmDataAnalyse::OnCmdCheckDayTimeClick()
{
    if (m_analysing || TrimBlanks(txtMAC->text()).isEmpty())
        return;
    QList<DataPosRow> rows;
    QString error;
    if (readFailed(ReadDataPosByMAC(txtMAC->text(), false, &rows, &error), error) || rows.isEmpty())
        return;
    bindDataPos(vsPos, rows);
    const DateCheck c = CheckDates(m_posRows, DTPicker1[0]->date(), DTPicker1[1]->date(), chkAutoFIX->isChecked());
    applyMarks(c.marks);

    QStringList failed;
    for (const DateRepair &rep : c.repairs) {
        vsPos->setTextMatrix(rep.row + 1, ColDayTime, DBDateTimeText(rep.newDayTime));
        QString text;
        if (!RepairStoredFrameDate(rep.UDPReceiveID, rep.newDayTime, &text, &error)) {
            failed << QString::number(rep.UDPReceiveID) + QStringLiteral(": ") + error;
            continue;
        }
        // The listed frame shows its new text (and exports it).
        const QString id = QString::number(rep.UDPReceiveID);
        for (int d = 1; d < vsData->rows(); ++d) {
            if (vsData->textMatrix(d, 1) == id) {
                vsData->setTextMatrix(d, 2, text);
                if (m_decodedRow == d)
                    m_decodedRow = -1;
                break;
            }
        }
    }
    labErr3->setText(SuspectDateText(c.count));
    if (!failed.isEmpty())
        messages().inform(this, kHintTitle, QStringLiteral("日期修正未能写入：\n") + failed.join(QLatin1Char('\n')),
                          MessageBoxes::Icon::Warning);
}

void frmDataAnalyse::OnCmdCheckAccountClick()
{
    if (m_analysing || TrimBlanks(txtCardID->text()).isEmpty())
        return;
    const QString value = txtCardID->text();
    AnalyseRecords(QStringLiteral("CardID"), value, [this, value] {
        QList<DataPosRow> rows;
        QString error;
        // A card text that is no number matches no record.
        if (const auto card = CardNumberOfText(value);
            card && readFailed(ReadDataPosByCard(*card, &rows, &error), error))
            return;
        bindDataPos(vsUnSureRecorded, rows);
        if (rows.isEmpty())
            return;
        bindDataPos(vsPos, rows);
        const AccountCheck c = CheckSerialAndBalance(rows);
        applyMarks(c.marks);
        labErr1->setText(BalanceErrorText(c.balanceCount));
        labErr2->setText(SerialErrorText(c.serialCount));
    });
}

void frmDataAnalyse::OnCommand1Click()
{
    if (m_analysing)
        return;
    QList<DataPosRow> rows;
    QString error;
    if (readFailed(ReadAllDataPos(&rows, &error), error) || rows.isEmpty())
        return;
    bindDataPos(vsPos, rows);
}

void frmDataAnalyse::OnCmdClsClick()
{
    if (m_analysing)
        return;
    if (!messages().askOkCancel(this, kHintTitle, QStringLiteral("清除数据将不能再恢复,要继续操作?"),
                                MessageBoxes::Icon::Warning))
        return;
    QString error;
    if (!DeleteStoredFrames(&error)) {
        messages().inform(this, kHintTitle, QStringLiteral("清除数据失败：") + error, MessageBoxes::Icon::Warning);
        return;
    }
    close();
}
