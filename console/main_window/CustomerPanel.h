#pragma once

// Customer panel: page "Vemra专用" of Tab3 for the dual-output power controllers — the
// load-detection thresholds (Frame26, sent as the card-class word), a card with a holder
// name and a validity period (Frame17), the card-reading parameters (Frame18, sent as the
// work-mode word) — and the hidden voice-module button cmdTTLSend.

#include <QList>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class PanelHost;

class CustomerPanel : public QWidget
{
    Q_OBJECT
public:
    CustomerPanel(PanelHost &host, QWidget *parent = nullptr);

    // ---- handlers ----
    void OnCmdADThresholdClick();
    void OnCmdSetReadModeClick();
    void OnCmdCardLifeClick();
    void OnCmdTTLSendClick();

    // ---- widgets (objectName = member name; arrays "name_index") ----
    QGroupBox *Frame26 = nullptr;
    QList<QLineEdit *> txtADThreshold;
    QPushButton *cmdADThreshold = nullptr;

    QGroupBox *Frame17 = nullptr;
    QLineEdit *txtCardIDVemra = nullptr;
    QLineEdit *txtNameVemra = nullptr;
    QList<QRadioButton *> optDel;
    QGroupBox *Frame24 = nullptr;
    QList<QRadioButton *> optChannel;
    QLineEdit *txtSecond = nullptr;
    QList<QDateEdit *> DTPicker1;
    QList<QLineEdit *> MaskEdBox1;
    QPushButton *cmdCardLife = nullptr;

    QGroupBox *Frame18 = nullptr;
    QList<QRadioButton *> optReadMode;
    QCheckBox *chkAutoAndLocal = nullptr;
    QLineEdit *txtReadmode = nullptr;
    QCheckBox *chkVemraLockMnue = nullptr;
    QCheckBox *chkVemraLEDOn = nullptr;
    QCheckBox *chkVemraKeyNoBeep = nullptr;
    QCheckBox *chkVemraNoNeedPushOnKey = nullptr;
    QPushButton *cmdSetReadMode = nullptr;

    QPushButton *cmdTTLSend = nullptr; // hidden

private:
    QWidget *buildThresholdFrame(QWidget *parent);
    QWidget *buildValidityFrame(QWidget *parent);
    QWidget *buildReadModeFrame(QWidget *parent);

    PanelHost &m_host;
};
