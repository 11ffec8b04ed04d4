#pragma once

// The console's main window: the device grid VSGridDEV, one device link control per
// registered terminal (element index = grid row; element 0 is the unused template), the
// command tabs SSTabCtrl with their panels, the hint line txtMsg and the menus.
//
// The panels reach the window only through PanelHost; the window wires the controls'
// events to its handlers and keeps typed pointers to the few panel widgets the handlers
// read and write. Public is only what main.cpp and the tests need: construction,
// activation, closing the program and a read-only view of the control array.
//
// Sources:
//   frmPellix.cpp           load, activation, grid, control array, SendToSelectedDevices
//   frmPellix_layout.cpp    window layout, resize rules, menus, window switches
//   frmPellix_results.cpp   result display of the controls' answers
//   frmPellix_uploads.cpp, frmPellix_realtime.cpp, frmPellix_errors.cpp,
//   frmPellix_cardtest.cpp  the other event handlers
//   *Panel.cpp, DevicePanels.cpp   the command panels on the tabs

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

#include "console/main_window/PanelHost.h"
#include "console/widgets/FlexGrid.h"
#include "console/widgets/Inputs.h"
#include "platform/Settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTimer;
class uTandrel;
class UploadBatch;

namespace evh {
struct RTAnswer;
}

class BlacklistPanel;
class CardPanel;
class CustomerPanel;
class DeviceControlPanel;
class PosPanel;
class PublishPanel;
class RealtimePanel;
class SectorToolsPanel;

class frmPellix : public QMainWindow, public PanelHost
{
    Q_OBJECT
public:
    // Columns of VSGridDEV.
    enum GridCol {
        colMAC = 0,
        colIP = 1,
        colPort = 2,
        colPCPort = 3,
        colOnline = 4,
        colMessage = 5,
        colTestStart = 6,
        colSelect = 7,
        colTestCard = 8,
        colUnused = 9,
        kGridCols = 10
    };
    static constexpr const char *kPortErrorText =
        "端口错误：请点击【搜索设备】菜单，然后更改此设备的[PC端口]参数！";
    // A row left unbound because the open-file limit (%1) holds no more sockets.
    static constexpr const char *kNoHandleText =
        "端口未绑定：系统允许打开的文件数已用尽（上限%1），请提高打开文件数上限后重新启动程序。";

    // Runs the load (opens the database in the settings' data folder). Activation runs when
    // the window is first shown, when it becomes the program's active window again after
    // another of its windows, or by calling OnFormActivate().
    explicit frmPellix(const psettings::Settings &settings, QWidget *parent = nullptr);
    ~frmPellix() override;

    // Rebuilds the device grid and the control array from App_Device and resets the panels'
    // inputs.
    void OnFormActivate();

    // Ends the program the way the operator's closing of the main window does (relay test
    // stopped, analysis window closed, event loop left), whichever window is open; a
    // set-up window that closes afterwards brings no main window back.
    static void closeProgram();

    // The control array, read only: element `index` (index = grid row; 0 is the template),
    // nullptr outside the array, and the number of elements, the template included.
    uTandrel *tandrel(int index) const;
    int tandrelCount() const { return int(Tandrel.size()); }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- PanelHost ----------------------------------------------------------------------
    int SendToSelectedDevices(const std::function<void(uTandrel &)> &send,
                              const SendOptions &options = {}) override;
    const psettings::Settings &settings() const override { return m_settings; }
    void showHint(const QString &text) override;
    bool guard(const std::function<void()> &f, int row = -1) override;
    std::optional<int> numberField(QLineEdit *field,
                                   inputs::Range range = inputs::kInt32Range) override;
    // Runs f; why it failed, in the window's language, or nothing when it did not.
    static std::optional<QString> failureOf(const std::function<void()> &f);

    // ---- the device grid's rows -----------------------------------------------------------
    // Result of an answer: message cell blue, "在线", text.
    void showRowResult(int row, const QString &text);
    // Only the message text (error messages: colour and online state unchanged).
    void showRowMessage(int row, const QString &text);

    // ---- load, activation, grid (start-up) --------------------------------------------
    void OnFormLoad();
    void OnVSGridDEVDblClick();
    void resetPanelInputs();
    void unloadElements();
    void onFocusWindowChanged();

    // ---- layout, menus and the other windows -----------------------------------------------
    void buildLayout();
    void buildDeviceGrid(QWidget *central);
    QWidget *buildCardsPage();
    QWidget *buildRealtimePage();
    QWidget *buildSystemPage();
    void buildCommandTabs();
    void buildMenus();
    // Mouse moves over Tab3's own surface (its tab bar and the bare page backgrounds).
    void wireTab3MouseMove();
    void OnTab3MouseMove();
    void OnFormResize();
    void OnMenuSearchDEVClick();
    void OnMenuDelDEVClick();
    void OnMenuDelALLDEVClick();
    void OnCmdDataAnalyseClick();

    // ---- the controls' events ---------------------------------------------------------------
    void wireEvents(uTandrel *ctl, int index);
    void wireEventsResults(uTandrel *ctl, int index);
    // Connects a control event to a handler taking the element index first; the handler
    // runs inside guard().
    template <typename... SArgs, typename... HArgs>
    void onEvent(uTandrel *ctl, void (uTandrel::*signal)(SArgs...), int index,
                 void (frmPellix::*handler)(int, HArgs...));

    // ---- result display (answers of the controls) --------------------------------------
    void OnTandrelEventDebugMe(int index, const QString &TheMessage);
    void OnTandrelEventP2PGetTime(int index, const QString &TimeNow);
    void OnTandrelEventP2PSetTime(int index, const QString &DateTime);
    void OnTandrelEventP2PChangeUserPW(int index);
    void OnTandrelEventP2PSetReAutoStatus(int index);
    void OnTandrelEventP2PClearRecords(int index);
    void OnTandrelEventP2PSetRecordTheNo(int index, int RecordIndex);
    void OnTandrelEventP2PClearCards(int index);
    void OnTandrelEventP2PDelTimesAtChannelNo(int index, int ChannelNo, int TimesIndex);
    void OnTandrelEventP2PBeep(int index, int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts);
    void OnTandrelEventP2PClearCardSysInfor(int index, int ChannelNo);
    void OnTandrelEventP2PClearPosNumberList(int index, int ListBlock);
    void OnTandrelEventP2PSetNameInfor(int index);
    void OnTandrelEventP2PDisplayInfor(int index);
    void OnTandrelEventP2PSetPassWord(int index);
    void OnTandrelEventP2PFormatDEV(int index);
    void OnTandrelEventP2PResetDEV(int index);
    void OnTandrelEventP2PGetRecordCounts(int index, int RecordCounts);
    void OnTandrelEventP2PGetNewRecordCounts(int index, int NewRecordCounts);
    void OnTandrelEventP2PGetCardCounts(int index, int CardsCounts);
    void OnTandrelEventP2PDelTheCard(int index, int CardID);
    void OnTandrelEventP2PSetCardedInterval(int index, int Interval);
    void OnTandrelEventP2PSetChannelRelay(int index, int ChannelNo, int Status, int AutoDelay);
    void OnTandrelEventP2PSetChannelWorkMode(int index, int ChannelNo, int WorkMode, int AutoDelay);
    void OnTandrelEventP2PGetChannelWorkMode(int index, int ChannelNo, int WorkMode, int AutoDelay);
    void OnTandrelEventP2PGetChannelAD(int index, int ChannelNo, int sysReserved, int ValueAD);
    void OnTandrelEventP2PAddTimesToChannelNo(int index, int ChannelNo, int TimesIndex,
                                              const QString &OneTimes);
    void OnTandrelEventP2PGetTimesAtChannelNo(int index, int ChannelNo, int TimesIndex,
                                              const QString &OneTimes);
    void OnTandrelEventP2PAddCardListToChannelNo(int index, int ChannelNo, int CardID, int ListLen);
    void OnTandrelEventP2PAddCardsBlocksBitList(int index, int BlocksLen, int BlockNo,
                                                const QString &Purviews);
    void OnTandrelEventP2PSetCardLife(int index, int CardID, const QString &strDateTimeB,
                                      const QString &strDateTimeE, int IndexLife);
    void OnTandrelEventP2PSetCardLifeBolto(int index, int CardID, const QString &strDateTimeB,
                                           const QString &strDateTimeE);
    void OnTandrelEventP2PSetAutoParameter(int index, int SaveRecordCtrl, int AutoCardedInterval,
                                           int AutoSTInterval, int AutoCardFanData);
    void OnTandrelEventP2PSetPosWorkMode(int index, int WorkMode);
    void OnTandrelEventP2PSetPosCardClass(int index, const QString &CardClass);
    void OnTandrelEventP2PSetPosLimitInCard(int index, const QString &LimitInCard);
    void OnTandrelEventP2PSetPosTimesPrice(int index, int PosTimePriceA, int PosTimePriceB,
                                           int PosTimePriceC, int PosTimePriceD);
    void OnTandrelEventP2PSetPosParameter(int index, int PayMax, int TodayAllPayMax,
                                          int sysReserved2, int sysReserved3);
    void OnTandrelEventP2PSetPosNumberNamePrice(int index, int Number, int Price,
                                                const QString &TheName);
    void OnTandrelEventP2PSetPosTimeCardClassParameter(int index, int PosTimesIndex,
                                                       const QString &DisplayName,
                                                       const QString &PosTimesOne,
                                                       const QList<int> &CardClassPrice,
                                                       const QList<int> &CardClassPrice2);
    void OnTandrelEventP2PSetPosParameterNew(int index, int PosSelfOrSubsidy, int CheckPosLife,
                                             int CheckPosPW, int sysReserved1, int PayMax,
                                             int TodayAllPayCountsMax, int CardedInterval,
                                             const QList<int> &CardClassTodayAllPayMax);
    void OnTandrelEventP2PSetPosSubsidyParameter(int index, int Subsidy2Self, int SubsidySector,
                                                 int SubsidyDay, int SubsidyDayCLS, int PayMax,
                                                 int TodayAllPayMax, int CardedInterval,
                                                 const QList<int> &CardClassSubsidyMoney);
    void OnTandrelEventP2PSetCardSysInfor(int index, int ChannelNo, int MyAddress, int SYS_Version,
                                          int SYS_AppType, int SYS_UserFanNo, int V3_AppFanNo,
                                          int AddressFixed);
    void OnTandrelEventP2PSetCardFanKey(int index, int ChannelNo, int FanNo, const QString &strKey,
                                        int wEEPROM);
    void OnTandrelEventP2PSetCardFanData(int index, int ChannelNo, int CardID, int FanNo, int KeyAB);
    void OnTandrelEventP2PGetCardFanData(int index, int ChannelNo, int CardID, int FanNo, int KeyAB,
                                         const QString &strFanData);
    void OnTandrelEventP2PTTLSR(int index, int ChannelNo, int ReceiveLen,
                                const QByteArray &ReceiveData);
    void OnTandrelEventP2PGetDeviceST(int index, const QString &ST);
    void OnTandrelEventP2PGetCommST(int index, const QString &ST, const QString &ErrST);
    void OnTandrelEventP2PSetDeviceMAC(int index, const QString &strMAC);
    void OnTandrelEventP2PEraseFLASHFAN(int index, int FLASHBeginFAN, int FLASHEndFAN);
    void OnTandrelEventP2PGetFLASHData(int index, int FLASHAddress, int FLASHDtatLen,
                                       const QString &FLASHDatas);
    void OnTandrelEventP2PSetFLASHData(int index, int FLASHAddress, int FLASHDtatLen);
    void OnTandrelEventP2PGetFRAMData(int index, int FRAMAddress, int FRAMDtatLen,
                                      const QString &FRAMDatas);
    void OnTandrelEventP2PSetFRAMData(int index, int FRAMAddress, int FRAMDtatLen);

    // ---- events: uploads ----
    void wireEventsUploads(uTandrel *ctl, int index);
    void OnTandrelEventP2PAutoGetAccessRecord(int index, int ChannelNo, int CardID,
                                              const QString &DateTime, int CardST,
                                              int RecordIndex, int RecordNo);
    void OnTandrelEventP2PAutoGetPosRecord(int index, int ChannelNo, int CardID,
                                           const QString &DateTime, int CardST, int Account,
                                           int PosPay, int PosNo, int OperateID, int RecordIndex,
                                           int RecordNo);
    void OnTandrelEventP2PAutoGetPosTimesRecord(int index, int ChannelNo, int CardID,
                                                const QString &DateTime, int CardST,
                                                const QString &DateTimeE, int PosTimesPay,
                                                int PosNo, int OperateID, int RecordIndex,
                                                int RecordNo);
    void OnTandrelEventP2PAutoGetHeartBeat(int index, int ST1, int ST2, int NewRecords,
                                           const QString &DateTime);
    void OnTandrelEventP2PAutoGetStatus(int index, int ST1, int ST2, int ST3, int ST4,
                                        const QString &DateTime);
    void OnTandrelEventP2PAutoMCCard(int index, int ChannelNo, const QString &CardID,
                                     const QString &DateTime);
    // Whether the datagram being handled came from the row's registered terminal: the row
    // has an address, the sender's address is that one (any port) and the frame's MAC is
    // the row's. A row without an address has no registered terminal.
    bool senderIsRegistered(int index) const;
    // The same for uploads, heartbeats, reports and requests, which are served only then.
    // A refusal is only noted (no box): on the row whose address and MAC the sender has,
    // when another row has them (its terminal reports to this row's PC port), else on this
    // row. A forged upload must not be stored, nor answered: the answer would make the
    // registered terminal drop a record of its own.
    bool fromRegisteredTerminal(int index);
    // The row other than index whose address and MAC are these; 0 for none.
    int registeredRowOf(int index, const QString &ip, const QString &mac);
    // Who sent the datagram being handled, as the element reads it back.
    struct Sender
    {
        QString ip;
        QVariant port;
        QString mac;
    };
    static Sender senderOf(const uTandrel &ctl);
    // Every answer to a terminal goes through here: sent through the address and port the
    // sender's datagram came from, addressed to its MAC; where the element's commands go,
    // and the MAC they address, stay as they were.
    static void answerTo(uTandrel &ctl, const Sender &sender,
                         const std::function<void(uTandrel &)> &send);
    // Queues the frame being handled for UDPReceive; once the group it joins has committed,
    // it is acknowledged to its sender. A frame that cannot be stored is not acknowledged.
    bool storeAndAcknowledge(int index, int RecordIndex);
    // A row whose record was not stored says so (red) until a store for the row succeeds;
    // the uploads and reports of its terminal leave that message in place.
    void keepStoreFailureShown(int row);
    QHash<int, QString> m_storeFailures; // row -> its store failure message
    // The element acknowledges a status report itself, once its handler has returned, to
    // the MAC it then holds: an empty MAC sends nothing. The row's MAC is put back once
    // the datagram has been handled (afterDatagram).
    void withholdStatusAcknowledgement(int index);
    void afterDatagram(int index);
    QHash<int, QString> m_macAfterDatagram; // element index -> MAC its commands address
    QMultiHash<QString, int> m_rowsByMac;   // upper-case MAC -> grid rows; built when needed
    bool m_rowsByMacBuilt = false;
    // ---- end: uploads ----

    // ---- events: realtime ----
    void wireEventsRealtime(uTandrel *ctl, int index);
    void OnTandrelEventP2PAutoAskDelay(int index, int ChannelNo, int CardID,
                                       const QString &DateTime, int CardSN, int DelayMintues);
    void OnTandrelEventP2PAutoGetCarded(int index, int ChannelNo, int CardID,
                                        const QString &DateTime, int CardST, int CardVx,
                                        int CardSN, const QString &FanData);
    void OnTandrelEventP2PAutoGetPosRT(int index, int ChannelNo, int CardID,
                                       const QString &DateTime, int CardST, int Account,
                                       int PosPay, int PosNo, int OperateID, int RecordIndex,
                                       int RecordNo, int PosRTOK);
    // Validity-seconds check, date pickers and start of the window shown; returns now.
    qint64 startValidityWindow();
    // The three output-channel boxes chkJDNo, each ticked or not.
    std::array<bool, 3> outputChannelsTicked() const;
    void showValidityEnd(const std::optional<qint32> &end);
    // The answer a to the request being handled, sent to its sender (answerTo).
    static void sendAnswer(uTandrel &ctl, const evh::RTAnswer &a, int ChannelNo, int CardID,
                           const QString &DateTime, const QString &pw1, const QString &pw2,
                           const QString &infor);
    // The last payment request handled (one for the window), to drop a repeat.
    struct LastPayment
    {
        int index = 0;
        int recordIndex = 0;
        int recordNo = 0;
        int cardID = 0;
        QString dateTime;
        bool operator==(const LastPayment &) const = default;
    };
    LastPayment m_lastPayment;
    // ---- end: realtime ----

    // ---- events: errors ----
    void wireEventsErrors(uTandrel *ctl, int index);
    void OnTandrelEventError(int index, int ErrNumber, const QString &strErrName,
                             const QString &strErrST, const QString &Description);
    // ---- end: errors ----

    // ---- events: cardtest ----
    void wireEventsCardtest(uTandrel *ctl, int index);
    void OnTandrelEventP2PAddCardToChannelNo(int index, int ChannelNo, int CardID,
                                             const QString &PurviewTimes, int Purview);
    void OnTandrelEventP2PEditCardAtChannelNo(int index, int ChannelNo, int CardID,
                                              const QString &PurviewTimes, int Purview);
    void OnTandrelEventP2PGetCardAtChannelNo(int index, int ChannelNo, int CardID,
                                             const QString &PurviewTimes, int Purview);
    void OnTandrelEventP2PAddCardToAllChannel(int index, int CardID,
                                              const QString &AllPurviewTimes, int AllPurviews);
    void OnTandrelEventP2PEditCardToAllChannel(int index, int CardID,
                                               const QString &AllPurviewTimes, int AllPurviews);
    void OnTandrelEventP2PEditCardToAllChannelVemra(int index, int CardID, const QString &TheName,
                                                    const QString &TheOneLife, int AllPurviews);
    void OnTandrelEventP2PGetCardAtAllChannel(int index, int CardID,
                                              const QString &AllPurviewTimes, int AllPurviews);
    void OnTandrelEventP2PAddCardsBlockToAllChannel(int index, const QList<int> &CardID,
                                                    const QStringList &AllPurviewTimes,
                                                    const QList<int> &AllPurviews);
    void OnTandrelEventP2PEditCardsBlockToAllChannel(int index, const QList<int> &CardID,
                                                     const QStringList &AllPurviewTimes,
                                                     const QList<int> &AllPurviews);
    void OnTandrelEventTimer(int index, const QString &vTag);
    // Answer steps: timer off, row shows the answer.
    void cardAnswerShow(int index, const QString &text);
    // Elapsed time, the row's test card advanced and shown, optionally a random card; true
    // when the test goes on (card: the card to send, when the row holds a number).
    bool cardAnswerAdvance(int index, qint32 step, bool mayRandom, std::optional<qint32> &card);
    // Tag and timer armed, then the command on the row's element.
    void cardAnswerResend(int index, const QString &tag,
                          const std::function<void(uTandrel &)> &send);
    // A single-card answer's test step: advance; when the test goes on, the next card is
    // sent under the retry tag of method and tagParts(card).
    void cardAnswerNext(int index, bool mayRandom, const QString &method,
                        const std::function<QStringList(qint32 card)> &tagParts,
                        const std::function<void(uTandrel &, qint32 card)> &send);
    void cardBlockAnswer(int index, bool add, const QList<int> &CardID,
                         const QStringList &AllPurviewTimes, const QList<int> &AllPurviews);
    // ---- end: cardtest ----


    // ---- widgets (objectName = member name) --------------------------------------------
    FlexGrid *VSGridDEV = nullptr;
    QTabWidget *SSTabCtrl = nullptr;
    QTabWidget *Tab3 = nullptr; // inner tabs of the page "卡片权限"
    QLineEdit *txtMsg = nullptr;
    QAction *menuSearchDEV = nullptr;
    QMenu *mDEL = nullptr;
    QAction *menuDelDEV = nullptr;
    QAction *menuDelALLDEV = nullptr;

    // Caption stored with the window; the load appends " v" and the version.
    static constexpr const char *kCaption = "Norvex ActiveX DEMO";
    static constexpr const char *kUnregisteredSenderText =
        "已忽略未登记来源的数据（来源IP=%1，MAC=%2）";
    static constexpr const char *kNoAddressText =
        "此设备未登记IP地址，已忽略收到的数据（来源IP=%1，MAC=%2）：请点击【搜索设备】菜单，"
        "选中此设备后点击【更改设备的网络参数】进行登记！";
    static constexpr const char *kOtherRowPortText =
        "此设备的数据发到了第%1行设备的PC端口%2，未被接收：请点击【搜索设备】菜单，"
        "然后更改此设备的[PC端口]参数！";

    // The panels whose widgets the activation and the device-event handlers read and write.
    struct Panels
    {
        CardPanel *card = nullptr;               // "标准版"
        BlacklistPanel *blacklist = nullptr;     // "BIT位流水号版"
        CustomerPanel *customer = nullptr;       // "Vemra专用"
        RealtimePanel *realtime = nullptr;       // "实时上报"
        SectorToolsPanel *sectorTools = nullptr; // "实时上报", the card-sector tools
        PosPanel *pos = nullptr;                 // "消费设置"
        PublishPanel *publish = nullptr;         // "信息发布"
        DeviceControlPanel *device = nullptr;    // "设备控制与设置"
    };
    Panels m_p;

    psettings::Settings m_settings;
    QList<uTandrel *> Tandrel; // [0] is the template
    UploadBatch *m_uploads = nullptr; // uploads stored per pass of the event loop
    QPointer<QWidget> m_analyse; // the frmDataAnalyse
    bool m_activatePending = true;
    bool m_startedUp = false; // shown once
    bool m_swapping = false;
    bool m_inResize = false;
};


// ---- template definitions ----

#include "link/uTandrel.h"

template <typename... SArgs, typename... HArgs>
void frmPellix::onEvent(uTandrel *ctl, void (uTandrel::*signal)(SArgs...), int index,
                        void (frmPellix::*handler)(int, HArgs...))
{
    connect(ctl, signal, this, [this, index, handler](SArgs... args) {
        guard([&] { (this->*handler)(index, args...); }, index);
    });
}
