#pragma once

// Consumption (POS) settings: page "消费设置". The work-mode word, card classes, payment
// parameters, the subsidy top-up and the eight meal periods with their prices; two hidden
// frames with the in-card limits and the four old fixed prices. Amounts are whole fen.

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class FlexGrid;
class PanelHost;

namespace inputs {
class UpDown;
}

class PosPanel : public QWidget
{
    Q_OBJECT
public:
    PosPanel(PanelHost &host, QWidget *parent = nullptr);

    // ---- handlers ----
    void OnCmdSetPosWorkModeClick();
    void OnCmdSetPosCardClassClick();
    void OnCmdPosParameterClick();
    void OnCmdPos2Click();
    void OnCmdSetPosTimesPriceClick(int index);
    void OnCmdSetLimitInCardClick();
    void OnCmdSetPosPriceClick();
    void OnOptPosWorkModeClick(int index);

    // ---- widgets (objectName = member name; arrays "name_index") ----
    // work mode
    QGroupBox *Frame22 = nullptr;
    QList<QRadioButton *> optPosWorkMode;
    QGroupBox *Frame20 = nullptr;
    QList<QRadioButton *> optPosMode;
    QCheckBox *chkNoWRAccount = nullptr;
    QCheckBox *chkNoWRCard = nullptr;
    QCheckBox *chkLockMnue = nullptr;
    QPushButton *cmdSetPosWorkMode = nullptr;
    // card classes
    QGroupBox *Frame14 = nullptr;
    QList<QCheckBox *> chkCardType;
    QPushButton *cmdSetPosCardClass = nullptr;
    // parameters
    QGroupBox *Frame13 = nullptr;
    QList<QRadioButton *> optPosSelfOrSubsidy;
    QCheckBox *chkPosLeft = nullptr;
    QLineEdit *txtPosMAXPay = nullptr;
    QLineEdit *txtPosCardInterval = nullptr;
    QList<FlexGrid *> vsPosParameter;
    QPushButton *cmdPosParameter = nullptr;
    // subsidy top-up
    QGroupBox *famBuTie = nullptr;
    QComboBox *cmbPos2 = nullptr;
    QList<QLineEdit *> txtPOS2;
    inputs::UpDown *UpDown13 = nullptr;
    QComboBox *cmbPos2Cls = nullptr;
    FlexGrid *vsPos2Money = nullptr;
    QPushButton *cmdPos2 = nullptr;
    // meal periods
    QGroupBox *frPayTimes = nullptr;
    FlexGrid *vsPosTimes = nullptr;
    QList<QPushButton *> cmdSetPosTimesPrice;
    QTabWidget *SSTab1 = nullptr;
    QList<FlexGrid *> vsPrice;
    // hidden: in-card limits, old fixed prices
    QGroupBox *Frame15 = nullptr;
    QList<QCheckBox *> chkLimitInCard;
    QPushButton *cmdSetLimitInCard = nullptr;
    QGroupBox *Frame19 = nullptr;
    QLineEdit *txtPosOrderMoney1 = nullptr;
    QLineEdit *txtPosOrderMoney2 = nullptr;
    QLineEdit *txtPosOrderMoney3 = nullptr;
    QLineEdit *txtPosOrderMoney4 = nullptr;
    QPushButton *cmdSetPosPrice = nullptr;

private:
    QWidget *buildWorkModeFrame(QWidget *parent);
    QWidget *buildCardClassFrame(QWidget *parent);
    QWidget *buildParameterFrame(QWidget *parent);
    QWidget *buildSubsidyFrame(QWidget *parent);
    QWidget *buildPeriodFrame(QWidget *parent);
    QWidget *buildHiddenFrames(QWidget *parent);

    PanelHost &m_host;
};
