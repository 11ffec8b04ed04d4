#pragma once

// The device link control: one per terminal. It binds a UDP socket, frames and sends the
// terminals' requests, checks, splits and dispatches every datagram that arrives and
// raises the matching event, and offers a timer to its host.
//
// Hosts use it through Qt's meta-object system: members are Q_PROPERTY / Q_INVOKABLE
// under their interface names, events are signals (delivered directly, on the event
// loop's thread), and the dispatch numbers are in uTandrelDispatch.h.
//
// Call errors: a member that cannot carry out a call throws CallError before anything is
// sent; callers (the dispatch invoke, the console's handlers) catch it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/CallError.h"
#include "protocol/Encoders.h"

class QTimer;
class UdpSocket;

class uTandrel : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ProgID", "Tandrel.uTandrel")

    Q_PROPERTY(bool DebugMe MEMBER DebugMe)
    Q_PROPERTY(QString Ex0Tag MEMBER Ex0Tag)
    Q_PROPERTY(QString Ex1Tag MEMBER Ex1Tag)
    Q_PROPERTY(QString Ex2Tag MEMBER Ex2Tag)
    Q_PROPERTY(QString Ex3Tag MEMBER Ex3Tag)
    Q_PROPERTY(QString Ex4Tag MEMBER Ex4Tag)
    Q_PROPERTY(QString Ex5Tag MEMBER Ex5Tag)
    Q_PROPERTY(QString Ex6Tag MEMBER Ex6Tag)
    Q_PROPERTY(QString Ex7Tag MEMBER Ex7Tag)
    Q_PROPERTY(QString Ex8Tag MEMBER Ex8Tag)
    Q_PROPERTY(QString Ex9Tag MEMBER Ex9Tag)
    Q_PROPERTY(QVariant TimerEnable READ TimerEnable WRITE setTimerEnable)
    Q_PROPERTY(QString TimerTag READ TimerTag WRITE setTimerTag)
    Q_PROPERTY(int GotRecordCounts READ GotRecordCounts WRITE setGotRecordCounts)
    Q_PROPERTY(int TotalRecordCounts READ TotalRecordCounts WRITE setTotalRecordCounts)
    // Written by hosts; reading it back is a convenience outside the interface.
    Q_PROPERTY(int TimerInterval READ TimerInterval WRITE setTimerInterval)
    Q_PROPERTY(QVariant sockUDPData READ sockUDPData)
    Q_PROPERTY(QString sockLocalIP READ sockLocalIP)
    Q_PROPERTY(QVariant sockLocalPort READ sockLocalPort)
    Q_PROPERTY(QVariant sockRemotePort READ sockRemotePort WRITE setSockRemotePort)
    Q_PROPERTY(QVariant sockRemoteIP READ sockRemoteIP WRITE setSockRemoteIP)
    Q_PROPERTY(QVariant sockRemoteMAC READ sockRemoteMAC WRITE setSockRemoteMAC)

public:
    explicit uTandrel(QObject *parent = nullptr);
    ~uTandrel() override;

    // ---- public fields of the interface ----
    bool DebugMe = false;
    QString Ex0Tag, Ex1Tag, Ex2Tag, Ex3Tag, Ex4Tag, Ex5Tag, Ex6Tag, Ex7Tag, Ex8Tag, Ex9Tag;

    // ---- shell: socket, timer, properties ----
    QVariant TimerEnable() const;
    void setTimerEnable(const QVariant &value);      // CallError when not a Boolean
    QString TimerTag() const { return m_timerTag; }
    void setTimerTag(const QString &tag) { m_timerTag = tag; }
    int GotRecordCounts() const { return m_gotRecordCounts; }
    void setGotRecordCounts(int) { m_gotRecordCounts = 0; }     // any write resets it
    int TotalRecordCounts() const { return m_totalRecordCounts; }
    void setTotalRecordCounts(int) { m_totalRecordCounts = 0; } // any write resets it
    int TimerInterval() const { return m_timerInterval; }
    void setTimerInterval(int milliseconds);          // CallError when negative
    QVariant sockUDPData() const;
    QString sockLocalIP() const;
    QVariant sockLocalPort() const;
    QVariant sockRemotePort() const { return m_storedRemotePort; }
    void setSockRemotePort(const QVariant &value);    // CallError when not a port number
    QVariant sockRemoteIP() const { return m_storedRemoteIP; }
    void setSockRemoteIP(const QVariant &value);
    QVariant sockRemoteMAC() const { return strLastMAC; }
    void setSockRemoteMAC(const QVariant &value);

    // True when the socket is bound to that local port and IPv4 address; false on any
    // failure, with no event.
    Q_INVOKABLE bool sockBinds(int vPC_P2PLocalPort, const QString &vPC_LocatIP);
    // Closes the socket; a failure is a CallError.
    Q_INVOKABLE QVariant sockBindsClose();
    // Dotted IPv4 text to four bytes in outIP (which must have indexes 0-3, else
    // CallError IndexOutOfRange); false for any format fault.
    Q_INVOKABLE bool CheckIPFormat(const QString &strIP, QByteArray &outIP);

    // ---- commands: clock, channel and device control ----
    Q_INVOKABLE QString DEVP2P_GetTime();
    Q_INVOKABLE QString DEVP2P_SetTime(const QString &strDateTime);
    Q_INVOKABLE QString DEVP2P_SetChannelWorkMode(int ChannelNo, int WorkMode, int AutoDelay);
    Q_INVOKABLE QString DEVP2P_GetChannelWorkMode(int ChannelNo);
    Q_INVOKABLE QString DEVP2P_SetChannelRelay(int ChannelNo, int Status, int AutoDelay);
    Q_INVOKABLE QString DEVP2P_GetChannelAD(int ChannelNo);
    Q_INVOKABLE QString DEVP2P_SetAutoParameterQuenn(int SaveRecordCtrl, int AutoCardedInterval,
                                                     int AutoSTInterval, int sysReserved1);
    Q_INVOKABLE QString DEVP2P_SetAutoParameter(int SaveRecordCtrl, int AutoHeartBeatInterval,
                                                int AutoSTInterval, int AutoCaedFanData);
    Q_INVOKABLE QString DEVP2P_DisplayInfor(int RePaly, int Clear, int BackLED, int Row, int Col,
                                            int Interval, const QString &strInfor);
    Q_INVOKABLE QString DEVP2P_SetNameInfor(int sysReserved1, int sysReserved2, int sysReserved3,
                                            int sysReserved4, int sysReserved5, int sysReserved6,
                                            const QString &strInfor);
    Q_INVOKABLE QString DEVP2P_SetCardedInterval(int Interval);
    Q_INVOKABLE QString DEVP2P_SetChannelPW(int ChannelNo, const QString &PassWord);
    Q_INVOKABLE QString DEVP2P_SetPassWord(const QString &PassWord);
    Q_INVOKABLE QString DEVP2P_SetReAutoStatus();
    Q_INVOKABLE QString DEVP2P_Beep(int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts);
    Q_INVOKABLE QString DEVP2P_TTLSR(int ChannelNo, int ReceiveLen, int ReceiveTimout, int SendLen,
                                     const QByteArray &SendData);
    // NewUserPW: eight hexadecimal pairs separated by blanks; enciphered with the cipher
    // library's SysCommDes (a CallError when the library or its key is not available).
    Q_INVOKABLE QString DEVP2P_ChangeUserPW(const QString &NewUserPW);
    // ---- end: clock, channel and device control ----

    // ---- commands: acknowledgements and real-time answers ----
    // Addressed to the last sender (lastMac), with no emptiness test.
    Q_INVOKABLE QString DEVP2P_GetHeartBeatOK(const QString &strData);
    Q_INVOKABLE QString DEVP2P_AutoGetPosRecordOK(int RecordIndex);
    Q_INVOKABLE QString DEVP2P_PosACK(int ChannelNo, int CardID, const QString &strDateTime,
                                      int Account, int PosPay, int Relay, int Beep, int BeepDelay,
                                      int BeepCount, int Interval, const QString &strInfor);
    // Addressed to strRemoteMAC.
    Q_INVOKABLE QString DEVP2P_Vemra_RTACK(int ChannelNo, int CardID, const QString &strDateTime,
                                           int Account, int PosPay, int Relay, int Beep,
                                           int BeepDelay, int BeepCount, int Interval,
                                           const QString &strInfor);
    Q_INVOKABLE QString DEVP2P_Vemra_RTACK_ByPW(int ChannelNo, int CardID,
                                                const QString &strDateTime, int Account, int PosPay,
                                                int Relay, int Beep, int BeepDelay, int BeepCount,
                                                int Interval, const QString &strPassWord1,
                                                const QString &strPassWord2,
                                                const QString &strInfor);
    // ---- end: acknowledgements and real-time answers ----

    // ---- commands: records ----
    Q_INVOKABLE QString DEVP2P_GetRecordCounts();
    Q_INVOKABLE QString DEVP2P_GetNewRecordCounts();
    Q_INVOKABLE QString DEVP2P_GetRecordTheNo(int RecordIndex);
    Q_INVOKABLE QString DEVP2P_GetRecord();
    Q_INVOKABLE QString DEVP2P_ClearRecords();
    Q_INVOKABLE QString DEVP2P_GetRecordsBlock();
    Q_INVOKABLE QString DEVP2P_SetRecordTheNo(int RecordIndex);
    // ---- end: records ----

    // ---- commands: single-channel cards ----
    Q_INVOKABLE QString DEVP2P_GetCardCounts();
    // PurviewTimes: the time-range byte as a decimal number when adding, as hexadecimal
    // digits when editing (as the reply events report it).
    Q_INVOKABLE QString DEVP2P_AddCardToChannelNo(int ChannelNo, int CardID,
                                                  const QString &PurviewTimes, int Purview);
    Q_INVOKABLE QString DEVP2P_EditCardAtChannelNo(int ChannelNo, int CardID,
                                                   const QString &PurviewTimes, int Purview);
    Q_INVOKABLE QString DEVP2P_GetCardAtChannelNo(int ChannelNo, int CardID);
    Q_INVOKABLE QString DEVP2P_ClearCards();
    Q_INVOKABLE QString DEVP2P_SetCardLife(int CardID, const QString &strDateTimeB,
                                           const QString &strDateTimeE, int IndexLife);
    Q_INVOKABLE QString DEVP2P_SetCardLifeBolto(int CardID, const QString &strDateTimeB,
                                                const QString &strDateTimeE);
    Q_INVOKABLE QString DEVP2P_DelTheCard(int CardID);
    // ---- end: single-channel cards ----

    // ---- commands: all-channel and block cards ----
    // The block methods read elements 0 to 4 of their arrays; a shorter array is a
    // CallError (index out of range). The two Vemra-form edits set vemraMode(),
    // DEVP2P_EditCardToAllChannel clears it; it chooses how replies 57, 62 and 67 are read.
    Q_INVOKABLE QString DEVP2P_AddCardsBlockToAllChannel(const QList<int> &CardID,
                                                         const QStringList &AllPurviewTimes,
                                                         const QList<int> &AllPurviews);
    Q_INVOKABLE QString DEVP2P_EditCardsBlockToAllChannel(const QList<int> &CardID,
                                                          const QStringList &AllPurviewTimes,
                                                          const QList<int> &AllPurviews);
    Q_INVOKABLE QString DEVP2P_AddCardWithName(int CardID, const QString &TheName, int ThePurview);
    Q_INVOKABLE QString DEVP2P_AddCardToAllChannel(int CardID, const QString &AllPurviewTimes,
                                                   int AllPurviews);
    Q_INVOKABLE QString DEVP2P_EditCardToAllChannel(int CardID, const QString &AllPurviewTimes,
                                                    int AllPurviews);
    Q_INVOKABLE QString DEVP2P_EditCardToAllChannelVemra(int CardID, const QString &strName,
                                                         const QString &TheOneLife,
                                                         int AllPurviews);
    Q_INVOKABLE QString DEVP2P_GetCardAtAllChannel(int CardID);
    Q_INVOKABLE QString DEVP2P_AddCardListToChannelNo(int ChannelNo, int CardID, int ListLen,
                                                      const QString &Purviews);
    Q_INVOKABLE QString DEVP2P_AddCardsBlocksBitList(int BlocksLen, int BlockNo,
                                                     const QString &Purviews);
    Q_INVOKABLE QString DEVP2P_EditCardsBlockToAllChannelVemra(const QList<int> &CardID,
                                                               const QStringList &strName,
                                                               const QStringList &AllTheOneLife,
                                                               const QList<int> &SignDelete);
    // ---- end: all-channel and block cards ----

    // ---- commands: time zones and holidays ----
    // The three channel methods hand their text back in a variant.
    Q_INVOKABLE QVariant DEVP2P_AddTimesToChannelNo(int ChannelNo, int TimesIndex,
                                                    const QString &OneTimes);
    Q_INVOKABLE QVariant DEVP2P_GetTimesAtChannelNo(int ChannelNo, int TimesIndex);
    Q_INVOKABLE QVariant DEVP2P_DelTheTimesAtChannelNo(int ChannelNo, int TimesIndex);
    Q_INVOKABLE QString DEVP2P_SetTimesRange(int TimesIndex, const QString &Times64);
    Q_INVOKABLE QString DEVP2P_SetTimesGroup(int GroupIndex, const QString &TimesGroup8x8);
    Q_INVOKABLE QString DEVP2P_SetHolidays(int HolidayIndex, const QString &Holidays64);
    // ---- end: time zones and holidays ----

    // ---- commands: POS parameters ----
    // Per-class arrays are read at indexes 0 to 7 (card class k at k).
    Q_INVOKABLE QString DEVP2P_SetPosWorkMode(int WorkMode);
    Q_INVOKABLE QString DEVP2P_SetPosCardClass(int lngCardClass);
    Q_INVOKABLE QString DEVP2P_SetPosLimitInCard(const QString &strLimitInCard);
    Q_INVOKABLE QString DEVP2P_SetPosParameter(int PayMax, int TodayAllPayMax, int sysReserved2,
                                               int sysReserved3);
    Q_INVOKABLE QString DEVP2P_SetPosTimesPrice(int PosTimePriceA, int PosTimePriceB,
                                                int PosTimePriceC, int PosTimePriceD);
    Q_INVOKABLE QString DEVP2P_SetPosNumberNamePrice(int Number, int Price, const QString &strName);
    Q_INVOKABLE QString DEVP2P_ClearPosNumberList(int ListBlock);
    Q_INVOKABLE QString DEVP2P_SetPosSubsidyParameter(int Subsidy2Self, int SubsidySector,
                                                      int SubsidyDay, int SubsidyDayCLS, int PayMax,
                                                      int TodayAllPayMax, int CardedInterval,
                                                      const QList<int> &CardClassSubsidyMoney);
    Q_INVOKABLE QString DEVP2P_SetPosParameterNew(int PosSelfOrSubsidy, int CheckPosLife,
                                                  int CheckPosPW, int sysReserved1, int PayMax,
                                                  int TodayAllPayCountsMax, int CardedInterval,
                                                  const QList<int> &CardClassTodayAllPayMax);
    Q_INVOKABLE QString DEVP2P_SetPosTimeCardClassParameter(int PosTimesIndex,
                                                            const QString &DisplayName,
                                                            const QString &PosTimesOne,
                                                            const QList<int> &CardClassPrice,
                                                            const QList<int> &CardClassPrice2);
    // ---- end: POS parameters ----

    // ---- commands: card sectors ----
    Q_INVOKABLE QString DEVP2P_SetCardFanKey(int ChannelNo, int FanNo, const QString &strKey,
                                             int wEEPROM);
    Q_INVOKABLE QString DEVP2P_GetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB);
    Q_INVOKABLE QString DEVP2P_SetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB,
                                              const QString &strFanData);
    Q_INVOKABLE QString DEVP2P_SetCardSysInfor(int ChannelNo, int MyAddress, int SYS_Version,
                                               int SYS_AppType, int SYS_UserFanNo,
                                               int V3_AppFanNo, int AddressFixed);
    Q_INVOKABLE QString DEVP2P_ClearCardSysInfor(int ChannelNo);
    // ---- end: card sectors ----

    // ---- commands: service and memory ----
    // No emptiness test of the target: an empty MAC fails the call.
    Q_INVOKABLE QString DEVP2P_FormatDEV();
    Q_INVOKABLE QString DEVP2P_ResetDEV();
    // Init equal to the factory trigger setting sends the factory guard; datalen of the
    // writes must not be negative and strDatas must hold datalen bytes.
    Q_INVOKABLE QString DEVP2P_GetFRAMData(int Init, int Address, int datalen);
    Q_INVOKABLE QString DEVP2P_SetFRAMData(int Init, int Address, int datalen,
                                           const QString &strDatas);
    Q_INVOKABLE QString DEVP2P_EraseFLASHFAN(int Init, int BeginFAN, int EndFAN);
    Q_INVOKABLE QString DEVP2P_GetFLASHData(int Init, int Address, int datalen);
    Q_INVOKABLE QString DEVP2P_SetFLASHData(int Init, int Address, int datalen,
                                            const QString &strDatas);
    Q_INVOKABLE QString DEVP2P_GetDeviceST(int Init);
    // Without the trigger the new MAC and CR block are not sent (header and zeros only).
    Q_INVOKABLE QString DEVP2P_SetDeviceMAC(int Init, const QString &strMAC);
    Q_INVOKABLE QString DEVP2P_SetDeviceCR(int Init, const QString &strData);
    // ---- end: service and memory ----

    // ---- for the command methods and reply decoders of this library (not invokable) ----

    // Frames and sends a request (PayloadHeader and data, 10 to 1017 bytes) to the
    // socket's destination. Never throws: every failure is raised as EventError
    // "EventUDPSendP2P".
    void sockSendFrame(const QByteArray &request);
    // A command's road: the argument error text of r (nothing sent), or r's bytes handed
    // to sockSendFrame and "OK".
    QString sendCommand(const BuiltRequest &r);
    // The MAC the command methods address (written only through sockRemoteMAC).
    QString remoteMac() const { return strRemoteMAC; }
    // The MAC of the last frame received or of the last sockRemoteMAC write, whichever came
    // later; the acknowledgements address it.
    QString lastMac() const { return strLastMAC; }
    // Chooses the layout of replies 57, 62 and 67.
    bool vemraMode() const { return blnVemraMode; }
    void setVemraMode(bool on) { blnVemraMode = on; }
    // Acknowledges a status report: code 06 to strLastMAC with the report's first ten data
    // bytes (statusData: their hex text).
    QString AutoGetStatusOK(const QString &statusData);
    // Record counts reported by replies 30, 3A, 31, 3B and 39, stored before their event.
    void storeTotalRecordCounts(int n) { m_totalRecordCounts = n; }
    // The socket (test hooks: injectDatagram, injectError).
    UdpSocket *WinsockP2P() const { return m_socket; }

signals:
    // Declared in the order of the event interface (dispatch numbers in uTandrelDispatch.h).
    void EventError(int ErrNumber, const QString &strErrName, const QString &strErrST,
                    const QString &Description);
    void EventTimer(const QString &vTag);
    void EventP2PChangeUserPW();
    void EventP2PGetTime(const QString &TimeNow);
    void EventP2PSetTime(const QString &DateTime);
    void EventP2PSetReAutoStatus();
    void EventP2PSetChannelWorkMode(int ChannelNo, int WorkMode, int AutoDelay);
    void EventP2PGetChannelWorkMode(int ChannelNo, int WorkMode, int AutoDelay);
    void EventP2PSetChannelRelay(int ChannelNo, int Status, int AutoDelay);
    void EventP2PGetChannelAD(int ChannelNo, int sysReserved, int ValueAD);
    void EventP2PSetPosWorkMode(int WorkMode);
    void EventP2PSetPosCardClass(const QString &CardClass);
    void EventP2PSetPosLimitInCard(const QString &LimitInCard);
    void EventP2PSetPosParameter(int PayMax, int TodayAllPayMax, int sysReserved2, int sysReserved3);
    void EventP2PSetPosTimesPrice(int PosTimePriceA, int PosTimePriceB, int PosTimePriceC,
                                  int PosTimePriceD);
    void EventP2PClearPosNumberList(int ListBlock);
    void EventP2PSetPosNumberNamePrice(int Number, int Price, const QString &TheName);
    void EventP2PSetPosTimeCardClassParameter(int PosTimesIndex, const QString &DisplayName,
                                              const QString &PosTimesOne,
                                              const QList<int> &CardClassPrice,
                                              const QList<int> &CardClassPrice2);
    void EventP2PSetPosSubsidyParameter(int Subsidy2Self, int SubsidySector, int SubsidyDay,
                                        int SubsidyDayCLS, int PayMax, int TodayAllPayMax,
                                        int CardedInterval,
                                        const QList<int> &CardClassSubsidyMoney);
    void EventP2PSetPosParameterNew(int PosSelfOrSubsidy, int CheckPosLife, int CheckPosPW,
                                    int sysReserved1, int PayMax, int TodayAllPayCountsMax,
                                    int CardedInterval, const QList<int> &CardClassTodayAllPayMax);
    void EventP2PSetAutoParameter(int SaveRecordCtrl, int AutoCardedInterval, int AutoSTInterval,
                                  int AutoCardFanData);
    void EventP2PAutoMCCard(int ChannelNo, const QString &CardID, const QString &DateTime);
    void EventP2PAutoGetHeartBeat(int ST1, int ST2, int NewRecords, const QString &DateTime);
    void EventP2PAutoGetStatus(int ST1, int ST2, int ST3, int ST4, const QString &DateTime);
    void EventP2PAutoGetCarded(int ChannelNo, int CardID, const QString &DateTime, int CardST,
                               int CardVx, int CardSN, const QString &FanData);
    void EventP2PAutoGetAccessRecord(int ChannelNo, int CardID, const QString &DateTime,
                                     int CardST, int RecordIndex, int RecordNo);
    void EventP2PAutoGetPosRecord(int ChannelNo, int CardID, const QString &DateTime, int CardST,
                                  int Account, int PosPay, int PosNo, int OperateID,
                                  int RecordIndex, int RecordNo);
    void EventP2PAutoGetPosTimesRecord(int ChannelNo, int CardID, const QString &DateTime,
                                       int CardST, const QString &DateTimeE, int PosTimesPay,
                                       int PosNo, int OperateID, int RecordIndex, int RecordNo);
    void EventP2PAutoGetPosRT(int ChannelNo, int CardID, const QString &DateTime, int CardST,
                              int Account, int PosPay, int PosNo, int OperateID, int RecordIndex,
                              int RecordNo, int PosRTOK);
    void EventP2PAutoAskDelay(int ChannelNo, int CardID, const QString &DateTime, int CardSN,
                              int DelayMintues);
    void EventP2PGetRecordCounts(int RecordCounts);
    void EventP2PGetNewRecordCounts(int NewRecordCounts);
    void EventP2PClearRecords();
    void EventP2PSetRecordTheNo(int RecordIndex);
    void EventP2PGetCardCounts(int CardsCounts);
    void EventP2PAddCardToChannelNo(int ChannelNo, int CardID, const QString &PurviewTimes,
                                    int Purview);
    void EventP2PEditCardAtChannelNo(int ChannelNo, int CardID, const QString &PurviewTimes,
                                     int Purview);
    void EventP2PGetCardAtChannelNo(int ChannelNo, int CardID, const QString &PurviewTimes,
                                    int Purview);
    void EventP2PDelTheCard(int CardID);
    void EventP2PClearCards();
    void EventP2PAddCardToAllChannel(int CardID, const QString &AllPurviewTimes, int AllPurviews);
    void EventP2PEditCardToAllChannel(int CardID, const QString &AllPurviewTimes, int AllPurviews);
    void EventP2PEditCardToAllChannelVemra(int CardID, const QString &TheName,
                                           const QString &TheOneLife, int AllPurviews);
    void EventP2PEditCardsBlockToAllChannelVemra(const QList<int> &CardID,
                                                 const QStringList &CardName,
                                                 const QStringList &AllPurviewTimes,
                                                 const QList<int> &AllPurviews);
    void EventP2PGetCardAtAllChannel(int CardID, const QString &AllPurviewTimes, int AllPurviews);
    void EventP2PAddCardsBlockToAllChannel(const QList<int> &CardID,
                                           const QStringList &AllPurviewTimes,
                                           const QList<int> &AllPurviews);
    void EventP2PEditCardsBlockToAllChannel(const QList<int> &CardID,
                                            const QStringList &AllPurviewTimes,
                                            const QList<int> &AllPurviews);
    void EventP2PAddCardListToChannelNo(int ChannelNo, int CardID, int ListLen);
    void EventP2PAddCardsBlocksBitList(int BlocksLen, int BlockNo, const QString &Purviews);
    void EventP2PAddTimesToChannelNo(int ChannelNo, int TimesIndex, const QString &OneTimes);
    void EventP2PGetTimesAtChannelNo(int ChannelNo, int TimesIndex, const QString &OneTimes);
    void EventP2PDelTimesAtChannelNo(int ChannelNo, int TimesIndex);
    void EventP2PSetCardedInterval(int Interval);
    void EventP2PSetCardLife(int CardID, const QString &strDateTimeB, const QString &strDateTimeE,
                             int IndexLife);
    void EventP2PSetCardLifeBolto(int CardID, const QString &strDateTimeB,
                                  const QString &strDateTimeE);
    void EventP2PDisplayInfor();
    void EventP2PSetNameInfor();
    void EventP2PSetPassWord();
    void EventP2PSetChannelPW(int ChannelNo);
    void EventP2PBeep(int ChannelNo, int BeepMS, quint8 DelayMS, quint8 Counts);
    void EventP2PTTLSR(int ChannelNo, int ReceiveLen, const QByteArray &ReceiveData);
    void EventP2PSetCardSysInfor(int ChannelNo, int MyAddress, int SYS_Version, int SYS_AppType,
                                 int SYS_UserFanNo, int V3_AppFanNo, int AddressFixed);
    void EventP2PClearCardSysInfor(int ChannelNo);
    void EventP2PSetCardFanKey(int ChannelNo, int FanNo, const QString &strKey, int wEEPROM);
    void EventP2PSetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB);
    void EventP2PGetCardFanData(int ChannelNo, int CardID, int FanNo, int KeyAB,
                                const QString &strFanData);
    void EventP2PGetCommST(const QString &ST, const QString &ErrST);
    void EventDebugMe(const QString &TheMessage);
    void EventP2PSetTimesToDevice(int TimesIndex);
    void EventP2PSetTimesGroupToDevice(int TimesGroupIndex);
    void EventP2PSetHolidaysToDevice(int TimesGroupIndex);
    void EventP2PFormatDEV();
    void EventP2PResetDEV();
    void EventP2PGetDeviceST(const QString &ST);
    void EventP2PSetDeviceMAC(const QString &strMAC);
    void EventP2PSetDeviceCR(const QString &strCR);
    void EventP2PSetFRAMData(int FRAMAddress, int FRAMDtatLen);
    void EventP2PGetFRAMData(int FRAMAddress, int FRAMDtatLen, const QString &FRAMDatas);
    void EventP2PEraseFLASHFAN(int FLASHBeginFAN, int FLASHEndFAN);
    void EventP2PSetFLASHData(int FLASHAddress, int FLASHDtatLen);
    void EventP2PGetFLASHData(int FLASHAddress, int FLASHDtatLen, const QString &FLASHDatas);

private:
    void OnWinsockP2PDataArrival(int bytesTotal);
    void receiveDatagram();
    void OnTmTimerTimer();
    void applyTimer();
    void raiseSendError(int number, const QString &source, const QString &description);

    UdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    bool m_timerEnabled = false;
    int m_timerInterval = 1000;
    QString m_timerTag;

    QString strRemoteMAC;
    QString strLastMAC;
    QString m_storedRemoteIP;
    int m_storedRemotePort = 0;
    QByteArray m_lastFrame; // as received; sockUDPData reads it as text
    bool blnVemraMode = false;
    int m_gotRecordCounts = 0;
    int m_totalRecordCounts = 0;
};
