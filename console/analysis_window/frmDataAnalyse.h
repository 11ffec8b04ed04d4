#pragma once

// The analysis window over the stored frames: vsData lists UDPReceive; the current frame
// is decoded layer by layer into the four layout grids; the checks decode the frames into
// DataPos and mark what breaks in vsPos; the export writes the F1 lines.
//
// Sources:
//   frmDataAnalyse.cpp          layout, activation, frame browser
//   frmDataAnalyse_checks.cpp   the work in slices, the analysis, the checks, emptying UDPReceive
//   frmDataAnalyse_export.cpp   the F1 export
//   AnalysisSources.*           what the bound grids read
//
// The same thread stores and acknowledges the terminals' uploads, and the tables hold
// millions of rows, so nothing here reads or writes a whole table at once. The bound grids
// (vsData, vsPos, vsUnSureRecorded, vsPosF1) read pages of rows as the view needs them;
// activation lists UDPReceive up to its highest autoID and counts the rows in slices.
// The analysis, the checks, the export and emptying the table work in slices of a few
// milliseconds with a turn of the event loop between them; chkStop is seen between two
// slices of the analysis. While such work runs, the buttons that start another are
// disabled, an activation does not requery vsData, and closing the window ends it (the
// emptying of UDPReceive alone runs to its end, then closes the window).

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "console/store/FrameListing.h"
#include "console/store/RecordAnalysis.h"
#include "console/store/StoredFrameParsers.h"
#include "console/widgets/BoundGrid.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/MessageBoxes.h"
#include "platform/Settings.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SliceClock;
class ListBuild;

class frmDataAnalyse : public QWidget
{
    Q_OBJECT
public:
    // Runs the load. Activation runs when the window becomes the program's active window
    // (coming from another of its windows, not from a message box), or by calling
    // OnFormActivate().
    explicit frmDataAnalyse(const psettings::Settings &settings, QWidget *parent = nullptr);
    ~frmDataAnalyse() override;

    // ---- handlers -----------------------------------------------------------------------
    void OnFormLoad();
    void OnFormActivate();
    void OnFormUnload();
    void OnFormDblClick();
    void OnVsDataRowColChange();
    void OnVsDataClick();
    void OnVsDataDblClick();
    void OnVsDatalayout1Click();
    void OnVsDatalayout2Click();
    void OnVsDatalayout3Click();
    void OnVsDatalayout4Click();
    void OnVsPosClick();

    void OnCmdCheckRecordNoClick();
    void OnCmdCheckDayTimeClick();
    void OnCmdCheckAccountClick();
    void OnCommand1Click();
    void OnCmdClsClick();
    void OnCmdOutputF1Click();

    // Decodes every listed frame (kind "MAC" or "CardID" filters, any other kind keeps all)
    // into DataPos, in slices from the next turn of the event loop on; `then` runs after
    // the last frame or after chkStop ended it, unless the window closed meanwhile. False
    // (and nothing started) while other work runs.
    bool AnalyseRecords(const QString &kind, const QString &value, std::function<void()> then = {});
    // True while an analysis, a check, loading, the export or emptying runs.
    bool analysing() const { return m_analysing; }
    // True while the frames of the last activation are being counted (the caption then
    // still shows the count before).
    bool counting() const { return !m_listing->counted(); }

    // Path of the last export file written ("" before).
    QString lastExportPath() const { return m_lastExportPath; }

    // How long work goes on between two turns of the event loop: a slice of sliceMs (and,
    // above 0, of at most maxUnits rows or pages), and the analysis shows the frame it has
    // reached at most every progressMs. Tests shorten the slices to see them.
    struct Pacing
    {
        int sliceMs = 6;
        int maxUnits = 0;
        int progressMs = 100;
    };
    void setPacing(const Pacing &pacing) { m_pacing = pacing; }
    // Runs before each slice of long work, on this thread: the program stores and
    // acknowledges what the terminals sent meanwhile, so that none of them waits for two
    // slices in a row (the event loop would run the next slice before reading their
    // datagrams).
    void setServeTerminals(std::function<void()> serve) { m_serveTerminals = std::move(serve); }

    // ---- controls (objectName = member name) --------------------------------------------
    QPushButton *cmdCheckRecordNo = nullptr;
    QPushButton *cmdCheckAccount = nullptr;
    QLineEdit *txtMAC = nullptr;
    QLabel *labErr = nullptr;
    QLineEdit *txtCardID = nullptr;
    QLabel *labErr1 = nullptr;
    QLabel *labErr2 = nullptr;
    QLabel *labErr3 = nullptr;
    QCheckBox *chkCls = nullptr;
    QPushButton *chkStop = nullptr; // a check box drawn as a button that stays pressed
    QPushButton *cmdCls = nullptr;
    BoundGrid *vsData = nullptr;
    FlexGrid *vsDatalayout1 = nullptr;
    FlexGrid *vsDatalayout2 = nullptr;
    FlexGrid *vsDatalayout3 = nullptr;
    FlexGrid *vsDatalayout4 = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QPushButton *Command1 = nullptr;
    BoundGrid *vsPos = nullptr;
    BoundGrid *vsUnSureRecorded = nullptr;
    QPlainTextEdit *txtDataEx = nullptr;
    QPushButton *cmdOutputF1 = nullptr;
    BoundGrid *vsPosF1 = nullptr;
    QDateEdit *DTPicker1[2] = {nullptr, nullptr}; // objectNames "DTPicker1_0", "DTPicker1_1"
    QCheckBox *chkAutoFIX = nullptr;
    QPushButton *cmdCheckDayTime = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void buildLayout();
    void buildCheckBar();
    void buildFrameGrids();
    void buildRecordTabs();
    void buildExportBar();
    void wireHandlers();
    void onFocusWindowChanged();
    // Runs f, catching every exception: nothing escapes into the event loop.
    void guard(const std::function<void()> &f);
    MessageBoxes &messages() const { return MessageBoxes::current(); }

    // Frame browser.
    void decodeRow(int row);
    void sizeRecordColumns(const QStringList &widest);
    void showDetail(const QString &header, const QString &text);
    void setColourLinks();
    void countSlice(quint64 run);
    // Shows the new text of stored frames whose date was repaired.
    void showRepairedFrames(const QList<std::pair<qint64, QString>> &frames);

    // Work in slices: `slice` runs once per turn of the event loop (the first at once when
    // asked) until it returns true; then `done` runs, unless the window closed meanwhile.
    void runJob(std::function<bool(SliceClock &)> slice, std::function<void()> done, bool firstSliceNow);
    void scheduleJob();
    void serveTerminals();
    void jobSlice(quint64 run);
    void endJob();
    void setBusy(bool busy);
    // A list of DataPos rows built in slices; `done` gets the build when it is complete
    // (not after a failure to read, which is reported).
    void buildList(const std::shared_ptr<ListBuild> &build, std::function<void(ListBuild &)> done);
    // Makes the analysed row current (at most every progressMs unless `now`).
    void showAnalysedRow(qint64 row, bool now);
    // Shows a failed read; true when it failed.
    bool readFailed(const QString &error);

    psettings::Settings m_settings;
    bool m_activatePending = true;
    Pacing m_pacing;
    std::function<void()> m_serveTerminals;

    // The stored frames vsData lists, and the counting of them.
    std::shared_ptr<FrameListing> m_listing;
    quint64 m_countRun = 0;

    // The last decoding shown in the layout grids, and the vsData row it came from.
    StoredFrameDecode m_decoded;
    int m_decodedRow = -1;

    QString m_lastExportPath;

    bool m_analysing = false;
    bool m_closingRefused = false; // emptying UDPReceive runs to its end
    quint64 m_jobRun = 0;          // slices scheduled by an ended job do nothing
    std::function<bool(SliceClock &)> m_job;
    std::function<void()> m_jobDone;
    bool m_jobWaits = false; // set by a slice that only waits: the next comes a little later
    QElapsedTimer m_progress;
};
