#pragma once

// The set-up control: finds terminals by broadcast, reads and writes their network
// parameters, acknowledges heartbeats, knows this PC's network cards, and carries the
// service and memory commands of the device link control under DEV_ names.
//
// Every member, property and event is reachable by name through Qt's meta-object system
// and by number through the control's dispatch table (uCorvaneDispatch.h). Signals are
// delivered directly, on the event loop's thread.
//
// Call errors: a member that cannot carry out a call throws CallError before anything is
// sent; callers (the dispatch invoke, the console's handlers) catch it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QTimer;
class UdpSocket;
struct BuiltRequest;

namespace adapters {
class AdapterSource;
}

// The setting that holds the default of DESUserPW (environment PELLIX_DES_USER_PW,
// else [DES] User_PW in Pellix.ini); it has no built-in value.
inline constexpr const char *kDesUserPwSetting = "DES/User_PW";

class uCorvane : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ProgID", "Corvane.uCorvane")

    Q_PROPERTY(bool DebugMe MEMBER DebugMe)
    Q_PROPERTY(QString AllNetCards MEMBER AllNetCards)
    Q_PROPERTY(QString AllNetCardsIP MEMBER AllNetCardsIP)
    Q_PROPERTY(QVariant TimerEnable READ TimerEnable WRITE setTimerEnable)
    // Hosts only write TimerInterval and DESUserPW (the dispatch table refuses to read
    // them); the readers exist for the meta-object system, and DESUserPW's reads empty.
    Q_PROPERTY(int TimerInterval READ timerIntervalValue WRITE setTimerInterval)
    Q_PROPERTY(QString TimerTag READ TimerTag WRITE setTimerTag)
    Q_PROPERTY(QString DESUserPW READ desUserPwWriteOnly WRITE setDESUserPW)
    Q_PROPERTY(QString sockLocalIP READ sockLocalIP)
    Q_PROPERTY(QString sockLocalGateWay READ sockLocalGateWay)
    Q_PROPERTY(QString sockLocalIPMark READ sockLocalIPMark)
    Q_PROPERTY(QString sockLocalMAC READ sockLocalMAC)
    Q_PROPERTY(QVariant sockLocalPort READ sockLocalPort)
    Q_PROPERTY(QVariant sockRemotePort READ sockRemotePort WRITE setSockRemotePort)
    Q_PROPERTY(QVariant sockRemoteIP READ sockRemoteIP WRITE setSockRemoteIP)
    Q_PROPERTY(QVariant sockRemoteMAC READ sockRemoteMAC WRITE setSockRemoteMAC)

public:
    // The adapter list is read from the kernel.
    explicit uCorvane(QObject *parent = nullptr);
    // The adapter list is read from the given source (used during construction only).
    explicit uCorvane(const adapters::AdapterSource &source, QObject *parent = nullptr);
    ~uCorvane() override;

    // Public fields.
    bool DebugMe = false;
    QString AllNetCards;
    QString AllNetCardsIP;

    // Properties.
    QVariant TimerEnable() const;
    void setTimerEnable(const QVariant &value); // CallError when not a Boolean
    void setTimerInterval(int milliseconds);
    QString TimerTag() const { return m_timerTag; }
    void setTimerTag(const QString &tag) { m_timerTag = tag; }
    void setDESUserPW(const QString &text);

    QString sockLocalIP() const;
    QString sockLocalGateWay() const { return m_localGateWay; }
    QString sockLocalIPMark() const { return m_localIPMark; }
    // The local card's MAC as 12 digits; CallError IndexOutOfRange when no card is chosen.
    QString sockLocalMAC() const;
    QVariant sockLocalPort() const;
    QVariant sockRemotePort() const { return QVariant(m_remotePort); }
    void setSockRemotePort(const QVariant &value); // CallError when not a port number
    QVariant sockRemoteIP() const { return QVariant(m_remoteIP); }
    void setSockRemoteIP(const QVariant &value);
    QVariant sockRemoteMAC() const { return QVariant(m_lastMAC); }
    void setSockRemoteMAC(const QVariant &value);

    // Binds the socket to the port on every address, taking what arrives on the card of
    // vLocalIP and sending from it, and makes that card (the adapter entry of the address,
    // or none) the local card. False on any failure: nothing bound, nothing changed.
    Q_INVOKABLE bool sockBinds(int lngLocalPort, const QString &vLocalIP);
    Q_INVOKABLE QVariant sockBindsClose();
    Q_INVOKABLE bool CheckIPFormat(const QString &strIP, QByteArray &outIP);

    // Set-up requests.
    Q_INVOKABLE QString DEV_GetHeartBeatOK(const QString &strData);
    Q_INVOKABLE QString DEV_Search(const QString &strDEV_Type);
    Q_INVOKABLE QString DEV_SetIP(const QString &strDEV_IP, const QString &strDEV_GateWay,
                                  const QString &strDEV_NetMask);
    Q_INVOKABLE QString DEV_GetIP();
    Q_INVOKABLE QString DEV_SetConnect(int lngDEVlocalPort, const QString &strPC_IP,
                                       int lngPCLocalPort);
    Q_INVOKABLE QString DEV_SetConnectRT(int lngDEVlocalPort, const QString &strPC_IP,
                                         int lngPCLocalPort);
    Q_INVOKABLE QString DEV_GetConnect();
    Q_INVOKABLE QString DEV_GetConnectRT();

    // Service and memory commands.
    Q_INVOKABLE QString DEV_GetFLASHData(int Init, int Address, int datalen);
    Q_INVOKABLE QString DEV_SetFLASHData(int Init, int Address, int datalen,
                                         const QString &strDatas);
    Q_INVOKABLE QString DEV_EraseFLASHFAN(int Init, int BeginFAN, int EndFAN);
    Q_INVOKABLE QString DEV_GetFRAMData(int Init, int Address, int datalen);
    Q_INVOKABLE QString DEV_SetFRAMData(int Init, int Address, int datalen,
                                        const QString &strDatas);
    Q_INVOKABLE QString DEV_FormatDEV();
    Q_INVOKABLE QString DEV_ResetDEV();
    Q_INVOKABLE QString DEV_SetDeviceMAC(int Init, const QString &strMAC);
    Q_INVOKABLE QString DEV_SetDeviceCR(int Init, const QString &strData);
    Q_INVOKABLE QString DEV_GetDeviceST(int Init);

    // The control's visible face, for a host that shows it: the two labels and the
    // last frame sent and datagram received.
    QString labPC() const { return m_labPC; }
    QString labPCMAC() const { return m_labPCMAC; }
    QString txtSend() const { return m_txtSend; }
    QString txtReceiver() const { return m_txtReceiver; }

    // The socket, for tests that deliver datagrams or errors directly.
    UdpSocket &socketForTest() { return *m_socket; }

signals:
    void EventError(int ErrNumber, const QString &strErrName, const QString &strErrST,
                    const QString &Description);
    void EventSearchDEV(const QString &strDEV_Name, const QString &strDEV_SubName,
                        const QString &strDEV_Edition, const QString &strDEV_Date,
                        const QString &strDEV_PCB);
    void EventSetIP(const QString &strDEV_IP, const QString &strDEV_GateWay,
                    const QString &strDEV_NetMask);
    void EventGetIP(const QString &strDEV_GateWay, const QString &strDEV_NetMask);
    void EventSetConnect(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void EventSetConnectRT(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void EventGetConnect(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void EventGetConnectRT(int lngDEVlocalPort, const QString &strPC_IP, int lngPCLocalPort);
    void EventAutoGetHeartBeat(const QString &DEV_Name, const QString &DEV_SubName,
                               const QString &DEV_Edition, const QString &DEV_Date,
                               const QString &DEV_PCB, const QString &DEV_GateWay,
                               const QString &DEV_NetMask, const QString &DEVlocalIP,
                               int DEVlocalPort, const QString &strPC_IP, int PCLocalPort,
                               const QString &RTPC_IP, int RTPCLocalPort);
    void EventDebugMe(const QString &TheMessage);
    void EventFormatDEV();
    void EventResetDEV();
    void EventGetDeviceST(const QString &ST);
    void EventSetDeviceMAC(const QString &strMAC);
    void EventSetDeviceCR(const QString &strCR);
    void EventSetFRAMData(int FRAMAddress, int FRAMDtatLen);
    void EventGetFRAMData(int FRAMAddress, int FRAMDtatLen, const QString &FRAMDatas);
    void EventEraseFLASHFAN(int FLASHBeginFAN, int FLASHEndFAN);
    void EventSetFLASHData(int FLASHAddress, int FLASHDtatLen);
    void EventGetFLASHData(int FLASHAddress, int FLASHDtatLen, const QString &FLASHDatas);
    void EventTimer(const QString &vTag);

private:
    void construct(const adapters::AdapterSource &source);
    int timerIntervalValue() const;
    void applyTimer();
    QString desUserPwWriteOnly() const { return {}; }

    std::optional<QStringList> findLocalCard(const QString &ip) const;
    void setLocalCard(const QStringList &fields);

    QString sendRequest(const BuiltRequest &request);
    void sockSendFrame(const QByteArray &request);

    void OnWinsockDataArrival(int bytesTotal);
    void OnTmTimerTimer();

    UdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;

    QString m_desUserPW; // kept only; never read back, logged or sent
    QString m_timerTag;
    bool m_timerEnabled = false;
    int m_timerInterval = 1000;
    QString m_remoteMAC;
    QString m_lastMAC;
    QString m_remoteIP;
    int m_remotePort = 0;
    QString m_defaultLocalIP;

    QString m_localMAC;
    QString m_localIP;
    QString m_localIPMark;
    QString m_localGateWay;

    QString m_labPC;
    QString m_labPCMAC;
    QString m_txtSend;
    QString m_txtReceiver;
};
