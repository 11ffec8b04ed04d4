#pragma once

// Real-time reporting settings: page "实时上报". Holds every control of that tab but the
// card-sector tools: the answer text and allow/deny choice with its channel boxes, the
// controls only the real-time answers read (passwords, validity fields and seconds, stop
// switch, balance write-back, two-port power switch, last payment request), the status
// report trigger and the terminals' function parameters.

#include <QList>
#include <QWidget>

class PanelHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class RealtimePanel : public QWidget
{
    Q_OBJECT
public:
    RealtimePanel(PanelHost &host, QWidget *parent = nullptr);

    void OnChkJDNoClick(int Index);
    void OnOptRTAckClick(int Index);
    void OnCmdGetSTClick();
    void OnCmdSetAutoParameterClick();

    // answer settings
    QPlainTextEdit *txtRTAck = nullptr;
    QList<QRadioButton *> optRTAck; // "optRTAck_0" 允许, "optRTAck_1" 禁止
    QLabel *labRTBeep = nullptr;
    QList<QCheckBox *> chkJDNo; // "chkJDNo_0" .. "_2"
    // read by the real-time answers
    QList<QLineEdit *> txtRT_PW;  // "txtRT_PW_0", "txtRT_PW_1"
    QList<QLineEdit *> txtRTLife; // "txtRTLife_0", "txtRTLife_1" (locked)
    QLineEdit *txtRTSecond = nullptr;
    QCheckBox *chkStopRTACK = nullptr;
    QCheckBox *chkSetAccount = nullptr;
    QLineEdit *txtSetAccount = nullptr;
    QCheckBox *chkNetPower2 = nullptr;
    QLineEdit *txtAutoGetPosRT = nullptr;
    // function parameters
    QListWidget *lstRecordBeSaved = nullptr;
    QCheckBox *chkBWSelect = nullptr;
    QList<QLineEdit *> txtHeartBeat; // "txtHeartBeat_0" .. "_2"
    QLineEdit *txtMCTimeout = nullptr;
    QCheckBox *chkAutoST = nullptr;
    QCheckBox *chkAutoCardData = nullptr;
    QPushButton *cmdSetAutoParameter = nullptr;
    QPushButton *cmdGetST = nullptr;

private:
    QWidget *buildAnswerFrame();
    QWidget *buildChannelFrame(QWidget *gAck);
    QWidget *buildParameterFrame();
    void wireHandlers();

    PanelHost &m_host;
};
