// The work in slices, the analysis, the checks over the decoded records and emptying
// UDPReceive.

#include "console/analysis_window/frmDataAnalyse.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include "console/analysis_window/AnalysisSources.h"
#include "console/store/AnalysisSteps.h"
#include "protocol/FrameText.h"

namespace {

const QString kHintTitle = QStringLiteral("操作提示");

} // namespace

// ---- work in slices ------------------------------------------------------------------------

void frmDataAnalyse::runJob(std::function<bool(SliceClock &)> slice, std::function<void()> done,
                            bool firstSliceNow)
{
    // A higher run number marks every slice still scheduled for an earlier job as stale. It must
    // rise before scheduleJob or jobSlice reads it below, since that number is what each slice is
    // compared with.
    m_job = std::move(slice);
    m_jobDone = std::move(done);
    ++m_jobRun;
    // jobSlice returns at once while this is false, so it is set before the first slice. With
    // firstSliceNow a short job can be over, its done function included, when runJob returns;
    // callers must not assume that work is still running.
    m_analysing = true;
    setBusy(true);
    if (firstSliceNow)
        jobSlice(m_jobRun);
    else
        scheduleJob();
}

// Queues the next slice behind the events already waiting. std::exchange clears m_jobWaits as it
// reads it, so one waiting slice delays only its successor by 5 ms and later ones go back to 0.
void frmDataAnalyse::scheduleJob()
{
    const quint64 run = m_jobRun;
    QTimer::singleShot(std::exchange(m_jobWaits, false) ? 5 : 0, this, [this, run] { jobSlice(run); });
}

void frmDataAnalyse::jobSlice(quint64 run)
{
    if (!m_analysing || run != m_jobRun || !m_job)
        return;
    serveTerminals();
    // Asked again because the callback just served is foreign code: the job may have ended or been
    // replaced while it ran.
    if (!m_analysing || run != m_jobRun || !m_job)
        return;
    bool finished = true; // a slice that throws ends the work
    guard([this, &finished] {
        SliceClock slice(m_pacing.sliceMs, m_pacing.maxUnits);
        finished = m_job(slice);
    });
    if (run != m_jobRun)
        return; // the slice ended the work itself, or started other work
    if (!finished) {
        scheduleJob();
        return;
    }
    // Taken out before endJob, which empties m_jobDone, and called after it, so that done finds
    // the window idle and may start the next job. The record number and account checks rely on
    // this: their analysis is followed by buildList, which calls runJob again.
    const std::function<void()> done = std::move(m_jobDone);
    endJob();
    if (done)
        guard(done);
}

void frmDataAnalyse::serveTerminals()
{
    if (m_serveTerminals)
        guard(m_serveTerminals);
}

void frmDataAnalyse::endJob()
{
    // Raising the number here too makes a slice that is already scheduled return without touching
    // the cleared job.
    ++m_jobRun;
    m_job = {};
    m_jobDone = {};
    m_analysing = false;
    // Lifted before done runs, so the close() at the end of emptying UDPReceive is no longer held
    // back by it.
    m_closingRefused = false;
    setBusy(false);
}

void frmDataAnalyse::setBusy(bool busy)
{
    // chkStop is left out on purpose: it has to stay usable while an analysis runs.
    for (QPushButton *b : {cmdCheckRecordNo, cmdCheckAccount, cmdCheckDayTime, Command1, cmdCls, cmdOutputF1})
        b->setEnabled(!busy);
}

bool frmDataAnalyse::readFailed(const QString &error)
{
    if (error.isEmpty())
        return false;
    messages().inform(this, kHintTitle, QStringLiteral("读取记录失败：") + error, MessageBoxes::Icon::Warning);
    return true;
}

// ---- analysis ------------------------------------------------------------------------------

bool frmDataAnalyse::AnalyseRecords(const QString &kind, const QString &value, std::function<void()> then)
{
    if (m_analysing)
        return false;
    // The state that lives from slice to slice. The slice function holds it through a shared_ptr,
    // because std::function needs something it can copy and the work goes on long after
    // AnalyseRecords has returned.
    struct Run
    {
        Run(qint64 highID, const QString &kind, const QString &value) : pass(highID, kind, value) {}
        std::optional<ChunkedDelete> clearPos, clearAccess;
        DecodePass pass;
    };
    auto run = std::make_shared<Run>(m_listing->highID(), kind, value);
    // Read once at the start; ticking chkCls during the run changes nothing.
    if (chkCls->isChecked()) {
        run->clearPos.emplace(ChunkedDelete::Table::DataPos);
        run->clearAccess.emplace(ChunkedDelete::Table::DataAccess);
    }
    // An invalid timer lets the first showAnalysedRow through without waiting for progressMs.
    m_progress.invalidate();
    // Each call does one kind of work: a step on DataPos while clearPos is set, then on DataAccess
    // while clearAccess is set, and only after both are reset a step of decoding. Decoding earlier
    // would let the emptying delete fresh records.
    auto slice = [this, run](SliceClock &s) {
        // The decoded tables are emptied first, whatever chkStop says.
        for (std::optional<ChunkedDelete> *clear : {&run->clearPos, &run->clearAccess}) {
            if (!*clear)
                continue;
            QString error;
            if ((*clear)->step(s, &error))
                clear->reset();
            if (!error.isEmpty())
                txtDataEx->setPlainText(QStringLiteral("清空历史失败：") + error);
            return false;
        }
        // Pressed between two slices, chkStop ends the analysis before the next frame.
        if (chkStop->isChecked()) {
            // Shows the last decoded frame regardless of the progress interval. Returning true
            // ends the job normally, so a check that follows works on the records decoded so far.
            showAnalysedRow(run->pass.framesDone(), true);
            return true;
        }
        QString error;
        const bool done = run->pass.step(s, &error);
        if (!error.isEmpty())
            txtDataEx->setPlainText(QStringLiteral("读取记录失败：") + error);
        showAnalysedRow(run->pass.framesDone(), done);
        return done;
    };
    runJob(slice, std::move(then), false);
    return true;
}

// The number of frames done serves directly as the grid row, since row 0 holds no frame. With
// rows() at 11, counts 1 to 10 are shown; 0 (nothing decoded yet) and 11 are ignored.
void frmDataAnalyse::showAnalysedRow(qint64 row, bool now)
{
    if (row < 1 || row >= vsData->rows())
        return;
    if (!now && m_progress.isValid() && m_progress.elapsed() < m_pacing.progressMs)
        return;
    m_progress.start();
    // The frame analysed last is current and decoded into the layout grids.
    vsData->setRow(int(row));
    // m_decodedRow is the row the layout grids already show; when it matches, the frame is not
    // decoded a second time.
    if (m_decodedRow != row)
        decodeRow(int(row));
}

// ---- record lists ----------------------------------------------------------------------------

void frmDataAnalyse::buildList(const std::shared_ptr<ListBuild> &build, std::function<void(ListBuild &)> done)
{
    // Shared by both functions below, which run in later turns of the event loop when this call's
    // locals are gone.
    auto error = std::make_shared<QString>();
    // When the start fails no job begins: the buttons stay enabled and done is not called.
    if (!build->start(error.get())) {
        readFailed(*error);
        return;
    }
    auto slice = [this, build, error](SliceClock &s) {
        const bool finished = build->step(s, error.get());
        // Passed on after every slice, so vsData shows repaired dates while the check is still
        // going.
        showRepairedFrames(build->takeRepairedFrames());
        return finished;
    };
    runJob(slice, [this, build, error, done = std::move(done)] {
        if (!readFailed(*error) && done)
            done(*build);
    }, true);
}

// ---- checks --------------------------------------------------------------------------------

void frmDataAnalyse::OnCmdCheckRecordNoClick()
{
    if (m_analysing || TrimBlanks(txtMAC->text()).isEmpty())
        return;
    // Copied at the click, so that the analysis and the list use the same text even if the field
    // is edited in between.
    const QString mac = txtMAC->text();
    AnalyseRecords(QStringLiteral("MAC"), mac, [this, mac] {
        buildList(std::make_shared<ListBuild>(ListBuild::Rows::OfMacByRecordNo, ListBuild::Check::RecordNumbers, mac),
                  [this](ListBuild &b) {
                      // An empty list leaves vsPos and labErr showing the previous result.
                      if (b.list()->rows() == 0)
                          return;
                      vsPos->bind(std::make_shared<RecordListSource>(b.list(), true));
                      labErr->setText(RecordNoErrorText(b.count()));
                  });
    });
}

void frmDataAnalyse::OnCmdCheckDayTimeClick()
{
    if (m_analysing || TrimBlanks(txtMAC->text()).isEmpty())
        return;
    // Unlike the other two checks this one decodes nothing first; it works on the rows DataPos
    // already holds. The dates and the chkAutoFIX choice are fixed here for the whole run.
    const DateRange range{DTPicker1[0]->date(), DTPicker1[1]->date(), chkAutoFIX->isChecked()};
    buildList(std::make_shared<ListBuild>(ListBuild::Rows::OfMacByFrame, ListBuild::Check::Dates, txtMAC->text(),
                                          std::nullopt, range),
              [this](ListBuild &b) {
                  if (b.list()->rows() == 0)
                      return;
                  vsPos->bind(std::make_shared<RecordListSource>(b.list(), true));
                  labErr3->setText(SuspectDateText(b.count()));
                  if (!b.failedRepairs().isEmpty())
                      messages().inform(this, kHintTitle,
                                        QStringLiteral("日期修正未能写入：\n") + b.failedRepairs().join(QLatin1Char('\n')),
                                        MessageBoxes::Icon::Warning);
              });
}

void frmDataAnalyse::OnCmdCheckAccountClick()
{
    if (m_analysing || TrimBlanks(txtCardID->text()).isEmpty())
        return;
    const QString value = txtCardID->text();
    AnalyseRecords(QStringLiteral("CardID"), value, [this, value] {
        // A card text that is no number matches no record.
        buildList(std::make_shared<ListBuild>(ListBuild::Rows::OfCardByPosNo, ListBuild::Check::Account, QString(),
                                              CardNumberOfText(value)),
                  [this](ListBuild &b) {
                      // Bound before the test for an empty list, so this grid is emptied when
                      // nothing matches, while vsPos and both labels keep their earlier contents.
                      // Otherwise both grids show the same list, each through its own source.
                      vsUnSureRecorded->bind(std::make_shared<RecordListSource>(b.list(), false));
                      if (b.list()->rows() == 0)
                          return;
                      vsPos->bind(std::make_shared<RecordListSource>(b.list(), true));
                      labErr1->setText(BalanceErrorText(b.balanceCount()));
                      labErr2->setText(SerialErrorText(b.count()));
                  });
    });
}

void frmDataAnalyse::OnCommand1Click()
{
    if (m_analysing)
        return;
    buildList(std::make_shared<ListBuild>(ListBuild::Rows::AllByRecordNo, ListBuild::Check::None),
              [this](ListBuild &b) {
                  if (b.list()->rows() > 0)
                      vsPos->bind(std::make_shared<RecordListSource>(b.list(), false));
              });
}

void frmDataAnalyse::OnCmdClsClick()
{
    if (m_analysing)
        return;
    if (!messages().askOkCancel(this, kHintTitle, QStringLiteral("清除数据将不能再恢复,要继续操作?"),
                                MessageBoxes::Icon::Warning))
        return;
    // Every frame stored now; one stored meanwhile stays, as it would after the statement.
    qint64 high = 0;
    {
        // The inner block ends this query before the deleting starts, so no open read is left on
        // the table.
        QSqlQuery q(ProgramDB());
        // max() over an empty table still returns one row, holding NULL, which toLongLong turns
        // into 0.
        if (q.exec(QStringLiteral("SELECT max(autoID) FROM UDPReceive")) && q.next())
            high = q.value(0).toLongLong();
    }
    auto remove = std::make_shared<ChunkedDelete>(ChunkedDelete::Table::StoredFramesUpTo, high);
    auto error = std::make_shared<QString>();
    runJob([remove, error](SliceClock &s) { return remove->step(s, error.get()); },
           [this, error] {
               // After a failure the window stays open; only a complete run reaches close().
               if (!error->isEmpty()) {
                   messages().inform(this, kHintTitle, QStringLiteral("清除数据失败：") + *error,
                                     MessageBoxes::Icon::Warning);
                   return;
               }
               close();
           },
           true);
    // Set after the first slice: a table emptied at once is closed by it already.
    if (m_analysing)
        m_closingRefused = true;
}
