#pragma once

// The plain device commands on three pages of SSTabCtrl: "设置时间" (terminal clock),
// "刷卡记录" (record counters, re-collection, clearing the records; its button
// cmdDataAnalyse opens the analysis window, which the window wires) and "设备控制与设置"
// (swipe interval, beeper, super and door passwords, channel time zones, work mode, relay,
// AD value and the relay test with its timer tmTestJD).

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PanelHost;
class QComboBox;
class QDateTime;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class uTandrel;

// Page "设置时间" (objectName "pageTime").
class TimePanel : public QWidget
{
    Q_OBJECT
public:
    TimePanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdGetTimeClick();
    void OnCmdSetTimeClick();
    // The date-time text cmdSetTime sends for the chosen option, at `now`.
    QString setTimeText(const QDateTime &now) const;

    QList<QRadioButton *> optSetTimeNow; // "optSetTimeNow_0" .. "_8"
    QPushButton *cmdGetTime = nullptr;
    QPushButton *cmdSetTime = nullptr;

private:
    PanelHost &m_host;
};

// Page "刷卡记录" (objectName "pageRecords").
class RecordsPanel : public QWidget
{
    Q_OBJECT
public:
    RecordsPanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdDevRecordsClick();
    void OnCmdDevNewRecordsClick();
    void OnCmdSetRecordNoClick();
    void OnCmdClearRecordsClick();

    QLineEdit *txtRecordIndex = nullptr;
    QPushButton *cmdDevRecords = nullptr;
    QPushButton *cmdDevNewRecords = nullptr;
    QPushButton *cmdSetRecordNo = nullptr;
    QPushButton *cmdClearRecords = nullptr;
    QPushButton *cmdDataAnalyse = nullptr; // wired by the window

private:
    PanelHost &m_host;
};

// Page "设备控制与设置" (objectName "pageDevice").
class DeviceControlPanel : public QWidget
{
    Q_OBJECT
public:
    DeviceControlPanel(PanelHost &host, QWidget *parent = nullptr);

    void OnCmdCardedIntervalClick();
    void OnCmdBeepClick();
    void OnCmdSetPassWordClick();
    void OnCmdSetChannlePWClick();
    void OnCmdTimesClearClick();
    void OnCmdTimesGetClick();
    void OnCmdTimesSetClick();
    void OnCmdGetChannelADClick();
    void OnCmdSetCtrlRemoteClick();
    void OnCmdGetCtrlRemoteClick();
    void OnCmdSetRelayClick();
    void OnCmdRestJDClick();
    // One tick of tmTestJD.
    void OnTmTestJDTimer();

    QLineEdit *txtCardInterval = nullptr;
    QPushButton *cmdCardedInterval = nullptr;
    QLineEdit *txtJD = nullptr;
    QLineEdit *txtBeep = nullptr;
    QLineEdit *txtDelay = nullptr;
    QPushButton *cmdBeep = nullptr;
    QComboBox *cmbPassWord = nullptr;
    QPushButton *cmdSetPassWord = nullptr;
    QPushButton *cmdSetChannlePW = nullptr;
    QLineEdit *txtChannelNo = nullptr;
    QLineEdit *txtTimesIndex = nullptr;
    QLineEdit *mebTimesOne = nullptr;
    QPushButton *cmdTimesClear = nullptr;
    QPushButton *cmdTimesGet = nullptr;
    QPushButton *cmdTimesSet = nullptr;
    QList<QRadioButton *> optWorkMode; // "optWorkMode_0" .. "_2"
    QLineEdit *txtAutoDelay = nullptr;
    QPushButton *cmdSetCtrlRemote = nullptr;
    QPushButton *cmdGetCtrlRemote = nullptr;
    QPushButton *cmdSetRelay = nullptr;
    QPushButton *cmdGetChannelAD = nullptr;
    QPushButton *cmdRestJD = nullptr;
    QTimer *tmTestJD = nullptr;

private:
    QGroupBox *buildIntervalGroup();
    QGroupBox *buildBeepGroup();
    QGroupBox *buildTimesGroup();
    QGroupBox *buildRelayGroup();
    // The password of cmbPassWord: nothing (a warning box shown) when it is empty or no
    // password of one to six digits 0-9/A-F.
    std::optional<QString> passwordField();
    // Channel and time-zone index checked, then send(element, channel, index) to every
    // ticked row.
    void sendTimesCommand(const std::function<void(uTandrel &, int channel, int timesIndex)> &send);

    PanelHost &m_host;
};
