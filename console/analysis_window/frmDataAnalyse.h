#pragma once

// The analysis window over the stored frames: vsData lists UDPReceive; the current frame
// is decoded layer by layer into the four layout grids; the checks decode the frames into
// DataPos and mark what breaks in vsPos; the export writes the F1 lines.
//
// Sources:
//   frmDataAnalyse.cpp          layout, activation, frame browser
//   frmDataAnalyse_checks.cpp   the analysis loop, the checks, emptying UDPReceive
//   frmDataAnalyse_export.cpp   the F1 export
//
// The analysis runs one frame per turn of the event loop (a zero-time timer), so the
// window stays responsive and chkStop can be pressed. While it runs, the buttons that
// start another analysis, check, load, export or emptying are disabled, an activation
// does not requery vsData, and closing the window ends the analysis.

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "console/store/RecordAnalysis.h"
#include "console/store/StoredFrameParsers.h"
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
    // into DataPos, one frame per turn of the event loop; `then` runs after the last frame
    // or after chkStop ended the loop, unless the window closed meanwhile. False (and
    // nothing started) while another analysis runs.
    bool AnalyseRecords(const QString &kind, const QString &value, std::function<void()> then = {});
    bool analysing() const { return m_analysing; }

    // The rows vsPos shows, in its row order (row r = index r - 1).
    const QList<DataPosRow> &posRows() const { return m_posRows; }
    // Path of the last export file written ("" before).
    QString lastExportPath() const { return m_lastExportPath; }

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
    FlexGrid *vsData = nullptr;
    FlexGrid *vsDatalayout1 = nullptr;
    FlexGrid *vsDatalayout2 = nullptr;
    FlexGrid *vsDatalayout3 = nullptr;
    FlexGrid *vsDatalayout4 = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QPushButton *Command1 = nullptr;
    FlexGrid *vsPos = nullptr;
    FlexGrid *vsUnSureRecorded = nullptr;
    QPlainTextEdit *txtDataEx = nullptr;
    QPushButton *cmdOutputF1 = nullptr;
    FlexGrid *vsPosF1 = nullptr;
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
    void showDetail(FlexGrid *grid);
    void sizeRecordColumns(const QStringList &widest);
    void bindStoredFrames(const QList<StoredFrameRow> &rows);
    void setColourLinks();

    // Record lists.
    void bindDataPos(FlexGrid *grid, const QList<DataPosRow> &rows);
    void applyMarks(const QList<CellMark> &marks);
    // Shows a failed read; true when it failed.
    bool readFailed(bool ok, const QString &error);

    // Analysis loop.
    void scheduleStep();
    void analyseStep(quint64 run);
    void finishAnalysis();
    void setBusy(bool busy);

    psettings::Settings m_settings;
    bool m_activatePending = true;

    // The last decoding shown in the layout grids, and the vsData row it came from.
    StoredFrameDecode m_decoded;
    int m_decodedRow = -1;

    QList<DataPosRow> m_posRows;
    QString m_lastExportPath;

    bool m_analysing = false;
    quint64 m_analyseRun = 0; // steps scheduled by an ended run do nothing
    QString m_filterKind, m_filterValue;
    int m_analyseRows = 0; // last data row, taken once at the start
    int m_analyseNext = 0;
    std::function<void()> m_analyseThen;
};
