#pragma once

// The network set-up window: finds terminals by broadcast and heartbeat, lists them in
// VSGridDEV, reads and sets their network parameters through the parameter sheet vsgDEV,
// assigns free addresses and ports (cmdSetAsMyPC), sets up every listed terminal in turn
// (cmdAutoOneKeySet) and registers terminals in App_Device.
//
// Sources:
//   frmRavlon.cpp           layout, load and unload, network card, search, heartbeats,
//                           time-outs
//   frmRavlon_params.cpp    read and set chains, sheet editing, registration
//   frmRavlon_autoset.cpp   matching and AutoSet
//   frmRavlonMatching.cpp   the matching as pure functions
//   modNetCard.cpp          local addresses and NetCardInfo.ini
//
// Every handler runs on the event loop's thread and lets no exception out. AutoSet is a
// state machine: the chains' flags (blnReadDone, blnSetDone, blnTimedOut) schedule a check
// through the event loop, so nothing waits inside a control's event handler.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "console/netsetup_window/frmRavlonMatching.h"
#include "console/widgets/FlexGrid.h"
#include "platform/Settings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class uCorvane;

namespace adapters {
class AdapterSource;
}
namespace modNetCard {
class LocalAddressSource;
}

// What the window takes from its surroundings; tests replace parts of it.
struct RavlonOptions
{
    // This PC's addresses (nullptr: the kernel's).
    const modNetCard::LocalAddressSource *localAddresses = nullptr;
    // The adapter list the set-up control is built with (nullptr: the kernel's).
    const adapters::AdapterSource *adapters = nullptr;
    // Whether an address is in use (empty: one ICMP echo, 500 ms).
    ravlon::Probe probe;
    // Empties the neighbour cache of the card when the window closes (empty: `ip neigh
    // flush` where permitted).
    std::function<void(const QString &cardAddress)> flushNeighbours;
    // Where the terminals listen: same-segment terminals are reached by broadcast.
    QString broadcastIP = QStringLiteral("255.255.255.255");
    int terminalPort = 9999;
    // The search binds the first free local port from here downward.
    int firstLocalPort = 9999;
    // Time-out of every command.
    int commandTimeoutMs = 3000;
    // AutoSet gives up a step of a terminal after this many time-outs in a row.
    int autoSetMaxTimeouts = 3;
};

class frmRavlon : public QWidget
{
    Q_OBJECT
public:
    // Columns of VSGridDEV.
    enum DevCol {
        colMAC = 0,
        colName = 1,
        colSubName = 2,
        colEdition = 3,
        colDate = 4,
        colPCB = 5,
        colDevIP = 6,
        colNatIP = 7,
        colNatPort = 8,
        colSameSegment = 9,
        colGateWay = 10,
        colNetMask = 11,
        colPCIP = 12,
        colPCPort = 13,
        colRTPCIP = 14,
        colRTPCPort = 15,
        colSpare = 16,
        kDevCols = 17
    };

    // Loads the window (the search starts when the PC has exactly one usable address),
    // with defaultOptions().
    explicit frmRavlon(const psettings::Settings &settings, QWidget *parent = nullptr);
    frmRavlon(const psettings::Settings &settings, const RavlonOptions &options,
              QWidget *parent = nullptr);
    ~frmRavlon() override;

    // What windows made with the first constructor take; a test that opens the window
    // through the main window's menu sets it to keep off the real network (it keeps
    // ownership of the sources it points to).
    static RavlonOptions &defaultOptions();

    // One ICMP echo (500 ms): whether the address answers. False also where no echo can
    // be sent; the matching itself tells that case apart (RavlonOptions::probe).
    bool ping(const QString &address);

    // Controls of the window (named as the objects).
    FlexGrid *VSGridDEV = nullptr;
    uCorvane *Corvane = nullptr;
    QFrame *fraNetCard = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cmbNetCards = nullptr;
    QCheckBox *chkHaveRT = nullptr;
    FlexGrid *vsgDEV = nullptr;
    QLineEdit *txtST = nullptr;
    QPushButton *cmdSearchDEV = nullptr;
    QPushButton *cmdSetAsMyPC = nullptr;
    QPushButton *cmdSetIP = nullptr;
    QPushButton *cmdAutoOneKeySet = nullptr;

    // Window members.
    bool blnSearchRetried = false;
    bool blnTimedOut = false;
    bool blnReadDone = false;
    bool blnSetDone = false;
    bool blnAutoSetRunning = false;

    // The status line's colour.
    QColor statusColor() const;
    // The parameter sheet's fixed columns: 1 (values editable) or 2 (nothing editable).
    int sheetFixedCols() const { return m_sheetFixedCols; }

signals:
    // AutoSet has visited every row.
    void autoSetFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void buildDeviceList();
    void buildNetCardBar();
    void buildSheetAndButtons();
    void connectEvents();

    // Handlers.
    void OnFormLoad();
    void OnFormUnload(bool &cancel);
    void OnCmbNetCardsClick();
    void OnCmdSearchDEVClick();
    void OnCorvaneEventSearchDEV(const QString &strDEV_Name, const QString &strDEV_SubName,
                                 const QString &strDEV_Edition, const QString &strDEV_Date,
                                 const QString &strDEV_PCB);
    void OnCorvaneEventAutoGetHeartBeat(const QString &DEV_Name, const QString &DEV_SubName,
                                        const QString &DEV_Edition, const QString &DEV_Date,
                                        const QString &DEV_PCB, const QString &DEV_GateWay,
                                        const QString &DEV_NetMask, const QString &DEVlocalIP,
                                        int DEVlocalPort, const QString &strPC_IP, int PCLocalPort,
                                        const QString &RTPC_IP, int RTPCLocalPort);
    void OnCorvaneEventDebugMe(const QString &TheMessage);
    void OnCorvaneEventTimer(const QString &vTag);

    void OnVSGridDEVRowColChange();
    void OnVsgDEVBeforeEdit(int row, int col, bool &cancel);
    void OnCorvaneEventGetIP(const QString &strDEV_GateWay, const QString &strDEV_NetMask);
    void OnCorvaneEventGetConnect(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void OnCorvaneEventGetConnectRT(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void OnCmdSetIPClick();
    void OnCorvaneEventSetIP(const QString &strDEV_IP, const QString &strDEV_GateWay,
                             const QString &strDEV_NetMask);
    void OnCorvaneEventSetConnect(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void OnCorvaneEventSetConnectRT(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    // True when the row was saved.
    bool RegisterDevice();
    // The MAC of another registered terminal with the sheet's PC address and port; empty
    // for none.
    QString terminalOnSheetPcPort(const QString &mac) const;
    // True when no other terminal has the sheet's PC address and port, or when the operator
    // saves it all the same. While AutoSet runs nobody is asked: such a port is refused.
    bool pcPortConfirmed(int row);

    // False when the matching gave up (MatchResult::gaveUp).
    bool OnCmdSetAsMyPCClick();
    void OnCmdAutoOneKeySetClick();

    // Runs a handler; nothing escapes into the event loop.
    void guard(const std::function<void()> &f);

    // Helpers.
    void setStatus(const QString &text, const QColor &color);
    void setStatusColor(const QColor &color);
    int currentRow() const;         // 0: none
    void selectRow(int row);        // 0: none
    bool sameSegment(int row);      // writes "False" into an empty column 9 first
    bool hasNoRealTimeChannel(const QString &mac) const;
    int findRow(const QString &mac) const; // 0: none
    void pointAtBroadcast();
    void arm(const QString &tag);
    QString sheet(int row) const;
    void setSheet(int row, const QString &text);
    void setSheetFixedCols(int n);
    QList<ravlon::RegisteredDevice> registeredDevices() const;

    // AutoSet.
    enum class AutoStep { Idle, Reading, Setting };
    void scheduleAutoSetCheck();
    void autoSetCheck();
    void autoSetRead(int row);
    void autoSetSet();
    void autoSetSkip(const QString &why);
    void autoSetFinish();
    void setReadDone();
    void setSetDone();
    void setTimedOut();

    psettings::Settings m_settings;
    RavlonOptions m_opts;
    int m_sheetFixedCols = 1;
    bool m_loaded = false;
    // The card box searched for a change of its entry in this turn of the event loop.
    bool m_cardChangeSearched = false;

    AutoStep m_autoStep = AutoStep::Idle;
    int m_autoRows = 0;
    int m_autoRow = 0;
    int m_autoTimeouts = 0;
    bool m_autoCheckQueued = false;
    bool m_stepSent = false; // a command was armed since the step began
    // Counts as a time-out when a step neither ends nor arms a command for a long while
    // (a handler that failed half-way leaves no timer running).
    QTimer *m_autoWatchdog = nullptr;
};
